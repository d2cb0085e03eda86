#pragma once

// The configuration document as a device understands it: the check a device
// runs before it accepts a document, and the settings it then works with.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Devsim {

enum : int {
    ENCRYPTION_OPEN = 0,
    ENCRYPTION_WEP64 = 1,
    ENCRYPTION_WEP128 = 2,
    ENCRYPTION_WPA = 4,
    ENCRYPTION_WPA2 = 5
};
enum : int { MODE_INFRASTRUCTURE = 0, MODE_ADHOC = 1, MODE_ANY = 2 };
enum : int { CIPHER_TKIP = 2, CIPHER_AES = 4 };
enum : int { ACCESS_PUBLIC = 1, ACCESS_PROTECTED = 2, ACCESS_PRIVATE = 3 };
enum : int {
    REGION_JAPAN = 0,
    REGION_EUROPE = 1,
    REGION_NORTH_AMERICA = 2,
    REGION_WORLD = 3,
    REGION_CHINA = 4
};

// The largest document a parameter area holds, without its terminating zero.
inline constexpr std::size_t ParameterAreaSize = 65535;

// The settings of an accepted document. Texts are ISO-8859-1; an absent item
// has the value the device assumes for it.
struct TDeviceConfig {
    int AccessLevel = ACCESS_PUBLIC;
    bool Protected = false;
    std::string ProtectionPassword;

    std::string Ssid;
    int OperationMode = MODE_INFRASTRUCTURE;
    int Channel = 6;
    bool SearchAllChannels = true;
    std::string DeviceName;
    std::string HostName;
    bool StaticAddress = false;
    std::uint32_t Address = 0;
    std::uint32_t Netmask = 0;
    std::uint32_t Gateway = 0;

    int Encryption = ENCRYPTION_OPEN;
    int GroupCipher = CIPHER_TKIP;
    int PairwiseCipher = CIPHER_TKIP;
    // Key material of the selected mode: a passphrase, or explicit keys in
    // hexadecimal (the key wins when a document holds both).
    std::string Passphrase;
    std::string WpaKey;
    std::array<std::string, 4> WepKeys;
    int ActiveKey = 1;

    int Region = REGION_WORLD;
};

// Checks a document as a device does before accepting it: a well-formed
// document without a document type declaration, root NORVEL, version "4.3",
// every value present in its range. On acceptance fills config (when given);
// otherwise reason tells the first problem in a short sentence that never
// quotes a value of the document.
bool CheckConfigDocument(std::string_view text, TDeviceConfig* config, std::string& reason);

// A device keeps the keys it has when a written document brings none: the
// document as the device stores it. When the element of the written
// document's mode (WPA_WPA2 for WPA and WPA2, WEP64_WEP128 for WEP64 and
// WEP128; an open network has none) holds no key material, it takes the
// passphrase and keys (key, or key1 to key4) of the previous document's
// element of that name, each only when the written mode accepts it: WEP128's
// keys do not go into a WEP64 document, nor WEP64's into a WEP128 one. Both
// are accepted documents, and so is the result; the written text is kept as
// it is when nothing is carried over.
std::string KeepKeyMaterial(std::string_view written, std::string_view previous);

// The password that protects the parameters of a device running with config.
std::string ParameterPassword(const TDeviceConfig& config);

// The channel rules of the regions: which channels a region allows, and the
// transmit power a device uses there.
bool ChannelAllowedInRegion(int region, int channel);
int RegionTransmitPower(int region, int channel);

} // namespace Devsim
