#pragma once

// The world of simulated devices: the devices with their facts, faults and
// state, the wireless networks in range, and the CAN driver's last channel
// enumeration. It lives in one JSON file (format in devsim/README.md); texts
// are held here as ISO-8859-1, the form in which they cross the libraries'
// boundary.

#include "addresses.h"
#include "config_document.h"
#include "product_number.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Devsim {

// The world file cannot be used; the message names the place and the problem
// but never a value of the file.
class EWorldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The configurable times, in milliseconds: how long each operation of a
// device takes, how long it restarts, how long it needs to join a wireless
// network after a restart, and how long a requested network connection takes.
enum TTiming : int {
    TIME_OPEN,
    TIME_CLOSE,
    TIME_READ,
    TIME_WRITE,
    TIME_ERASE,
    TIME_INFO,
    TIME_TEST,
    TIME_SCAN,
    TIME_FLASH,
    TIME_RESTART,
    TIME_JOIN,
    TIME_CONNECT,
    TIME_COUNT
};
// The JSON names of the times, in TTiming order.
const char* TimingName(int timing);
int TimingFromName(std::string_view name); // -1 when unknown

enum class TAreaState { Document, Blank, Damaged };
const char* AreaStateName(TAreaState state);

// Usage states that discovery reports (the values of the discovery record).
const char* UsageName(std::uint32_t usage);

// The device can be reached over the LAN (and answers discovery); a network
// connection through the CAN driver then shows these channel facts.
struct TNetworkPresence {
    int HardwareType = 64;
    std::string Driver;
    std::uint32_t Usage = 1; // as others see it: free, in use, ...
};

struct TAddressLease {
    std::uint32_t Address = 0;
    std::uint32_t Netmask = 0;
    std::uint32_t Gateway = 0;
};

struct TLedFlash {
    std::int64_t TimeMs = 0;
    int Action = 0; // 0 on, 1 off
};

struct TDevice {
    // Facts.
    std::uint32_t Serial = 0;
    std::string Description;
    TProductNumber Product;
    bool Ethernet = false;
    int HardwareType = 64;
    std::string Driver;
    int CardNumber = 0;
    int Channels = 1;
    std::array<int, 3> Firmware{}; // major, minor, build
    MacAddress Mac{};
    std::string HostName; // used while the configuration names none
    TAddressLease Dhcp;
    std::optional<int> UsbPort;                          // attached by USB
    std::optional<TNetworkPresence> Network;             // on the LAN
    std::array<std::optional<int>, TIME_COUNT> Timing{}; // overrides of the world's

    // State.
    bool Plugged = true;
    std::string Password;
    TAreaState Area = TAreaState::Blank;
    std::string Document; // ISO-8859-1 bytes as the program wrote them
    std::optional<int> LinkOverride;
    std::optional<int> RssiOverride;
    bool ConnectRequest = false;
    std::int64_t ConnectSinceMs = 0;
    std::int64_t RestartUntilMs = 0;
    std::vector<TLedFlash> Flashes;

    // The settings of the stored document when the device accepts it; null
    // for a blank or damaged area. The document is checked when they are
    // first asked for, not each time the world is read; copies of the device
    // share the check.
    const TDeviceConfig* Config() const;
    struct TConfigCheck;
    std::shared_ptr<TConfigCheck> ConfigCheck;

    void StoreDocument(std::string text);
    void Erase();
    void SetArea(TAreaState state);
    void AddFlash(std::int64_t timeMs, int action);

    // The names the device gives itself: from its configuration, else its own.
    std::string EffectiveHostName() const;
    std::string EffectiveDeviceName() const;
    int AccessLevel() const;
};

enum class TSecurity { Open, Wep64, Wep128, Wpa, Wpa2, WpaWpa2 };

// A wireless network in range (one access point, or one ad hoc station).
struct TRadioNetwork {
    std::string Ssid;
    MacAddress Bssid{};
    int Channel = 1;
    bool Adhoc = false;
    TSecurity Security = TSecurity::Open;
    bool Enterprise = false; // 802.1X instead of a pre-shared key
    int GroupCipher = CIPHER_TKIP;
    std::vector<int> PairwiseCiphers;
    std::string Passphrase;             // WPA passphrase, or WEP passphrase
    std::array<std::string, 4> WepKeys; // hexadecimal, used when no passphrase
    int WepActiveKey = 1;
    int Rssi = -60;
    int RateKbps = 54000;
};

// One channel of the CAN driver's enumeration.
struct TChannelRef {
    std::uint32_t Serial = 0;
    bool Remote = false;
    int Index = 0;
    bool operator==(const TChannelRef&) const = default;
};

// The world's own part: its settings, the networks in range and the driver's
// last enumeration. The store keeps it apart from the devices, each of which
// changes on its own.
struct TWorldSettings {
    double TimeScale = 1.0;
    int DiscoveryMs = 0;
    std::uint32_t PcAddress = 0;
    std::uint32_t PcNetmask = 0;
    std::array<int, TIME_COUNT> Timing{};
    std::vector<TRadioNetwork> Networks;
    // The channels as the CAN driver enumerated them last; none before the
    // driver has ever enumerated.
    std::optional<std::vector<TChannelRef>> DriverChannels;
};

struct TWorld : TWorldSettings {
    std::vector<TDevice> Devices;

    TDevice* FindDevice(std::uint32_t serial);
    const TDevice* FindDevice(std::uint32_t serial) const;
    // A device's time in real milliseconds, with the world's time scale.
    std::int64_t Time(const TDevice& device, int timing) const;
    std::int64_t ScaledMs(int ms) const;
};

// Reads a world file's text; raises EWorldError.
TWorld WorldFromJson(std::string_view text);
std::string WorldToJson(const TWorld& world);

// The two parts of a world as the store keeps them, each one compact JSON
// text: the world's own part (the file's keys but "devices"), and one device
// (an element of "devices"). place names the part in messages. Raise
// EWorldError.
TWorldSettings SettingsFromJson(std::string_view text, const std::string& place);
std::string SettingsToJson(const TWorldSettings& settings);
TDevice DeviceFromJson(std::string_view text, const std::string& place);
std::string DeviceToJson(const TDevice& device);

// The world a new state folder starts with.
std::string_view DefaultWorldText();
TWorld DefaultWorld();

} // namespace Devsim
