/*
 * Runs a network discovery through the remote device library and keeps its records for lookup and
 * for handing back with changed connection requests. RemoteDeviceCount steers this: 0 lets
 * TakeDeviceSnapshot discover, while any other value, the marker included, makes it return at
 * once.
 */
#include "device_snapshot.h"

#include "core/debug_trace.h"
#include "device/device_libraries.h"

#include <algorithm>

QString UsageStateText(std::uint32_t state) {
    switch (state) {
    case USAGE_UNKNOWN:
        return QStringLiteral("Unknown");
    case USAGE_FREE:
        return QStringLiteral("Free");
    case USAGE_IN_USE:
        return QStringLiteral("In Use");
    case USAGE_USB:
        return QStringLiteral("USB");
    case USAGE_CONFIG:
        return QStringLiteral("Config");
    default:
        return QString();
    }
}

void TDeviceSnapshot::ReadDiscoveryResults(std::int32_t handle) {
    ReadDiscoveryResults(handle, [](int) {});
}

void TDeviceSnapshot::TakeDeviceSnapshot() {
    if (RemoteDeviceCount != 0)
        return;
    std::int32_t handle = 0;
    RemoteLib.nvrDiscoveryOpen(&handle);
    RemoteLib.nvrDiscoverySetAddresses(handle, nullptr, 0);
    RemoteLib.nvrDiscoveryStart(handle, 1, 1);
    ReadDiscoveryResults(handle);
    RemoteLib.nvrDiscoveryClose(handle);
}

RemoteDeviceInfo* TDeviceSnapshot::FindRemoteDevice(std::int32_t serial) {
    // The marker 777 becomes 64 here, so the search never leaves the array.
    const int count = std::clamp(RemoteDeviceCount, 0, MaxRemoteDevices);
    int index = 0;
    while (index < count && RemoteDevices[size_t(index)].SerialNumber() != std::uint32_t(serial))
        ++index;
    DebugTrace("numberOfDevices %d find: %d.", RemoteDeviceCount, index);
    // Points into the snapshot itself, so a change reaches StoreRemoteDevices, and the next
    // discovery may overwrite the record.
    return index < count ? &RemoteDevices[size_t(index)] : nullptr;
}

void TDeviceSnapshot::StoreRemoteDevices() {
    // The marker is no count: never hand the library more records than there are.
    const int count = std::clamp(RemoteDeviceCount, 0, MaxRemoteDevices);
    RemoteLib.nvrDiscoveryStoreDevices(RemoteDevices.data(), count);
}

void TDeviceSnapshot::UnstoreDevice(std::int32_t serial) {
    // Only a device whose request was 0 beforehand is reset; otherwise the connection was not the
    // program's to withdraw.
    if (SavedConnectRequest != 0)
        return;
    if (RemoteDeviceInfo* record = FindRemoteDevice(serial))
        record->SetConnectRequest(0);
    StoreRemoteDevices();
}
