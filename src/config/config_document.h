#pragma once

#include "core/encryption_modes.h"

#include <QString>
#include <QStringView>

#include <array>
#include <iterator>
#include <span>
#include <string_view>

// The device configuration document: the XML text in which a device keeps its
// stored settings. This header is the one definition of its element and
// attribute names, the words and codes of its enumerations, its Booleans and
// the values assumed for absent items; the reader (nvrlibxml.h), the writer and
// the editor take them from here.
//
// Framing: XML 1.0, declared and encoded as ISO-8859-1, elements written one
// after the other without indentation. The root `NORVEL` holds one child per
// group of settings; a reader takes the first child of a name and ignores the
// root's own name, the order of the children and any later namesakes. An
// absent attribute and an empty one mean the same.
namespace ConfigDocument {

inline constexpr char XmlVersion[] = "1.0";
inline constexpr char Encoding[] = "ISO-8859-1";

// The only format version written and accepted without a warning.
inline constexpr char FormatVersion[] = "4.3";
// Product families, compared after converting to lower case.
inline constexpr char FamilyWireless[] = "corvane";
inline constexpr char FamilyEthernet[] = "tessel";

// A reader parses no more than the first 4096 bytes of a text, so a document
// that is to be read back must stay below that.
inline constexpr int MaxReadBytes = 4096;

// Element names, in the order in which the writer writes them.
namespace Element {
inline constexpr char Root[] = "NORVEL";
inline constexpr char Version[] = "VERSION";
inline constexpr char ProductFamily[] = "PRODUCTFAMILY";
inline constexpr char DeviceAccess[] = "DEVICE_ACCESS";
inline constexpr char ConfigProtection[] = "CONFIG_PROTECTION";
inline constexpr char Network[] = "NETWORK";
inline constexpr char ProfileInfo[] = "PROFILE_INFO";
inline constexpr char NetworkSecurity[] = "NETWORK_SECURITY";
// Children of NETWORK_SECURITY.
inline constexpr char WpaWpa2[] = "WPA_WPA2";
inline constexpr char Wep64Wep128[] = "WEP64_WEP128";
inline constexpr char TrafficEncryption[] = "TRAFFIC_ENCRYPTION";
inline constexpr char RegionSettings[] = "REGION_SETTINGS";
inline constexpr char Webserver[] = "WEBSERVER";
} // namespace Element

// Attribute names, grouped by the element that carries them.
namespace Attribute {
// DEVICE_ACCESS
inline constexpr char Level[] = "level";
inline constexpr char Password[] = "password"; // also CONFIG_PROTECTION
// CONFIG_PROTECTION
inline constexpr char Protected[] = "protected";
// NETWORK
inline constexpr char Ssid[] = "ssid";
inline constexpr char OperationMode[] = "operation_mode";
inline constexpr char Channel[] = "channel";
inline constexpr char SearchAllChannels[] = "search_all_channels";
inline constexpr char DeviceName[] = "device_name";
inline constexpr char HostName[] = "host_name";
inline constexpr char AddressType[] = "address_type";
inline constexpr char DeviceIpAddr[] = "device_ip_addr";
inline constexpr char DeviceNetmask[] = "device_netmask";
inline constexpr char DeviceGateway[] = "device_gateway";
inline constexpr char Port[] = "port";
inline constexpr char Mtu[] = "mtu";
// PROFILE_INFO
inline constexpr char Name[] = "name";
// NETWORK_SECURITY
inline constexpr char EncryptionMode[] = "encryption_mode";
// WPA_WPA2
inline constexpr char GroupEncryption[] = "group_encryption";
inline constexpr char PairwiseEncryption[] = "pairwise_encryption";
inline constexpr char Passphrase[] = "passphrase"; // also WEP64_WEP128
inline constexpr char Key[] = "key";               // also TRAFFIC_ENCRYPTION
// WEP64_WEP128
inline constexpr char AuthenticationType[] = "authentication_type";
inline constexpr char ActiveKey[] = "active_key";
inline constexpr char Key1[] = "key1";
inline constexpr char Key2[] = "key2";
inline constexpr char Key3[] = "key3";
inline constexpr char Key4[] = "key4";
// TRAFFIC_ENCRYPTION
inline constexpr char Type[] = "type";
// REGION_SETTINGS
inline constexpr char RegulatoryDomain[] = "regulatory_domain";
// WEBSERVER
inline constexpr char Enabled[] = "enabled";
inline constexpr char ChangeLogSettings[] = "change_log_settings";
inline constexpr char UserDataDownload[] = "user_data_download";
inline constexpr char DebugCommands[] = "debug_commands";
} // namespace Attribute

// Booleans are these two words, upper case, compared exactly. The two groups
// of flags fall back differently: `search_all_channels` is true unless it is
// exactly "NO", each WEBSERVER flag is true only when it is exactly "YES".
inline constexpr char Yes[] = "YES";
inline constexpr char No[] = "NO";

// `type` of TRAFFIC_ENCRYPTION: CAN traffic encrypted with `key`, or not.
inline constexpr char TrafficRc4[] = "RC4";
inline constexpr char TrafficNone[] = "NONE";

// `name` of PROFILE_INFO when the tool holds no profile name.
inline constexpr char UnnamedProfile[] = "Unnamed Profile";

// Lengths of text values in characters.
inline constexpr int MaxPasswordLength = 31; // both `password` attributes
inline constexpr int MaxSsidLength = 32;
inline constexpr int MaxNameLength = 31; // `device_name`, `host_name`

// The decimal numbers that devices take for `port` and `mtu`.
inline constexpr int MinPort = 1;
inline constexpr int MaxPort = 65535;
inline constexpr int MinMtu = 68;
inline constexpr int MaxMtu = 1500;

// Keys in hexadecimal digits: `key1` to `key4` for WEP64 and WEP128, `key` for
// the WPA modes.
inline constexpr int WepKeyCount = 4;
inline constexpr int Wep64KeyDigits = 10;
inline constexpr int Wep128KeyDigits = 26;
inline constexpr int WpaKeyDigits = 64;

// The numeric codes of the enumerations. The editor's combo boxes carry them
// as item data.
namespace EncryptionMode = ::EncryptionMode;
namespace OperationMode {
enum : int { Infrastructure = 0, Adhoc = 1, Any = 2 };
}
namespace AddressType {
enum : int { Dhcp = 1, Static = 2 };
}
// PUBLIC: visible, no password to connect; PROTECTED: visible, password
// needed; PRIVATE: invisible, password needed.
namespace AccessLevel {
enum : int { Public = 1, Protected = 2, Private = 3 };
}
namespace Cipher {
enum : int { Tkip = 2, Aes = 4 };
}
namespace Authentication {
enum : int { Open = 0, SharedKey = 1, UpperLevel = 2, Leap = 3, WpaWpa2Psk = 4 };
}
namespace Region {
enum : int { JapanTelec = 0, EuropeEtsi = 1, NorthAmericaFcc = 2, World = 3, ChinaMii = 4 };
}

// The answer of a word lookup for an empty text or a word not in the table.
inline constexpr int NoCode = -1;

struct TWordCode {
    std::string_view Word;
    int Code;
};
using TWordTable = std::span<const TWordCode>;

// The word tables, each in the order in which a lookup searches it.
inline constexpr TWordCode OperationModeWords[] = {
    {"ADHOC", OperationMode::Adhoc},
    {"INFRASTRUCTURE", OperationMode::Infrastructure},
    {"ANY", OperationMode::Any},
};
inline constexpr TWordCode RegionWords[] = {
    {"JAPAN_TELEC", Region::JapanTelec},
    {"EUROPE_ETSI", Region::EuropeEtsi},
    {"NORTH_AMERICA_FCC", Region::NorthAmericaFcc},
    {"WORLD", Region::World},
    {"CHINA_MII", Region::ChinaMii},
};
// `channel`: the decimal words of channels 1 to 14.
inline constexpr TWordCode ChannelWords[] = {
    {"1", 1}, {"2", 2}, {"3", 3},   {"4", 4},   {"5", 5},   {"6", 6},   {"7", 7},
    {"8", 8}, {"9", 9}, {"10", 10}, {"11", 11}, {"12", 12}, {"13", 13}, {"14", 14},
};
inline constexpr TWordCode AddressTypeWords[] = {
    {"DHCP", AddressType::Dhcp},
    {"STATIC", AddressType::Static},
};
inline constexpr TWordCode AccessLevelWords[] = {
    {"PUBLIC", AccessLevel::Public},
    {"PROTECTED", AccessLevel::Protected},
    {"PRIVATE", AccessLevel::Private},
};
// The words of the encryption modes' one table, in its order.
inline constexpr auto EncryptionModeWords = [] {
    std::array<TWordCode, std::size(EncryptionMode::Modes)> words{};
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = {EncryptionMode::Modes[i].Word, EncryptionMode::Modes[i].Code};
    return words;
}();
inline constexpr TWordCode CipherWords[] = {
    {"TKIP", Cipher::Tkip},
    {"AES", Cipher::Aes},
};
// `active_key`: "1" to "6" are words of the table, though only "1" to "4" are
// ever written and the editor selects key 4 for the others.
inline constexpr TWordCode ActiveKeyWords[] = {
    {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 6},
};
inline constexpr TWordCode AuthenticationWords[] = {
    {"OPEN", Authentication::Open},
    {"SHARED_KEY", Authentication::SharedKey},
    {"UPPER_LEVEL", Authentication::UpperLevel},
    {"LEAP", Authentication::Leap},
    {"WPA_WPA2_PSK", Authentication::WpaWpa2Psk},
};

// The code of the first word of the table that equals the text without regard
// to letter case; NoCode for an empty text or a word not in the table. The
// words are ASCII, so only ASCII letters match their other case: a Unicode
// case folding would let "ſ" stand for "s".
int CodeOfWord(TWordTable table, QStringView word);

// The word of the first pair with this code; empty for a code not in the
// table.
QString WordOfCode(TWordTable table, int code);

// Whether a value can be carried in a document. XML 1.0 has no way to carry
// most control characters, not even as character references, and a lone
// surrogate has no UTF-8 form; every other character can go, those outside
// ISO-8859-1 as character references.
bool IsDocumentText(QStringView text);

// What is assumed for an absent item, or for a word that is not in its table.
// The device name, the host name and the IP address are built from the
// device's data when the editor is filled.
namespace Default {
inline constexpr int EncryptionModeCode = EncryptionMode::Open;
inline constexpr int CipherCode = Cipher::Tkip;
inline constexpr int OperationModeCode = OperationMode::Infrastructure;
inline constexpr int RegionCode = Region::World;
inline constexpr int Channel = 6;
inline constexpr bool SearchAllChannels = true;
inline constexpr int ActiveKey = 4;
inline constexpr int AuthenticationCode = Authentication::Open;
inline constexpr int AddressTypeCode = AddressType::Dhcp;
inline constexpr char DeviceNetmask[] = "255.255.0.0";
inline constexpr char DeviceGateway[] = "169.254.1.1";
inline constexpr char Port[] = "11416";
inline constexpr char Mtu[] = "1492";
inline constexpr bool WebserverFlag = false;
} // namespace Default

} // namespace ConfigDocument
