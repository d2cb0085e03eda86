#pragma once

#include <QString>

#include <cstdint>

namespace Platform {

// Marks one device as open by a program of the user: the window or the
// command line, so that neither opens a device the other works with. The
// kernel holds it (flock on a file in the user's private runtime folder, see
// runtime_folder.h), so a program that ends, however it ends, leaves nothing
// behind.
class TDeviceLock {
public:
    explicit TDeviceLock(std::uint32_t serialNumber);
    ~TDeviceLock();
    TDeviceLock(const TDeviceLock&) = delete;
    TDeviceLock& operator=(const TDeviceLock&) = delete;

    // False when another program has the device, or no lock could be made.
    bool Acquired() const { return FFd >= 0; }
    // True only when another program holds the device's lock.
    bool HeldByAnotherProgram() const { return FHeldElsewhere; }
    // Why no lock could be made: names the file or folder and what is wrong.
    // Empty when the lock was acquired or another program holds it.
    QString ErrorString() const { return FError; }

private:
    int FFd = -1;
    bool FHeldElsewhere = false;
    QString FError;
};

} // namespace Platform
