#pragma once

// Finding the devices, for the selection dialog and the command line alike:
// network discovery (with a host the user names), the channel a device has
// now, and the connection that the program asks the library to make to a
// device that only stands on the network. Which devices the program may work
// with is decided by RefusalText (device/eligibility.h). No windows, no
// threads: the caller advances a connection request with Tick, from its
// timer or its own wait.

#include "device/api/remote_device_info.h"
#include "device/api/revavi_api.h"
#include "device/channel_facts.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TDeviceSnapshot;

// Where a discovery asks, and how long.
struct TDiscoveryRequest {
    // The library's default addresses; without them the library asks only
    // where it asks by itself.
    bool DefaultAddresses = true;
    // A host name or address text to ask beside the default addresses, as
    // the system's resolver finds it (its first IPv4 address); empty for none.
    QString Host;
    std::int32_t Rounds = 10;
    std::int32_t RoundMs = 100;
};

// What a discovery found: every device the library reported, in its order
// (also beyond the snapshot's room), and the address of the named host when
// the resolver found one.
struct TDiscovery {
    std::vector<RemoteDeviceInfo> Devices;
    std::optional<NetAddress> HostAddress;
};

// The state of a connection request: awaited until the device's serial
// number has a channel, which connects it; given up once ConnectLimitMs have
// passed without one.
enum class TConnectState { Awaiting, Connected, TimedOut };

struct TConnectionRequest {
    std::uint32_t Serial = 0;
    QString DeviceName;
    std::uint64_t StartTick = 0; // on the program's clock
    TConnectState State = TConnectState::Awaiting;
    // The channel the device came on, once connected.
    std::optional<TChannelFacts> Channel;
};

class TDeviceFinder {
public:
    // How long a device that the library is asked to connect may take to show
    // up as a channel, and how often a wait looks for it.
    static constexpr std::uint64_t ConnectLimitMs = 20000;
    static constexpr std::uint32_t PollMs = 100;

    // The connection requests go through the snapshot, which the library is
    // handed with them.
    explicit TDeviceFinder(TDeviceSnapshot& snapshot) : FSnapshot(snapshot) {}
    TDeviceFinder(const TDeviceFinder&) = delete;
    TDeviceFinder& operator=(const TDeviceFinder&) = delete;

    // The program's one discovery: opens it, sets its addresses, runs it,
    // reads every result and closes it. A host that the resolver does not
    // find is left out; so is one for which the address list has no room.
    static TDiscovery Discover(const TDiscoveryRequest& request);

    // The channel of the device with this serial number now, reached the way
    // it was chosen (remote or not); the driver enumerates the channels anew
    // first. The identity check before every write asks this; none when the
    // driver does not list the device.
    static std::optional<std::int32_t> CurrentChannel(std::int32_t serial, bool remote);

    // Asks the library to connect the devices of these records (records of
    // the snapshot, which is handed to the library once they are marked); each
    // is awaited from now. The snapshot keeps the request that the last one
    // had before (SavedConnectRequest) and the start (ConnectStartTick).
    void RequestConnections(const std::vector<RemoteDeviceInfo*>& records);
    // Advances the awaited requests by the channels that the driver lists now,
    // as the caller reads them (the rows it shows, or every device channel): a
    // request whose device has a channel there is connected; one still without
    // one after ConnectLimitMs has timed out, and the snapshot's start is
    // cleared.
    void Tick(const std::vector<TChannelFacts>& channels);
    // Waits on the program's clock until no request is awaited or stop says
    // so, enumerating the device channels anew every PollMs.
    void AwaitConnections(const std::function<bool()>& stop);

    bool Awaiting() const;
    const std::vector<TConnectionRequest>& Requests() const { return FRequests; }
    // The last request made; none before the first.
    const TConnectionRequest* LastRequest() const;

    // Every connection asked for goes again.
    void WithdrawRequests();
    // Only a request still awaited goes, and only when the device had none
    // before the program asked; a connected device keeps its connection for
    // the device operations, which withdraw it when they are done.
    void WithdrawAwaited();

private:
    TDeviceSnapshot& FSnapshot;
    std::vector<TConnectionRequest> FRequests;
};
