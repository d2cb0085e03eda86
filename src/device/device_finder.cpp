#include "device_finder.h"

#include "core/debug_trace.h"
#include "device/device_libraries.h"
#include "device/device_snapshot.h"
#include "device/net_address.h"
#include "platform/clock.h"

#include <QUrl>

#include <algorithm>
#include <netdb.h>
#include <netinet/in.h>

namespace {

// The library's address list holds this many addresses.
constexpr int AddressRoom = 32;
constexpr auto MaxDiscoveryResults = std::size_t(TDeviceSnapshot::MaxRemoteDevices);

// The first IPv4 address of a host name or address text, from the system's
// resolver, bounded by its own time-out.
std::optional<NetAddress> LookUpIpv4Address(const QString& host) {
    const QByteArray name = QUrl::toAce(host); // international names as the resolver takes them
    if (name.isEmpty())
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0)
        return std::nullopt;
    std::optional<quint32> address;
    for (const addrinfo* entry = found; entry && !address; entry = entry->ai_next)
        if (entry->ai_family == AF_INET && entry->ai_addr)
            address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    if (!address)
        return std::nullopt;
    const quint32 value = *address;
    return Ipv4Address(std::uint8_t(value >> 24), std::uint8_t(value >> 16),
                       std::uint8_t(value >> 8), std::uint8_t(value));
}

} // namespace

TDiscovery TDeviceFinder::Discover(const TDiscoveryRequest& request) {
    TDiscovery discovery;
    NetAddress addresses[AddressRoom] = {};
    std::int32_t count = 0;
    if (request.DefaultAddresses) {
        RemoteLib.nvrDiscoveryGetDefaultAddresses(addresses, AddressRoom, &count, 255);
        count = std::clamp(count, 0, AddressRoom);
    }
    if (!request.Host.isEmpty()) {
        discovery.HostAddress = LookUpIpv4Address(request.Host);
        if (discovery.HostAddress && count < AddressRoom)
            addresses[count++] = *discovery.HostAddress;
        else if (discovery.HostAddress)
            DebugTrace("No room for the address of %s", request.Host.toUtf8().constData());
    }

    std::int32_t handle = 0;
    RemoteLib.nvrDiscoveryOpen(&handle);
    RemoteLib.nvrDiscoverySetAddresses(handle, count > 0 ? addresses : nullptr, count);
    RemoteLib.nvrDiscoveryStart(handle, request.Rounds, request.RoundMs);
    RemoteDeviceInfo record;
    while (discovery.Devices.size() < MaxDiscoveryResults &&
           RemoteLib.nvrDiscoveryGetResults(handle, record.Bytes.data()) == NVR_OK)
        discovery.Devices.push_back(record);
    RemoteLib.nvrDiscoveryClose(handle);
    return discovery;
}

std::optional<std::int32_t> TDeviceFinder::CurrentChannel(std::int32_t serial, bool remote) {
    return FindDeviceChannel(serial, remote);
}

void TDeviceFinder::RequestConnections(const std::vector<RemoteDeviceInfo*>& records) {
    if (records.empty())
        return;
    const std::uint64_t now = Platform::Clock().TickCount();
    for (RemoteDeviceInfo* record : records) {
        FSnapshot.SavedConnectRequest = std::int32_t(record->ConnectRequest());
        record->SetConnectRequest(1);
        TConnectionRequest request;
        request.Serial = record->SerialNumber();
        request.DeviceName = QString::fromLatin1(record->DeviceName());
        request.StartTick = now;
        FRequests.push_back(std::move(request));
    }
    FSnapshot.ConnectStartTick = now;
    FSnapshot.StoreRemoteDevices();
}

void TDeviceFinder::Tick(const std::vector<TChannelFacts>& channels) {
    const std::uint64_t now = Platform::Clock().TickCount();
    for (TConnectionRequest& request : FRequests) {
        if (request.State != TConnectState::Awaiting)
            continue;
        const auto channel =
            std::find_if(channels.begin(), channels.end(), [&](const TChannelFacts& facts) {
                return facts.SerialNumber == request.Serial;
            });
        if (channel != channels.end()) {
            request.State = TConnectState::Connected;
            request.Channel = *channel;
        } else if (now - request.StartTick > ConnectLimitMs) {
            request.State = TConnectState::TimedOut;
            FSnapshot.ConnectStartTick = 0;
        }
    }
}

void TDeviceFinder::AwaitConnections(const std::function<bool()>& stop) {
    for (;;) {
        RefreshBusDriver();
        Tick(DeviceChannels());
        if (!Awaiting() || (stop && stop()))
            return;
        Platform::Clock().Sleep(PollMs);
    }
}

bool TDeviceFinder::Awaiting() const {
    return std::any_of(FRequests.begin(), FRequests.end(), [](const TConnectionRequest& request) {
        return request.State == TConnectState::Awaiting;
    });
}

const TConnectionRequest* TDeviceFinder::LastRequest() const {
    return FRequests.empty() ? nullptr : &FRequests.back();
}

void TDeviceFinder::WithdrawRequests() {
    for (const TConnectionRequest& request : FRequests)
        if (RemoteDeviceInfo* record = FSnapshot.FindRemoteDevice(std::int32_t(request.Serial)))
            record->SetConnectRequest(0);
    if (!FRequests.empty())
        FSnapshot.StoreRemoteDevices();
}

void TDeviceFinder::WithdrawAwaited() {
    const TConnectionRequest* last = LastRequest();
    const bool awaited = last && last->State == TConnectState::Awaiting;
    FSnapshot.UnstoreDevice(awaited ? std::int32_t(last->Serial) : -1);
}
