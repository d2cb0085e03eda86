#pragma once

#include <QtGlobal>

// Name of the per-user lock and message channel of the running program.
inline constexpr char InstanceMutexName[] =
    "NORVEL_REMOTE_DEVICE_CONF_7c1e0a94-5d2b-4f3a-9e61-b8d4c2f07a35";

// Application-range window messages of the main window.
enum : quint32 {
    WM_DELAYED_INIT = 0x8001,   // deferred start-up, posted by the window to itself
    WM_FACTORY_RESET = 0x8002,  // factory reset, may come from another process
    WM_DEVICE_REMOVED = 0x8003, // posted once by a session's worker on status -7
};
