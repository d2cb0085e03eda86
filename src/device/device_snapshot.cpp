#include "device_snapshot.h"

#include "core/debug_trace.h"
#include "device/device_finder.h"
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

void TDeviceSnapshot::Keep(const std::vector<RemoteDeviceInfo>& devices) {
    const auto count = std::min<std::size_t>(devices.size(), MaxRemoteDevices);
    RemoteDevices.assign(devices.begin(), devices.begin() + std::ptrdiff_t(count));
    RemoteDeviceCount = std::int32_t(count);
}

int TDeviceSnapshot::Count() const {
    return std::clamp(RemoteDeviceCount, 0, int(RemoteDevices.size()));
}

void TDeviceSnapshot::TakeDeviceSnapshot() {
    if (RemoteDeviceCount != 0)
        return;
    // A quick look where the library asks by itself.
    TDiscoveryRequest request;
    request.DefaultAddresses = false;
    request.Rounds = 1;
    request.RoundMs = 1;
    Keep(TDeviceFinder::Discover(request).Devices);
}

RemoteDeviceInfo* TDeviceSnapshot::FindRemoteDevice(std::int32_t serial) {
    const int count = Count();
    int index = 0;
    while (index < count && RemoteDevices[size_t(index)].SerialNumber() != std::uint32_t(serial))
        ++index;
    DebugTrace("numberOfDevices %d find: %d.", RemoteDeviceCount, index);
    return index < count ? &RemoteDevices[size_t(index)] : nullptr;
}

void TDeviceSnapshot::StoreRemoteDevices() {
    // The marker is no count: never hand the library more records than there are.
    RemoteLib.nvrDiscoveryStoreDevices(RemoteDevices.data(), Count());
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
