#pragma once

// How a simulated device behaves: its restart, the wireless network it joins
// with its configuration, the signal it sees, the addresses it has, whether it
// answers a discovery, and the channels the CAN driver shows for it.

#include "world.h"

#include <cstdint>
#include <vector>

namespace Devsim {

// Connection state codes that a device reports.
enum : int {
    LINK_UNKNOWN = 0,
    LINK_STARTING_UP = 2,
    LINK_NOT_CONNECTED = 4,
    LINK_CONNECTING_ADHOC = 5,
    LINK_CONNECTING = 6,
    LINK_EAPOL_HANDSHAKE = 8,
    LINK_AUTHENTICATION_FAILED = 9,
    LINK_CONNECTED = 10,
};

// Wall-clock milliseconds: the times in the world file are shared by every
// process that uses it.
std::int64_t NowMs();

bool IsRestarting(const TDevice& device, std::int64_t now);
// The device restarts now: unreachable for its restart time, then running
// with the password of its stored configuration.
void RestartDevice(const TWorld& world, TDevice& device, std::int64_t now);

struct TLinkStatus {
    int State = LINK_UNKNOWN;
    int TxRateKbps = 0;
    int RxRateKbps = 0;
    int Channel = 0;
    int Rssi = 0;
    int TxPower = 0;
    std::int64_t ConnectedSinceMs = 0; // when State is LINK_CONNECTED
};
TLinkStatus LinkStatus(const TWorld& world, const TDevice& device, std::int64_t now);

// The last signal and round-trip samples of a connected device, newest first,
// one a second (the library hands out round-trip samples only while the
// connection test of a session runs).
std::vector<int> RssiSamples(const TWorld& world, const TDevice& device, std::int64_t now);
std::vector<int> RttSamples(const TWorld& world, const TDevice& device, std::int64_t now);

// The signal of a network as a device hears it now: its level with a slow and
// a fast drift and a little noise.
int HeardRssi(const TDevice& device, const TRadioNetwork& network, std::int64_t now);

struct TAddressInfo {
    std::uint32_t Address = 0;
    std::uint32_t Netmask = 0;
    std::uint32_t Gateway = 0;
    bool Dhcp = true;
};
TAddressInfo AddressInfo(const TWorld& world, const TDevice& device, std::int64_t now);

// Discovery: whether the device answers, and whether one of the searched
// addresses (broadcast, directed broadcast or its own) reaches it.
bool AnswersDiscovery(const TDevice& device, std::int64_t now);
bool AddressReaches(const TWorld& world, std::uint32_t searched, std::uint32_t device);
// The usage state that discovery reports for the device.
std::uint32_t ReportedUsage(const TDevice& device);

// A requested network connection: granted to a free device on the LAN; its
// channels appear once the connection time has passed.
bool GrantConnectRequest(TDevice& device, std::int64_t now);
bool NetworkChannelUp(const TWorld& world, const TDevice& device, std::int64_t now);

// The channels the CAN driver finds: every USB channel, then every network
// channel, in the order of the world's devices.
std::vector<TChannelRef> EnumerateChannels(const TWorld& world, std::int64_t now);

} // namespace Devsim
