/*
 * Turns the simulated world into JSON text and back, and holds the device and world logic that
 * works on the loaded data. Reading parses the text, wraps each JSON object in a TObjectReader
 * that checks types, ranges and spelling, and fills the plain structures; a problem it finds is
 * thrown as EWorldError with the path of the key. Writing builds ordered JSON from the same
 * structures through matching functions, so a key added on one side needs its partner on the
 * other. The name tables are shared by both directions and are indexed by enumeration values. A
 * device's configuration is not parsed on loading: SetArea prepares a check and Config runs it on
 * first use.
 */
#include "world.h"

#include "sim_text.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

namespace Devsim {

using Json = nlohmann::ordered_json;

namespace {

constexpr int WorldFormat = 1;
// AddFlash keeps this many of the newest entries of a device's LED log.
constexpr std::size_t FlashLogSize = 50;

// Indexed by the TIME_ constants, so the order here must follow theirs. The words are also the
// keys of "timing_ms", so changing one makes existing world texts fail with an unknown key.
const char* const TimingNames[TIME_COUNT] = {"open",  "close",   "read", "write",
                                             "erase", "info",    "test", "scan",
                                             "flash", "restart", "join", "connect"};
// The position is the numeric usage value stored in TNetworkPresence: "FREE" is 1 and "CONFIG" is
// 4. ReadDevice passes the count 5 as a literal, which has to grow with this list.
const char* const UsageNames[] = {"UNKNOWN", "FREE", "IN_USE", "USB", "CONFIG"};
// The position is cast to and from TSecurity, so both orders must agree. ReadNetwork passes the
// count 6 as a literal.
const char* const SecurityNames[] = {"OPEN", "WEP64", "WEP128", "WPA", "WPA2", "WPA_WPA2"};

// Reads one JSON object of the world file: every key is looked up once, a key
// that nobody looked up is a typing error of the file's author.
class TObjectReader {
public:
    // The path names the object in messages, such as "devices[0].state". Only a reference to the
    // value is kept, so the parsed JSON must outlive the reader.
    TObjectReader(const Json& value, std::string path) : FValue(value), FPath(std::move(path)) {
        if (!value.is_object())
            throw EWorldError(FPath + " must be an object");
    }

    // A whole number of the file. The parser keeps one beyond the signed
    // range as unsigned, which a signed read would wrap (2^64 - 1 to -1).
    static std::optional<std::int64_t> WholeNumber(const Json& value) {
        // This test goes first because is_number_integer is also true for unsigned values. The
        // parser stores a plain 5 as unsigned and -5 as signed.
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number > static_cast<std::uint64_t>(INT64_MAX))
                return std::nullopt;
            return static_cast<std::int64_t>(number);
        }
        if (value.is_number_integer())
            return value.get<std::int64_t>();
        // A number written with a fraction or exponent, such as 3.0, is a floating-point value to
        // the parser and is refused here, not rounded.
        return std::nullopt;
    }

    // Being noreturn, it lets callers such as Word end without a return value. The message reads
    // like "devices[0].state.link must be ...".
    [[noreturn]] void Fail(const char* key, const std::string& problem) const {
        throw EWorldError(FPath + "." + key + " " + problem);
    }

    // Records the key as known even when it is absent, which is what CheckKeys relies on. The
    // look-ups go through here, so reading a value past this method would make its key count as
    // unknown. Repeated look-ups of one key are harmless, as the names form a set.
    const Json* Find(const char* key) {
        FUsed.insert(key);
        const auto found = FValue.find(key);
        return found == FValue.end() ? nullptr : &*found;
    }

    const Json& Required(const char* key) {
        const Json* value = Find(key);
        if (!value)
            throw EWorldError(FPath + "." + key + " is missing");
        return *value;
    }

    // Without a fallback the key is required and its absence throws. With one, an absent key gives
    // the fallback as it stands, without the range check. Both bounds are inclusive.
    std::int64_t Integer(const char* key, std::int64_t low, std::int64_t high,
                         std::optional<std::int64_t> fallback = std::nullopt) {
        const Json* value = fallback ? Find(key) : &Required(key);
        if (!value)
            return *fallback;
        const std::optional<std::int64_t> number = WholeNumber(*value);
        if (!number || *number < low || *number > high)
            Fail(key, "must be a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high));
        return *number;
    }

    // Takes whole and fractional numbers alike, so 1 and 1.0 give the same result. The fallback is
    // returned unchecked.
    double Number(const char* key, double low, double high, double fallback) {
        const Json* value = Find(key);
        if (!value)
            return fallback;
        if (!value->is_number() || value->get<double>() < low || value->get<double>() > high)
            Fail(key,
                 "must be a number from " + std::to_string(low) + " to " + std::to_string(high));
        return value->get<double>();
    }

    bool Boolean(const char* key, bool fallback) {
        const Json* value = Find(key);
        if (!value)
            return fallback;
        if (!value->is_boolean())
            Fail(key, "must be true or false");
        return value->get<bool>();
    }

    // A text of the file as ISO-8859-1.
    std::string Text(const char* key, std::size_t maxLength, std::optional<std::string> fallback) {
        const Json* value = fallback ? Find(key) : &Required(key);
        if (!value)
            return *fallback;
        return Latin1(key, *value, maxLength);
    }

    // Checks a value the caller already holds, such as one element of a list; the key serves only
    // for the message and is not recorded as used. The length is measured after conversion, so a
    // character that takes two bytes in UTF-8 counts once against maxLength.
    std::string Latin1(const char* key, const Json& value, std::size_t maxLength) const {
        std::string latin1;
        if (!value.is_string())
            Fail(key, "must be a text");
        if (!Utf8ToLatin1(value.get_ref<const std::string&>(), latin1))
            Fail(key, "holds a character outside ISO-8859-1");
        // The libraries hand texts on as C strings, and the tool prints them.
        if (latin1.find('\0') != std::string::npos)
            Fail(key, "holds a NUL character");
        if (latin1.size() > maxLength)
            Fail(key, "must have at most " + std::to_string(maxLength) + " characters");
        return latin1;
    }

    // One of the words (exact spelling); its index.
    int Word(const char* key, const char* const* words, int count, std::optional<int> fallback) {
        const Json* value = fallback ? Find(key) : &Required(key);
        if (!value)
            return *fallback;
        // A value that is not a string skips the search and ends in the same message as an unknown
        // word.
        if (value->is_string())
            for (int i = 0; i < count; ++i)
                if (value->get_ref<const std::string&>() == words[i])
                    return i;
        std::string list;
        for (int i = 0; i < count; ++i)
            list += std::string(list.empty() ? "" : ", ") + words[i];
        Fail(key, "must be one of " + list);
    }

    std::uint32_t Ipv4(const char* key, std::optional<std::uint32_t> fallback) {
        const Json* value = fallback ? Find(key) : &Required(key);
        if (!value)
            return *fallback;
        std::uint32_t address = 0;
        if (!value->is_string() || !ParseIpv4(value->get_ref<const std::string&>(), address))
            Fail(key, "must be an IPv4 address such as \"192.168.1.20\"");
        return address;
    }

    MacAddress Mac(const char* key) {
        const Json& value = Required(key);
        MacAddress mac{};
        if (!value.is_string() || !ParseMac(value.get_ref<const std::string&>(), mac))
            Fail(key, "must be a MAC address such as \"00:0C:6E:10:00:01\"");
        return mac;
    }

    // "auto" or a whole number in range.
    std::optional<int> AutoOrInteger(const char* key, int low, int high) {
        const Json* value = Find(key);
        if (!value || (value->is_string() && value->get_ref<const std::string&>() == "auto"))
            return std::nullopt;
        const std::optional<std::int64_t> number = WholeNumber(*value);
        if (!number || *number < low || *number > high)
            Fail(key, "must be \"auto\" or a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high));
        return static_cast<int>(*number);
    }

    // The object of a key, or nothing when absent.
    std::optional<TObjectReader> Object(const char* key) {
        const Json* value = Find(key);
        if (!value)
            return std::nullopt;
        return TObjectReader(*value, FPath + "." + key);
    }

    const Json& Array(const char* key, bool required) {
        // A static list, because the method returns a reference that must stay valid after the
        // call when the key is absent.
        static const Json empty = Json::array();
        const Json* value = required ? &Required(key) : Find(key);
        if (!value)
            return empty;
        if (!value->is_array())
            Fail(key, "must be a list");
        return *value;
    }

    const std::string& Path() const { return FPath; }

    // To be called after the last look-up in this object: a key that has not been asked for yet
    // would be reported as unknown. It covers this object only, so nested objects need their own
    // call.
    void CheckKeys() const {
        for (auto item = FValue.begin(); item != FValue.end(); ++item)
            if (!FUsed.count(item.key()))
                throw EWorldError(FPath + " has an unknown key \"" + item.key() + "\"");
    }

private:
    const Json& FValue;
    std::string FPath;
    std::set<std::string> FUsed;
};

// Reads exactly three decimal parts. For "3.4.210" the first dot moves index to 1, the second to
// 2, and the digits build 3, 4 and 210. A dot needs a digit before it, so "3..4" fails at the
// second dot, and a third dot fails because index is already 2.
std::array<int, 3> ParseFirmware(TObjectReader& reader, const char* key) {
    const std::string text = reader.Text(key, 32, std::nullopt);
    std::array<int, 3> parts{};
    std::size_t index = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == '.' && digits > 0 && index < 2) {
            ++index;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 5) {
            // At most five digits reach this line for each part, so the value stays at or below
            // 99999 and cannot overflow an int; the limit of 65535 is tested after the loop.
            parts[index] = parts[index] * 10 + (c - '0');
            ++digits;
        } else {
            reader.Fail(key, "must be a version such as \"3.4.210\"");
        }
    }
    // Catches too few parts, as in "3.4", and a trailing dot, as in "3.4.", which leaves digits at
    // 0.
    if (index != 2 || digits == 0 || parts[0] > 65535 || parts[1] > 65535 || parts[2] > 65535)
        reader.Fail(key, "must be a version such as \"3.4.210\"");
    return parts;
}

std::string FormatFirmware(const std::array<int, 3>& firmware) {
    return std::to_string(firmware[0]) + "." + std::to_string(firmware[1]) + "." +
           std::to_string(firmware[2]);
}

// A stored document is one text; the file may hold it as a list of lines that
// are joined without separators, which keeps long documents readable.
std::string ReadDocument(TObjectReader& reader, const char* key) {
    const Json* value = reader.Find(key);
    if (!value)
        return {};
    if (value->is_string())
        return reader.Latin1(key, *value, ParameterAreaSize);
    if (!value->is_array())
        reader.Fail(key, "must be a text or a list of texts");
    // Each line is limited on its own first, then the joined text is measured, since several lines
    // that fit can exceed the area together.
    std::string document;
    for (const Json& line : *value)
        document += reader.Latin1(key, line, ParameterAreaSize);
    if (document.size() > ParameterAreaSize)
        reader.Fail(key, "is larger than the parameter area");
    return document;
}

// The counterpart of ReadDocument: cuts between '>' and '<' and drops nothing, so joining the
// pieces gives the same bytes again. "<a><b></b></a>" becomes "<a>", "<b>", "</b>" and "</a>". A
// text without such a place is written as a plain string instead of a list.
Json WriteDocument(const std::string& document) {
    Json lines = Json::array();
    std::size_t start = 0;
    // Written as i + 1 < size because size - 1 would wrap around for an empty document.
    for (std::size_t i = 0; i + 1 < document.size(); ++i) {
        if (document[i] == '>' && document[i + 1] == '<') {
            lines.push_back(Latin1ToUtf8(std::string_view(document).substr(start, i + 1 - start)));
            start = i + 1;
        }
    }
    if (start < document.size() || lines.empty())
        lines.push_back(Latin1ToUtf8(std::string_view(document).substr(start)));
    return lines.size() == 1 ? lines[0] : lines;
}

// Entries that are not in the object keep their empty state, which lets a device fall back to the
// world's timing and the world fall back to 0. Asking Find first matters: Integer without a
// fallback would report an absent key as missing.
void ReadTiming(TObjectReader& parent, std::array<std::optional<int>, TIME_COUNT>& timing) {
    std::optional<TObjectReader> reader = parent.Object("timing_ms");
    if (!reader)
        return;
    for (int i = 0; i < TIME_COUNT; ++i)
        if (reader->Find(TimingNames[i]))
            timing[i] = static_cast<int>(reader->Integer(TimingNames[i], 0, 3600000));
    reader->CheckKeys();
}

TRadioNetwork ReadNetwork(const Json& value, const std::string& path) {
    TObjectReader reader(value, path);
    TRadioNetwork network;
    network.Ssid = reader.Text("ssid", 32, std::nullopt);
    network.Bssid = reader.Mac("bssid");
    network.Channel = static_cast<int>(reader.Integer("channel", 1, 14));
    static const char* const modes[] = {"INFRASTRUCTURE", "ADHOC"};
    // Word returns the index in the list, so index 1 means "ADHOC"; an absent key falls back to
    // index 0. The authentication and cipher words below work the same way.
    network.Adhoc = reader.Word("mode", modes, 2, 0) == 1;
    network.Security = static_cast<TSecurity>(reader.Word("security", SecurityNames, 6, 0));
    static const char* const authentications[] = {"PSK", "EAP"};
    network.Enterprise = reader.Word("authentication", authentications, 2, 0) == 1;
    static const char* const ciphers[] = {"TKIP", "AES"};
    network.GroupCipher =
        reader.Word("group_cipher", ciphers, 2, 0) == 1 ? CIPHER_AES : CIPHER_TKIP;
    const Json& pairwise = reader.Array("pairwise_ciphers", false);
    for (const Json& cipher : pairwise) {
        if (cipher == "TKIP")
            network.PairwiseCiphers.push_back(CIPHER_TKIP);
        else if (cipher == "AES")
            network.PairwiseCiphers.push_back(CIPHER_AES);
        else
            reader.Fail("pairwise_ciphers", "must list TKIP and AES only");
    }
    // Must follow the reading of the group cipher: a network that lists no pairwise cipher takes
    // the group cipher as its only one, so the list is never empty after loading.
    if (network.PairwiseCiphers.empty())
        network.PairwiseCiphers.push_back(network.GroupCipher);
    network.Passphrase = reader.Text("passphrase", 63, "");
    const Json& keys = reader.Array("wep_keys", false);
    // Checked before the loop, which uses the position in the list as the index into WepKeys.
    if (keys.size() > 4)
        reader.Fail("wep_keys", "must hold at most four keys");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        network.WepKeys[i] = reader.Latin1("wep_keys", keys[i], 26);
        if (!IsHexText(network.WepKeys[i]))
            reader.Fail("wep_keys", "must hold hexadecimal keys");
    }
    network.WepActiveKey = static_cast<int>(reader.Integer("wep_active_key", 1, 4, 1));
    network.Rssi = static_cast<int>(reader.Integer("rssi", -120, 0, -60));
    network.RateKbps = static_cast<int>(reader.Integer("rate_kbps", 1000, 600000, 54000));
    reader.CheckKeys();
    return network;
}

// An absent "state" leaves the device with the initial values of TDevice. Area and Document are
// filled directly here without SetArea, so the configuration check does not exist yet; ReadDevice
// sets it up afterwards.
void ReadState(TObjectReader& parent, TDevice& device) {
    std::optional<TObjectReader> reader = parent.Object("state");
    if (!reader)
        return;
    device.Plugged = reader->Boolean("plugged", true);
    device.Password = reader->Text("password", 31, "");
    static const char* const areas[] = {"document", "blank", "damaged"};
    // The index is cast to TAreaState, so the words must stand in the enumeration's order. Without
    // the key the area is "blank".
    device.Area = static_cast<TAreaState>(reader->Word("area", areas, 3, 1));
    device.Document = ReadDocument(*reader, "document");
    if (device.Area == TAreaState::Document && device.Document.empty())
        reader->Fail("document", "is missing for the area \"document\"");
    device.LinkOverride = reader->AutoOrInteger("link", 0, 255);
    device.RssiOverride = reader->AutoOrInteger("rssi", -120, 0);
    device.ConnectRequest = reader->Boolean("connect_request", false);
    device.ConnectSinceMs = reader->Integer("connect_since_ms", 0, INT64_MAX, 0);
    device.RestartUntilMs = reader->Integer("restart_until_ms", 0, INT64_MAX, 0);
    const Json& flashes = reader->Array("led_flashes", false);
    for (std::size_t i = 0; i < flashes.size(); ++i) {
        TObjectReader flash(flashes[i], reader->Path() + ".led_flashes[" + std::to_string(i) + "]");
        // The stored action is the index, 0 for "on" and 1 for "off", and DeviceJson turns it back
        // by the same rule.
        static const char* const actions[] = {"on", "off"};
        device.Flashes.push_back(
            {flash.Integer("at_ms", 0, INT64_MAX), flash.Word("action", actions, 2, std::nullopt)});
        flash.CheckKeys();
    }
    reader->CheckKeys();
}

TDevice ReadDevice(const Json& value, const std::string& path) {
    TObjectReader reader(value, path);
    TDevice device;
    device.Serial = static_cast<std::uint32_t>(reader.Integer("serial", 1, 0x7FFFFFFF));
    device.Description = reader.Text("description", 255, std::nullopt);
    const std::string product = reader.Text("product", 32, std::nullopt);
    if (!ParseProductNumber(product, device.Product))
        reader.Fail("product",
                    "must be a product number of 13 digits such as \"20-55510-00104-5\"");
    static const char* const families[] = {"corvane", "tessel"};
    // The product number decides the family unless the key overrides it. Product must therefore be
    // parsed before this line.
    device.Ethernet =
        reader.Word("family", families, 2, IsEthernetProduct(device.Product) ? 1 : 0) == 1;
    device.HardwareType = static_cast<int>(reader.Integer("hardware_type", 0, 0xFFFF));
    device.Driver = reader.Text("driver", 255, std::nullopt);
    device.CardNumber = static_cast<int>(reader.Integer("card_number", 0, 0xFFFF, 0));
    device.Channels = static_cast<int>(reader.Integer("channels", 1, 8, 1));
    device.Firmware = ParseFirmware(reader, "firmware");
    device.Mac = reader.Mac("mac");
    device.HostName = reader.Text("host_name", 64, std::nullopt);
    if (std::optional<TObjectReader> dhcp = reader.Object("dhcp")) {
        device.Dhcp.Address = dhcp->Ipv4("address", std::nullopt);
        device.Dhcp.Netmask = dhcp->Ipv4("netmask", 0xFFFFFF00);
        device.Dhcp.Gateway = dhcp->Ipv4("gateway", 0);
        dhcp->CheckKeys();
    }
    // Tested first so that an absent key leaves UsbPort empty; port 0 is a valid value and differs
    // from having none.
    if (reader.Find("usb_port"))
        device.UsbPort = static_cast<int>(reader.Integer("usb_port", 0, 65535));
    if (std::optional<TObjectReader> network = reader.Object("network")) {
        TNetworkPresence presence;
        presence.HardwareType = static_cast<int>(network->Integer("hardware_type", 0, 0xFFFF));
        presence.Driver = network->Text("driver", 255, std::nullopt);
        presence.Usage = static_cast<std::uint32_t>(network->Word("usage", UsageNames, 5, 1));
        network->CheckKeys();
        device.Network = presence;
    }
    ReadTiming(reader, device.Timing);
    ReadState(reader, device);
    // Has to come after ReadTiming and ReadState, because those look up "timing_ms" and "state"
    // through this reader.
    reader.CheckKeys();
    if (device.Area == TAreaState::Document) {
        // Keep the area as it is; SetArea parses the document.
        device.SetArea(TAreaState::Document);
    }
    return device;
}

std::string ParseErrorPlace(std::string_view text, std::size_t byte) {
    int line = 1;
    int column = 1;
    for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Writes only the times that are set, so a reloaded device still follows the world's timing for
// the others.
Json TimingJson(const std::array<std::optional<int>, TIME_COUNT>& timing) {
    Json object = Json::object();
    for (int i = 0; i < TIME_COUNT; ++i)
        if (timing[i])
            object[TimingNames[i]] = *timing[i];
    return object;
}

Json NetworkJson(const TRadioNetwork& network) {
    Json object;
    object["ssid"] = Latin1ToUtf8(network.Ssid);
    object["bssid"] = FormatMac(network.Bssid);
    object["channel"] = network.Channel;
    object["mode"] = network.Adhoc ? "ADHOC" : "INFRASTRUCTURE";
    object["security"] = SecurityNames[static_cast<int>(network.Security)];
    // For the other kinds of security these three keys are left out, and reading the result gives
    // them their defaults.
    if (network.Security == TSecurity::Wpa || network.Security == TSecurity::Wpa2 ||
        network.Security == TSecurity::WpaWpa2) {
        object["authentication"] = network.Enterprise ? "EAP" : "PSK";
        object["group_cipher"] = network.GroupCipher == CIPHER_AES ? "AES" : "TKIP";
        Json pairwise = Json::array();
        for (const int cipher : network.PairwiseCiphers)
            pairwise.push_back(cipher == CIPHER_AES ? "AES" : "TKIP");
        object["pairwise_ciphers"] = pairwise;
    }
    if (!network.Passphrase.empty())
        object["passphrase"] = Latin1ToUtf8(network.Passphrase);
    // One key that is set is enough to write the whole array, empty entries included, so that each
    // key keeps its position in the list.
    if (std::any_of(network.WepKeys.begin(), network.WepKeys.end(),
                    [](const std::string& key) { return !key.empty(); })) {
        Json keys = Json::array();
        for (const std::string& key : network.WepKeys)
            keys.push_back(key);
        object["wep_keys"] = keys;
        object["wep_active_key"] = network.WepActiveKey;
    }
    object["rssi"] = network.Rssi;
    object["rate_kbps"] = network.RateKbps;
    return object;
}

// The counterpart of ReadDevice. Keys whose absence already means the same, such as an unset USB
// port, are left out, while the state is written in full except for an empty document. Texts go
// through Latin1ToUtf8 because the JSON writer throws on bytes that are not valid UTF-8.
Json DeviceJson(const TDevice& device) {
    Json object;
    object["serial"] = device.Serial;
    object["description"] = Latin1ToUtf8(device.Description);
    object["product"] = FormatProductNumber(device.Product);
    // Written only when it differs from what ReadDevice would derive from the product number.
    if (device.Ethernet != IsEthernetProduct(device.Product))
        object["family"] = device.Ethernet ? "tessel" : "corvane";
    object["hardware_type"] = device.HardwareType;
    object["driver"] = Latin1ToUtf8(device.Driver);
    object["card_number"] = device.CardNumber;
    object["channels"] = device.Channels;
    object["firmware"] = FormatFirmware(device.Firmware);
    object["mac"] = FormatMac(device.Mac);
    object["host_name"] = Latin1ToUtf8(device.HostName);
    // An address of 0 stands for having no DHCP data, and the object is then omitted.
    if (device.Dhcp.Address)
        object["dhcp"] = {{"address", FormatIpv4(device.Dhcp.Address)},
                          {"netmask", FormatIpv4(device.Dhcp.Netmask)},
                          {"gateway", FormatIpv4(device.Dhcp.Gateway)}};
    if (device.UsbPort)
        object["usb_port"] = *device.UsbPort;
    if (device.Network)
        object["network"] = {{"hardware_type", device.Network->HardwareType},
                             {"driver", Latin1ToUtf8(device.Network->Driver)},
                             {"usage", UsageNames[device.Network->Usage]}};
    const Json timing = TimingJson(device.Timing);
    if (!timing.empty())
        object["timing_ms"] = timing;

    Json state;
    state["plugged"] = device.Plugged;
    state["password"] = Latin1ToUtf8(device.Password);
    state["area"] = AreaStateName(device.Area);
    if (!device.Document.empty())
        state["document"] = WriteDocument(device.Document);
    state["link"] = device.LinkOverride ? Json(*device.LinkOverride) : Json("auto");
    state["rssi"] = device.RssiOverride ? Json(*device.RssiOverride) : Json("auto");
    state["connect_request"] = device.ConnectRequest;
    state["connect_since_ms"] = device.ConnectSinceMs;
    state["restart_until_ms"] = device.RestartUntilMs;
    Json flashes = Json::array();
    for (const TLedFlash& flash : device.Flashes)
        flashes.push_back({{"at_ms", flash.TimeMs}, {"action", flash.Action == 0 ? "on" : "off"}});
    state["led_flashes"] = flashes;
    object["state"] = state;
    return object;
}

} // namespace

const char* TimingName(int timing) {
    return timing >= 0 && timing < TIME_COUNT ? TimingNames[timing] : "";
}

// The reverse of TimingName, by exact spelling; -1 when no timing has the name.
int TimingFromName(std::string_view name) {
    for (int i = 0; i < TIME_COUNT; ++i)
        if (name == TimingNames[i])
            return i;
    return -1;
}

const char* AreaStateName(TAreaState state) {
    switch (state) {
    case TAreaState::Document:
        return "document";
    case TAreaState::Blank:
        return "blank";
    case TAreaState::Damaged:
        return "damaged";
    }
    return "";
}

// The value is unsigned, so the upper bound is the only test needed; a number past the table gives
// an empty text.
const char* UsageName(std::uint32_t usage) {
    return usage < std::size(UsageNames) ? UsageNames[usage] : "";
}

// The text must be in place before SetArea, which copies Document into the new check.
void TDevice::StoreDocument(std::string text) {
    Document = std::move(text);
    SetArea(TAreaState::Document);
}

void TDevice::Erase() {
    Document.clear();
    SetArea(TAreaState::Blank);
}

// One configuration check and its outcome, with its own copy of the text, so a later change to
// TDevice::Document does not affect a check already prepared. Devices that share the pointer also
// share the single parse. Result stays null when the document is refused.
struct TDevice::TConfigCheck {
    std::string Document;
    std::once_flag Once;
    std::unique_ptr<const TDeviceConfig> Result;
};

// Call it after each change to Document: Config reads the copy taken here and would otherwise go
// on answering for the old text. A fresh check replaces the old one, because a once_flag cannot be
// reset and other holders of the old check keep their result.
void TDevice::SetArea(TAreaState state) {
    Area = state;
    ConfigCheck.reset();
    if (state != TAreaState::Document)
        return;
    ConfigCheck = std::make_shared<TConfigCheck>();
    ConfigCheck->Document = Document;
}

// Returns null for a blank or damaged area and for a refused document, so callers need their own
// defaults. The first call parses; call_once makes concurrent callers wait for that one result.
// The pointer belongs to the check and lasts as long as some device holds it, so it should not be
// kept across SetArea.
const TDeviceConfig* TDevice::Config() const {
    if (!ConfigCheck)
        return nullptr;
    TConfigCheck& check = *ConfigCheck;
    std::call_once(check.Once, [&check] {
        auto config = std::make_unique<TDeviceConfig>();
        std::string reason;
        // A document the device would not accept (one edited by hand into
        // the world file) leaves the device running with factory settings.
        if (CheckConfigDocument(check.Document, config.get(), reason))
            check.Result = std::move(config);
    });
    return check.Result.get();
}

void TDevice::AddFlash(std::int64_t timeMs, int action) {
    Flashes.push_back({timeMs, action});
    // Drops the oldest entries from the front. With 51 entries the range to erase holds one; a
    // loaded log of 80 shrinks to the newest 50 at the next flash.
    if (Flashes.size() > FlashLogSize)
        Flashes.erase(Flashes.begin(), Flashes.end() - FlashLogSize);
}

// A name in the accepted configuration wins; an empty one, or no configuration, gives the device's
// own HostName. EffectiveDeviceName follows the same rule with Description.
std::string TDevice::EffectiveHostName() const {
    const TDeviceConfig* config = Config();
    return config && !config->HostName.empty() ? config->HostName : HostName;
}

std::string TDevice::EffectiveDeviceName() const {
    const TDeviceConfig* config = Config();
    return config && !config->DeviceName.empty() ? config->DeviceName : Description;
}

int TDevice::AccessLevel() const {
    const TDeviceConfig* config = Config();
    return config ? config->AccessLevel : ACCESS_PUBLIC;
}

// The result points into Devices, so adding or removing devices may invalidate it. WorldFromJson
// refuses repeated serials, which makes the first match the only one in a loaded world.
TDevice* TWorld::FindDevice(std::uint32_t serial) {
    for (TDevice& device : Devices)
        if (device.Serial == serial)
            return &device;
    return nullptr;
}

// Casting the constness away is harmless here because the other overload only searches; the result
// is const again.
const TDevice* TWorld::FindDevice(std::uint32_t serial) const {
    return const_cast<TWorld*>(this)->FindDevice(serial);
}

// Rounds to the nearest millisecond, halves away from zero: 25 ms at a scale of 0.5 is 12.5 and
// becomes 13. A scale of 0 removes the waiting altogether.
std::int64_t TWorld::ScaledMs(int ms) const {
    return std::llround(ms * TimeScale);
}

// The device's own time wins over the world's, even when it is 0. With 200 for the world, 50 for
// the device and a scale of 2 the result is 100. The index is not checked and must be a TIME_
// constant below TIME_COUNT.
std::int64_t TWorld::Time(const TDevice& device, int timing) const {
    return ScaledMs(device.Timing[timing].value_or(Timing[timing]));
}

namespace {

Json ParseJson(std::string_view text, const std::string& place) {
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& error) {
        // The parser's own message quotes the text near the error, which may
        // be a password; only the place is told.
        throw EWorldError((place.empty() ? "" : place + ": ") + "syntax error at " +
                          ParseErrorPlace(text, error.byte));
    }
}

// The world's own keys of an object of the file; "devices" is the caller's.
void ReadSettings(TObjectReader& reader, TWorldSettings& world) {
    // Read before the other keys, so a text of another format is reported as such and not by some
    // key that differs in it.
    if (reader.Integer("format", 1, 1000) != WorldFormat)
        reader.Fail("format", "must be " + std::to_string(WorldFormat));
    world.TimeScale = reader.Number("time_scale", 0, 1000, 1.0);
    world.DiscoveryMs = static_cast<int>(reader.Integer("discovery_ms", 0, 600000, 0));
    if (std::optional<TObjectReader> pc = reader.Object("pc")) {
        world.PcAddress = pc->Ipv4("address", std::nullopt);
        world.PcNetmask = pc->Ipv4("netmask", 0xFFFFFF00);
        pc->CheckKeys();
    }
    // Read into optionals so that ReadTiming serves devices and the world alike; a time the world
    // does not give becomes 0.
    std::array<std::optional<int>, TIME_COUNT> timing{};
    ReadTiming(reader, timing);
    for (int i = 0; i < TIME_COUNT; ++i)
        world.Timing[i] = timing[i].value_or(0);

    const Json& networks = reader.Array("networks", false);
    for (std::size_t i = 0; i < networks.size(); ++i)
        world.Networks.push_back(ReadNetwork(networks[i], "networks[" + std::to_string(i) + "]"));
    // An absent key leaves DriverChannels empty as an optional, while an empty list creates one
    // without entries. SettingsJson keeps the two apart.
    if (reader.Find("driver_channels")) {
        const Json& channels = reader.Array("driver_channels", true);
        world.DriverChannels.emplace();
        for (std::size_t i = 0; i < channels.size(); ++i) {
            TObjectReader channel(channels[i], "driver_channels[" + std::to_string(i) + "]");
            // The values fill TChannelRef by position: serial, remote, index. The index counts
            // from 0 to 7, in line with the one to eight channels a device may have.
            world.DriverChannels->push_back(
                {static_cast<std::uint32_t>(channel.Integer("serial", 1, 0x7FFFFFFF)),
                 channel.Boolean("remote", false),
                 static_cast<int>(channel.Integer("index", 0, 7))});
            channel.CheckKeys();
        }
    }
}

// The world's own keys in the file's order; the devices go before
// "driver_channels".
Json SettingsJson(const TWorldSettings& world, const Json* devices) {
    Json root;
    root["format"] = WorldFormat;
    root["time_scale"] = world.TimeScale;
    root["discovery_ms"] = world.DiscoveryMs;
    root["pc"] = {{"address", FormatIpv4(world.PcAddress)},
                  {"netmask", FormatIpv4(world.PcNetmask)}};
    Json timing = Json::object();
    for (int i = 0; i < TIME_COUNT; ++i)
        timing[TimingNames[i]] = world.Timing[i];
    root["timing_ms"] = timing;
    Json networks = Json::array();
    for (const TRadioNetwork& network : world.Networks)
        networks.push_back(NetworkJson(network));
    root["networks"] = networks;
    // A null pointer leaves the key out, which SettingsFromJson depends on: it never looks up
    // "devices" and would refuse it as unknown.
    if (devices)
        root["devices"] = *devices;
    if (world.DriverChannels) {
        Json channels = Json::array();
        for (const TChannelRef& channel : *world.DriverChannels)
            channels.push_back(
                {{"serial", channel.Serial}, {"remote", channel.Remote}, {"index", channel.Index}});
        root["driver_channels"] = channels;
    }
    return root;
}

} // namespace

// Loads the settings, then the devices, and checks for unknown keys last, when "devices" has been
// looked up too. Any problem throws, so a caller gets a complete world or none.
TWorld WorldFromJson(std::string_view text) {
    const Json root = ParseJson(text, "");
    TObjectReader reader(root, "world");
    TWorld world;
    ReadSettings(reader, world);
    const Json& devices = reader.Array("devices", true);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const std::string path = "devices[" + std::to_string(i) + "]";
        TDevice device = ReadDevice(devices[i], path);
        // Tested before the device is added, so the message names the later one of two devices
        // with the same serial, such as "devices[2].serial".
        if (world.FindDevice(device.Serial))
            throw EWorldError(path + ".serial is used by an earlier device");
        world.Devices.push_back(std::move(device));
    }
    reader.CheckKeys();
    return world;
}

std::string WorldToJson(const TWorld& world) {
    Json devices = Json::array();
    for (const TDevice& device : world.Devices)
        devices.push_back(DeviceJson(device));
    return SettingsJson(world, &devices).dump(2) + "\n";
}

// Place opens the messages and takes the part that "world" has in WorldFromJson.
TWorldSettings SettingsFromJson(std::string_view text, const std::string& place) {
    const Json root = ParseJson(text, place);
    TObjectReader reader(root, place);
    TWorldSettings settings;
    ReadSettings(reader, settings);
    reader.CheckKeys();
    return settings;
}

std::string SettingsToJson(const TWorldSettings& settings) {
    return SettingsJson(settings, nullptr).dump();
}

// The parsed JSON is a temporary that lives until the return expression is complete, which covers
// the reader's reference to it. The resulting device holds no part of it.
TDevice DeviceFromJson(std::string_view text, const std::string& place) {
    return ReadDevice(ParseJson(text, place), place);
}

std::string DeviceToJson(const TDevice& device) {
    return DeviceJson(device).dump();
}

// The built-in text passes through the same reader and checks as a stored world, so a mistake in
// it throws EWorldError here.
TWorld DefaultWorld() {
    return WorldFromJson(DefaultWorldText());
}

} // namespace Devsim
