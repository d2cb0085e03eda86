#pragma once

#include <QString>

#include <cstdint>

namespace Platform {

// Marks one device as open by a program of the user: the window or the
// command line, so that neither opens a device the other works with. The
// kernel holds it (flock on a file in the user's private runtime folder), so
// a program that ends, however it ends, leaves nothing behind.
class TDeviceLock {
public:
    explicit TDeviceLock(std::uint32_t serialNumber);
    ~TDeviceLock();
    TDeviceLock(const TDeviceLock&) = delete;
    TDeviceLock& operator=(const TDeviceLock&) = delete;

    // False when another program has the device, or no lock could be made.
    bool Acquired() const { return FFd >= 0; }

private:
    int FFd = -1;
};

} // namespace Platform
