#pragma once

#include <QtGlobal>

// Application-range window messages of the main window.
enum : quint32 {
    WM_DELAYED_INIT = 0x8001,   // deferred start-up, posted by the window to itself
    WM_FACTORY_RESET = 0x8002,  // factory reset, may come from another process
    WM_DEVICE_REMOVED = 0x8003, // posted once by a session's worker on status -7
};
