#pragma once

#include "device/device_snapshot.h"

// The discovery snapshot that a test's main window and dialogs share, as the
// application's are shared; a test case starts it empty.
inline TDeviceSnapshot& TestSnapshot() {
    static TDeviceSnapshot snapshot;
    return snapshot;
}
