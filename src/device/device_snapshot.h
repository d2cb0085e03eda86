#pragma once

#include "device/api/remote_device_info.h"
#include "device/device_libraries.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The text of a discovered device's usage ("Free", "In Use", ...); empty for
// a state without one.
QString UsageStateText(std::uint32_t state);

// The devices that the last network discovery reported, with the connection
// request that the program made. The selection dialog fills it, the device
// operations renew and withdraw the request; the application owns one and
// hands it to both.
class TDeviceSnapshot {
public:
    static constexpr int MaxRemoteDevices = 64;
    // RemoteDeviceCount asks the next list refresh for a discovery.
    static constexpr std::int32_t DiscoveryRequested = 777;

    std::array<RemoteDeviceInfo, MaxRemoteDevices> RemoteDevices{};
    // Number of valid records, or the DiscoveryRequested marker.
    std::int32_t RemoteDeviceCount = 0;
    // The ConnectRequest a device had before the program asked for a
    // connection (1 when no request was made), and when the request was made.
    std::int32_t SavedConnectRequest = 1;
    std::uint64_t ConnectStartTick = 0;

    // Fills the snapshot from a discovery if it is empty.
    void TakeDeviceSnapshot();
    // The record with this serial number, or nullptr.
    RemoteDeviceInfo* FindRemoteDevice(std::int32_t serial);
    // Withdraws a connection request that the program made for a device.
    void UnstoreDevice(std::int32_t serial);
    // Hands the snapshot to the library, which keeps connections to the
    // records whose ConnectRequest is 1.
    void StoreRemoteDevices();

    // Keeps what a discovery found: its first MaxRemoteDevices records.
    void Keep(const std::vector<RemoteDeviceInfo>& devices);
};
