/*
 * Works out what a simulated device would show at a given moment, from the world's data and the
 * time the caller passes in. No link state is stored: LinkStatus derives it from the end of the
 * last restart, the configuration and the network that ChooseNetwork picks, and the sample and
 * address functions build on its result. Signal and round-trip values come from hashes and sine
 * waves, so asking again about the same moment gives the same value. RestartDevice and
 * GrantConnectRequest change a device; both record a time that the other functions compare with
 * now.
 */
#include "device_model.h"

#include "device/api/remote_device_info.h"
#include "key_derivation.h"
#include "sim_text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace Devsim {
namespace {

// Scrambles 32 bits by xor-shifts and odd multiplications. Each step can be undone, so two
// different inputs never give the same result; 0 stays 0.
std::uint32_t Mix(std::uint32_t value) {
    value ^= value >> 16;
    value *= 0x7FEB352Du;
    value ^= value >> 15;
    value *= 0x846CA68Bu;
    value ^= value >> 16;
    return value;
}

// Folds the serial number and then each address byte into one value, so the drift depends on both
// device and network yet stays the same from call to call.
std::uint32_t Seed(const TDevice& device, const MacAddress& mac) {
    std::uint32_t seed = device.Serial;
    for (const std::uint8_t byte : mac)
        seed = Mix(seed ^ byte);
    return seed;
}

// Depends on nothing but its arguments, which lets RssiSamples recompute past seconds instead of
// storing them. The waves and the noise move the value by at most 3 + 1.5 + 1 = 5.5 dB from the
// level before rounding. The seed sets where each wave starts: a remainder of 0 to 627 over 100 is
// a phase of 0 to 6.27, nearly a full turn.
int SignalAt(int level, std::uint32_t seed, std::int64_t ms) {
    const double t = static_cast<double>(ms) / 1000.0;
    const double pi2 = 2 * std::numbers::pi;
    const double slow = 3.0 * std::sin(pi2 * t / 47.0 + (seed % 628) / 100.0);
    const double fast = 1.5 * std::sin(pi2 * t / 9.3 + (seed / 628 % 628) / 100.0);
    const auto second = static_cast<std::uint32_t>(ms / 1000);
    // The remainder 0 to 200 becomes -1.00 to 1.00. It is hashed from the whole second, so the
    // noise holds still within a second while the waves move on.
    const double noise = static_cast<double>(Mix(seed ^ second) % 201) / 100.0 - 1.0;
    return std::clamp(static_cast<int>(std::lround(level + slow + fast + noise)), -100, -10);
}

// The link rates a signal allows, in kbit/s, at most the network's rate.
int RateForSignal(int rssi, int networkRate, int step) {
    static constexpr int rates[] = {54000, 48000, 36000, 24000, 18000, 11000, 5500, 2000};
    // The signal picks a place in the table and step moves down from there. At -70 dBm the index
    // is 2, giving 36000; with step 1 it is 3, giving 24000; a network rate of 11000 caps both at
    // 11000.
    int index = rssi >= -60   ? 0
                : rssi >= -67 ? 1
                : rssi >= -72 ? 2
                : rssi >= -77 ? 3
                : rssi >= -82 ? 4
                              : 5;
    index = std::min(index + step, static_cast<int>(std::size(rates)) - 1);
    return std::min(rates[index], networkRate);
}

// A mode other than MODE_ANY and MODE_ADHOC counts as infrastructure and matches networks that are
// not ad hoc.
bool ModeMatches(const TDeviceConfig& config, const TRadioNetwork& network) {
    return config.OperationMode == MODE_ANY ||
           (config.OperationMode == MODE_ADHOC) == network.Adhoc;
}

bool ChannelMatches(const TDeviceConfig& config, const TRadioNetwork& network) {
    return ChannelAllowedInRegion(config.Region, network.Channel) &&
           (config.SearchAllChannels || network.Channel == config.Channel);
}

bool IsWpa(int encryption) {
    return encryption == ENCRYPTION_WPA || encryption == ENCRYPTION_WPA2;
}

// Compares the kind of security, not the keys. A wrong key therefore still lets ChooseNetwork pick
// the network, and LinkStatus then reports the failed authentication. A mixed WPA/WPA2 network
// takes either setting; an enterprise network matches neither.
bool SecurityMatches(const TDeviceConfig& config, const TRadioNetwork& network) {
    const auto ciphers = [&] {
        return config.GroupCipher == network.GroupCipher &&
               std::find(network.PairwiseCiphers.begin(), network.PairwiseCiphers.end(),
                         config.PairwiseCipher) != network.PairwiseCiphers.end();
    };
    switch (config.Encryption) {
    case ENCRYPTION_OPEN:
        return network.Security == TSecurity::Open;
    case ENCRYPTION_WEP64:
        return network.Security == TSecurity::Wep64;
    case ENCRYPTION_WEP128:
        return network.Security == TSecurity::Wep128;
    case ENCRYPTION_WPA:
        return (network.Security == TSecurity::Wpa || network.Security == TSecurity::WpaWpa2) &&
               !network.Enterprise && ciphers();
    case ENCRYPTION_WPA2:
        return (network.Security == TSecurity::Wpa2 || network.Security == TSecurity::WpaWpa2) &&
               !network.Enterprise && ciphers();
    default:
        return false;
    }
}

// The four WEP keys as bytes, from a passphrase or from hexadecimal keys.
std::array<std::string, 4> WepKeys(bool wep64, const std::string& passphrase,
                                   const std::array<std::string, 4>& hexKeys) {
    std::array<std::string, 4> keys;
    // A passphrase takes precedence over the hexadecimal keys. For WEP64 it yields four keys, for
    // WEP128 a single key that fills all four places.
    if (!passphrase.empty()) {
        if (wep64) {
            const auto derived = DeriveWep64Keys(passphrase);
            for (std::size_t i = 0; i < keys.size(); ++i)
                keys[i].assign(derived[i].begin(), derived[i].end());
        } else {
            const Wep128Key key = DeriveWep128Key(passphrase);
            keys.fill(std::string(key.begin(), key.end()));
        }
        return keys;
    }
    for (std::size_t i = 0; i < keys.size(); ++i)
        FromHex(hexKeys[i], keys[i]);
    return keys;
}

bool KeyMatches(const TDeviceConfig& config, const TRadioNetwork& network) {
    if (config.Encryption == ENCRYPTION_OPEN)
        return true;
    if (IsWpa(config.Encryption)) {
        std::optional<WpaPsk> device;
        std::string bytes;
        if (!config.WpaKey.empty() && FromHex(config.WpaKey, bytes)) {
            device.emplace();
            std::copy(bytes.begin(), bytes.end(), device->begin());
        } else if (!config.Passphrase.empty()) {
            device = CachedWpaPsk(config.Passphrase, config.Ssid);
        }
        // The network's key comes from its own passphrase and SSID. A side without a key leaves
        // its optional empty, and the comparison then fails.
        const std::optional<WpaPsk> network_ = CachedWpaPsk(network.Passphrase, network.Ssid);
        return device && network_ && *device == *network_;
    }
    // WEP: each side sends with its active key and decrypts with the key of
    // the index the sender used, so both keys in use must agree.
    const bool wep64 = config.Encryption == ENCRYPTION_WEP64;
    const auto device = WepKeys(wep64, config.Passphrase, config.WepKeys);
    const auto station = WepKeys(wep64, network.Passphrase, network.WepKeys);
    const std::size_t ours = static_cast<std::size_t>(config.ActiveKey - 1);
    const std::size_t theirs = static_cast<std::size_t>(network.WepActiveKey - 1);
    // Without the length test two missing keys would be equal and count as a match. With active
    // key 1 on the device and 3 on the network, elements 0 and 2 must both agree.
    const std::size_t length = wep64 ? 5 : 13;
    return device[ours].size() == length && device[ours] == station[ours] &&
           device[theirs].size() == length && device[theirs] == station[theirs];
}

// The network a device with this configuration joins: the strongest that
// matches its SSID, mode, channel rules and security settings.
const TRadioNetwork* ChooseNetwork(const TWorld& world, const TDevice& device) {
    const TDeviceConfig* config = device.Config();
    if (!config || config->Ssid.empty())
        return nullptr;
    const TRadioNetwork* best = nullptr;
    for (const TRadioNetwork& network : world.Networks) {
        if (network.Ssid != config->Ssid || !ModeMatches(*config, network) ||
            !ChannelMatches(*config, network) || !SecurityMatches(*config, network))
            continue;
        // The configured level is compared, not the drifting signal, so the choice does not flip
        // with time. On equal levels the network listed first stays. The returned pointer refers
        // into world.Networks and must not outlive it.
        if (!best || network.Rssi > best->Rssi)
            best = &network;
    }
    return best;
}

} // namespace

std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool IsRestarting(const TDevice& device, std::int64_t now) {
    return now < device.RestartUntilMs;
}

void RestartDevice(const TWorld& world, TDevice& device, std::int64_t now) {
    device.RestartUntilMs = now + world.Time(device, TIME_RESTART);
    device.Password = device.Config() ? ParameterPassword(*device.Config()) : std::string();
}

int HeardRssi(const TDevice& device, const TRadioNetwork& network, std::int64_t now) {
    return SignalAt(network.Rssi, Seed(device, network.Bssid), now);
}

// The restart test returns early, so overrides have no effect during a restart and the uptime
// below is never negative.
TLinkStatus LinkStatus(const TWorld& world, const TDevice& device, std::int64_t now) {
    TLinkStatus status;
    if (IsRestarting(device, now)) {
        status.State = LINK_STARTING_UP;
        return status;
    }
    const std::int64_t up = now - device.RestartUntilMs;
    const TDeviceConfig* const settings = device.Config();
    if (device.Ethernet) {
        status.State = LINK_CONNECTED;
        status.TxRateKbps = status.RxRateKbps = 100000;
        status.ConnectedSinceMs = device.RestartUntilMs;
    } else if (const TRadioNetwork* network = ChooseNetwork(world, device)) {
        const TDeviceConfig& config = *settings;
        const std::int64_t join = world.Time(device, TIME_JOIN);
        status.Channel = network->Channel;
        status.Rssi = HeardRssi(device, *network, now);
        status.TxPower = RegionTransmitPower(config.Region, network->Channel);
        // With a join time of 1000 ms, a WPA device is connecting up to 499 ms and in the key
        // handshake from 500 to 999; others are connecting until 999. Keys are compared from 1000
        // on, so a wrong key shows only then.
        if (up < join / 2 || (up < join && !IsWpa(config.Encryption)))
            status.State = LINK_CONNECTING;
        else if (up < join)
            status.State = LINK_EAPOL_HANDSHAKE;
        else if (!KeyMatches(config, *network))
            status.State = LINK_AUTHENTICATION_FAILED;
        else
            status.State = LINK_CONNECTED;
        if (status.State == LINK_CONNECTED) {
            status.TxRateKbps = RateForSignal(status.Rssi, network->RateKbps, 0);
            // Receiving sits one table step below sending: at -64 dBm on a 54000 network that is
            // 48000 out and 36000 in.
            status.RxRateKbps = RateForSignal(status.Rssi, network->RateKbps, 1);
            status.ConnectedSinceMs = device.RestartUntilMs + join;
        }
    } else if (settings && settings->OperationMode == MODE_ADHOC && !settings->Ssid.empty()) {
        // No station of that name: the device opens its own ad hoc network
        // and waits for others to join it.
        status.State = LINK_CONNECTING_ADHOC;
        status.Channel = settings->Channel;
        status.TxPower = RegionTransmitPower(settings->Region, settings->Channel);
    } else {
        status.State = LINK_NOT_CONNECTED;
    }
    // Applied last, so just the state and the signal are replaced; rates and ConnectedSinceMs stay
    // those of the simulated link.
    if (device.LinkOverride)
        status.State = *device.LinkOverride;
    if (device.RssiOverride)
        status.Rssi = *device.RssiOverride;
    return status;
}

std::vector<int> RssiSamples(const TWorld& world, const TDevice& device, std::int64_t now) {
    std::vector<int> samples;
    const TLinkStatus status = LinkStatus(world, device, now);
    if (status.State != LINK_CONNECTED || device.Ethernet)
        return samples;
    const TRadioNetwork* network = ChooseNetwork(world, device);
    // The moment of connecting counts too: 3500 ms later there are 4 samples, the oldest 3000 ms
    // back. The loop stops at 14.
    const std::int64_t seconds = (now - status.ConnectedSinceMs) / 1000 + 1;
    for (std::int64_t k = 0; k < std::min<std::int64_t>(seconds, 14); ++k) {
        const std::int64_t at = now - k * 1000;
        // The network can be null here when LinkOverride forces the connected state; the signal in
        // the status then fills the list.
        samples.push_back(device.RssiOverride ? *device.RssiOverride
                          : network           ? HeardRssi(device, *network, at)
                                              : status.Rssi);
    }
    return samples;
}

std::vector<int> RttSamples(const TWorld& world, const TDevice& device, std::int64_t now) {
    std::vector<int> samples;
    const TLinkStatus status = LinkStatus(world, device, now);
    if (status.State != LINK_CONNECTED)
        return samples;
    const std::int64_t seconds = (now - status.ConnectedSinceMs) / 1000 + 1;
    for (std::int64_t k = 0; k < std::min<std::int64_t>(seconds, 14); ++k) {
        // Hashing serial and second keeps a second's value the same from call to call. Without the
        // multiplication, serials 2 and 3 would show each other's values in adjacent seconds. A
        // noise of 45 gives 2 + 3 + 20 = 25 ms.
        const std::uint32_t noise =
            Mix(device.Serial * 2654435761u ^ static_cast<std::uint32_t>((now - k * 1000) / 1000));
        // A few milliseconds, now and then a retransmission.
        int rtt = 2 + static_cast<int>(noise % 6) + (noise % 15 == 0 ? 20 + (noise >> 8) % 20 : 0);
        if (!device.Ethernet && status.Rssi < -80)
            rtt += 10;
        samples.push_back(rtt);
    }
    return samples;
}

TAddressInfo AddressInfo(const TWorld& world, const TDevice& device, std::int64_t now) {
    TAddressInfo info;
    // A static address is reported whatever the link does, even during a restart.
    if (const TDeviceConfig* config = device.Config(); config && config->StaticAddress) {
        info.Address = config->Address;
        info.Netmask = config->Netmask;
        info.Gateway = config->Gateway;
        info.Dhcp = false;
        return info;
    }
    // A lease needs a link: the wire, the LAN the device stands on, or the
    // wireless network it joined.
    if (device.Ethernet || device.Network ||
        LinkStatus(world, device, now).State == LINK_CONNECTED) {
        info.Address = device.Dhcp.Address;
        info.Netmask = device.Dhcp.Netmask;
        info.Gateway = device.Dhcp.Gateway;
    }
    return info;
}

bool AnswersDiscovery(const TDevice& device, std::int64_t now) {
    return device.Plugged && device.Network && !IsRestarting(device, now) &&
           device.AccessLevel() != ACCESS_PRIVATE;
}

bool AddressReaches(const TWorld& world, std::uint32_t searched, std::uint32_t device) {
    // An address of 0 means the device has none yet, so not even a search for 0 reaches it.
    if (device == 0)
        return false;
    if (searched == device)
        return true;
    const auto sameSubnet = [&](std::uint32_t mask) {
        return (device & mask) == (world.PcAddress & mask);
    };
    if (searched == 0xFFFFFFFF)
        return sameSubnet(world.PcNetmask);
    // A directed broadcast: the device's network with all host bits set.
    return searched == (device | ~world.PcNetmask) || searched == (device | 0xFF);
}

// A pending request hides the stored usage without overwriting it, so the old value shows again
// once the request is dropped.
std::uint32_t ReportedUsage(const TDevice& device) {
    if (device.ConnectRequest)
        return USAGE_IN_USE;
    return device.Network ? device.Network->Usage : USAGE_UNKNOWN;
}

bool GrantConnectRequest(TDevice& device, std::int64_t now) {
    // Asking again succeeds without moving ConnectSinceMs, so a repeated request does not start
    // the connection time anew.
    if (device.ConnectRequest)
        return true;
    if (!device.Plugged || !device.Network || device.Network->Usage != USAGE_FREE)
        return false;
    device.ConnectRequest = true;
    device.ConnectSinceMs = now;
    return true;
}

// A restart hides the channel but leaves the request in place, so the channel returns once the
// device runs again.
bool NetworkChannelUp(const TWorld& world, const TDevice& device, std::int64_t now) {
    return device.Plugged && device.Network && device.ConnectRequest &&
           now >= device.ConnectSinceMs + world.Time(device, TIME_CONNECT) &&
           !IsRestarting(device, now);
}

// A device reached both ways is listed twice. With one channel each, device 7 on USB and network
// and device 9 on USB give 7 USB, 9 USB, 7 network.
std::vector<TChannelRef> EnumerateChannels(const TWorld& world, std::int64_t now) {
    std::vector<TChannelRef> channels;
    for (const TDevice& device : world.Devices)
        if (device.Plugged && device.UsbPort)
            for (int i = 0; i < device.Channels; ++i)
                channels.push_back({device.Serial, false, i});
    for (const TDevice& device : world.Devices)
        if (NetworkChannelUp(world, device, now))
            for (int i = 0; i < device.Channels; ++i)
                channels.push_back({device.Serial, true, i});
    return channels;
}

} // namespace Devsim
