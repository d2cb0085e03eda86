#include "device_lock.h"

#include "runtime_folder.h"

#include <unistd.h>

namespace Platform {

TDeviceLock::TDeviceLock(std::uint32_t serialNumber) {
    FFd = LockRuntimeFile(QStringLiteral("norvel-device-%1.lock").arg(serialNumber),
                          &FHeldElsewhere, &FError);
}

TDeviceLock::~TDeviceLock() {
    if (FFd >= 0)
        ::close(FFd); // releases the lock
}

} // namespace Platform
