#pragma once

#include "device/api/remote_device_info.h"
#include "device/device_libraries.h"

#include <QString>

#include <cstdint>
#include <vector>

// The text of a discovered device's usage ("Free", "In Use", ...); empty for
// a state without one.
QString UsageStateText(std::uint32_t state);

// The devices that the last network discovery reported, with the connection
// request that the program made. The selection dialog fills it, the device
// operations renew and withdraw the request; the application owns one and
// hands it to both. It keeps every record the discovery read: the selection
// shows the first of them, the command line works with all.
class TDeviceSnapshot {
public:
    // A library that never ends its results is not read for ever: no network
    // holds this many devices.
    static constexpr int MaxRemoteDevices = 1 << 16;
    // RemoteDeviceCount asks the next list refresh for a discovery.
    static constexpr std::int32_t DiscoveryRequested = -1;

    std::vector<RemoteDeviceInfo> RemoteDevices;
    // Number of valid records, or the DiscoveryRequested marker (no records).
    std::int32_t RemoteDeviceCount = 0;
    // The ConnectRequest a device had before the program asked for a
    // connection (1 when no request was made), and when the request was made.
    std::int32_t SavedConnectRequest = 1;
    std::uint64_t ConnectStartTick = 0;

    // The records that are valid: none while a discovery is only asked for.
    int Count() const;
    // Whether the next list refresh discovers: one was asked for, or the
    // last one found devices.
    bool Discovering() const { return RemoteDeviceCount != 0; }

    // Fills the snapshot from a discovery if it is empty.
    void TakeDeviceSnapshot();
    // The record with this serial number, or nullptr.
    RemoteDeviceInfo* FindRemoteDevice(std::int32_t serial);
    // Withdraws a connection request that the program made for a device.
    void UnstoreDevice(std::int32_t serial);
    // Hands the snapshot to the library, which keeps connections to the
    // records whose ConnectRequest is 1.
    void StoreRemoteDevices();

    // Keeps what a discovery found, every record (up to MaxRemoteDevices).
    // Pointers to the records kept before are no longer valid.
    void Keep(const std::vector<RemoteDeviceInfo>& devices);
};
