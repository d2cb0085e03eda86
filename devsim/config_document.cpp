#include "config_document.h"

#include "addresses.h"
#include "key_derivation.h"
#include "sim_text.h"

#include <cstring>
#include <initializer_list>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <optional>
#include <span>

namespace Devsim {
namespace {

// Deleters for the unique_ptr holders below, so that the libxml2 objects are freed on each early
// return.
struct TDocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct TContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

const char* Name(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

// The first child element of that name, as a reader of the document finds it.
const xmlNode* Child(const xmlNode* parent, const char* name) {
    // Looks at direct children only and skips text and comment nodes between the elements.
    for (const xmlNode* node = parent->children; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE && std::strcmp(Name(node), name) == 0)
            return node;
    return nullptr;
}

// Returns nothing for a missing attribute but an empty string for one that is present and empty;
// KeepKeyMaterial relies on the difference.
std::optional<std::string> Attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (!value)
        return std::nullopt;
    std::string result(reinterpret_cast<const char*>(value));
    // xmlGetProp hands over an allocated copy, which the caller must free.
    xmlFree(value);
    return result;
}

// The text is returned untrimmed, so a VERSION element with a space around 4.3 does not match.
std::string Content(const xmlNode* node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string result = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return result;
}

// Reads one element's attributes; the first problem ends the check.
class TElementCheck {
public:
    // node may be null when the document lacks the element; its attributes then read as absent and
    // the defaults apply. The reason is shared with the other section checks, so a problem found
    // in an earlier section also silences this one.
    TElementCheck(const xmlNode* node, const char* element, std::string& reason)
        : FNode(node), FElement(element), FReason(reason) {}

    bool Ok() const { return FReason.empty(); }

    // A word of the list (any letter case): its index, or nothing when absent
    // or empty.
    std::optional<int> Word(const char* name, std::initializer_list<const char*> words) {
        // A nothing result can mean absent, empty or refused. Callers may still apply a default
        // after a refusal, because the settings are then thrown away.
        const std::optional<std::string> value = Value(name);
        if (!value)
            return std::nullopt;
        int index = 0;
        for (const char* word : words) {
            // The index is the position in the caller's list. Callers turn it into codes, so the
            // order of the words must not change without the codes.
            if (EqualsIgnoringCase(*value, word))
                return index;
            ++index;
        }
        std::string list;
        for (const char* word : words)
            list += (list.empty() ? "" : ", ") + std::string(word);
        Fail(name, "must be one of " + list);
        return std::nullopt;
    }

    std::optional<bool> YesNo(const char* name) {
        // NO is index 0 and YES is index 1.
        const std::optional<int> index = Word(name, {"NO", "YES"});
        return index ? std::optional<bool>(*index == 1) : std::nullopt;
    }

    // A text of at most maxLength characters, as ISO-8859-1.
    std::optional<std::string> Text(const char* name, std::size_t maxLength) {
        const std::optional<std::string> value = Value(name);
        if (!value)
            return std::nullopt;
        std::string latin1;
        if (!Utf8ToLatin1(*value, latin1)) {
            Fail(name, "holds a character outside ISO-8859-1");
            return std::nullopt;
        }
        // Measured after the conversion, where one character is one byte: a "ü" takes two bytes in
        // UTF-8 but counts once here.
        if (latin1.size() > maxLength) {
            Fail(name, "must have at most " + std::to_string(maxLength) + " characters");
            return std::nullopt;
        }
        return latin1;
    }

    // Accepts plain decimal digits, at most six, with both bounds included. A sign, a space or a
    // decimal point is refused.
    std::optional<int> Number(const char* name, int low, int high) {
        const std::optional<std::string> value = Value(name);
        if (!value)
            return std::nullopt;
        long number = 0;
        bool digits = !value->empty() && value->size() <= 6;
        for (const char c : *value) {
            digits = digits && c >= '0' && c <= '9';
            number = number * 10 + (c - '0');
        }
        if (!digits || number < low || number > high) {
            Fail(name,
                 "must be a number from " + std::to_string(low) + " to " + std::to_string(high));
            return std::nullopt;
        }
        return static_cast<int>(number);
    }

    std::optional<std::uint32_t> Ipv4(const char* name) {
        const std::optional<std::string> value = Value(name);
        if (!value)
            return std::nullopt;
        std::uint32_t address = 0;
        if (!ParseIpv4(*value, address)) {
            Fail(name, "must be an IPv4 address such as 192.168.1.20");
            return std::nullopt;
        }
        return address;
    }

    // Hexadecimal key of one of the lengths.
    std::optional<std::string> HexKey(const char* name, std::size_t length) {
        const std::optional<std::string> value = Value(name);
        if (!value)
            return std::nullopt;
        // The length must match exactly. The digits are returned as written, with their letter
        // case unchanged.
        if (value->size() != length || !IsHexText(*value)) {
            Fail(name, "must have " + std::to_string(length) + " hexadecimal digits");
            return std::nullopt;
        }
        return value;
    }

    // Keeps the first problem and ignores later ones. The sentence is built from element,
    // attribute and problem, for example "NETWORK channel must be a number from 1 to 14.", and
    // leaves out the refused value.
    void Fail(const char* name, const std::string& problem) {
        if (FReason.empty())
            FReason = std::string(FElement) + " " + name + " " + problem + ".";
    }

private:
    // Absent and empty attributes mean the same.
    std::optional<std::string> Value(const char* name) {
        // This test makes the methods above harmless after a failure or without an element: they
        // see no value and add no further problem.
        if (!FNode || !Ok())
            return std::nullopt;
        std::optional<std::string> value = Attribute(FNode, name);
        if (!value || value->empty())
            return std::nullopt;
        return value;
    }

    // Null when the element is missing.
    const xmlNode* FNode;
    const char* FElement;
    // Owned by the caller of CheckConfigDocument; the check writes to it through this reference.
    std::string& FReason;
};

// The name must not be empty, since front and back are read without a test; CheckNetwork makes
// sure of that.
bool IsHostName(std::string_view name) {
    if (name.front() == '-' || name.back() == '-')
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-'))
            return false;
    return true;
}

void CheckAccess(const xmlNode* root, TDeviceConfig& config, std::string& reason) {
    TElementCheck access(Child(root, "DEVICE_ACCESS"), "DEVICE_ACCESS", reason);
    // The words stand in the order of the ACCESS_ codes, which start at 1: PRIVATE has index 2 and
    // gives 3.
    if (const auto level = access.Word("level", {"PUBLIC", "PROTECTED", "PRIVATE"}))
        config.AccessLevel = ACCESS_PUBLIC + *level;
    // Only checked for length and characters; the value is not kept in the settings.
    access.Text("password", 31);

    TElementCheck protection(Child(root, "CONFIG_PROTECTION"), "CONFIG_PROTECTION", reason);
    config.Protected = protection.YesNo("protected").value_or(false);
    config.ProtectionPassword = protection.Text("password", 31).value_or("");
}

void CheckNetwork(const xmlNode* root, TDeviceConfig& config, std::string& reason) {
    TElementCheck network(Child(root, "NETWORK"), "NETWORK", reason);
    config.Ssid = network.Text("ssid", 32).value_or("");
    // The word index is used as the mode directly, so the list must keep the order of
    // MODE_INFRASTRUCTURE, MODE_ADHOC and MODE_ANY.
    config.OperationMode =
        network.Word("operation_mode", {"INFRASTRUCTURE", "ADHOC", "ANY"}).value_or(0);
    config.Channel = network.Number("channel", 1, 14).value_or(6);
    config.SearchAllChannels = network.YesNo("search_all_channels").value_or(true);
    config.DeviceName = network.Text("device_name", 31).value_or("");
    config.HostName = network.Text("host_name", 31).value_or("");
    if (!config.HostName.empty() && !IsHostName(config.HostName))
        network.Fail("host_name", "may hold only letters, digits and inner hyphens");
    config.StaticAddress = network.Word("address_type", {"DHCP", "STATIC"}).value_or(0) == 1;
    config.Address = network.Ipv4("device_ip_addr").value_or(0);
    config.Netmask = network.Ipv4("device_netmask").value_or(0);
    config.Gateway = network.Ipv4("device_gateway").value_or(0);
    // Port and MTU are checked for their range, but the settings have no field for them.
    network.Number("port", 1, 65535);
    network.Number("mtu", 68, 1500);
    // The address rules apply to static addressing alone; with DHCP an absent or odd address
    // passes. After an earlier problem the addresses may have read as 0, so they are not judged
    // then.
    if (config.StaticAddress && network.Ok()) {
        if (config.Address == 0 || config.Address == 0xFFFFFFFF)
            network.Fail("device_ip_addr", "must be a host address with a static address");
        else if (config.Netmask == 0 || !IsContiguousNetmask(config.Netmask))
            network.Fail("device_netmask", "must be a network mask with a static address");
    }

    TElementCheck profile(Child(root, "PROFILE_INFO"), "PROFILE_INFO", reason);
    profile.Text("name", 63);
}

// Reads the WPA_WPA2 element. Neither a passphrase nor a key is required, so a document that
// leaves out both is accepted and the previous keys can be carried over by KeepKeyMaterial.
void CheckWpa(const xmlNode* security, TDeviceConfig& config, std::string& reason) {
    TElementCheck wpa(Child(security, "WPA_WPA2"), "WPA_WPA2", reason);
    // An absent or unknown word gives TKIP; the unknown word has also set the reason.
    config.GroupCipher =
        wpa.Word("group_encryption", {"TKIP", "AES"}).value_or(0) == 1 ? CIPHER_AES : CIPHER_TKIP;
    config.PairwiseCipher = wpa.Word("pairwise_encryption", {"TKIP", "AES"}).value_or(0) == 1
                                ? CIPHER_AES
                                : CIPHER_TKIP;
    if (const auto passphrase = wpa.Text("passphrase", 63)) {
        if (!IsValidWpaPassphrase(*passphrase))
            wpa.Fail("passphrase", "must have 8 to 63 printable ASCII characters");
        // Also runs after the failure above, but the settings are then dropped with the document.
        config.Passphrase = *passphrase;
    }
    // 64 hexadecimal digits are the 32 bytes of a WPA pre-shared key.
    config.WpaKey = wpa.HexKey("key", 64).value_or("");
}

void CheckWep(const xmlNode* security, TDeviceConfig& config, std::string& reason) {
    TElementCheck wep(Child(security, "WEP64_WEP128"), "WEP64_WEP128", reason);
    wep.Word("authentication_type", {"OPEN", "SHARED_KEY", "UPPER_LEVEL", "LEAP", "WPA_WPA2_PSK"});
    config.ActiveKey = wep.Number("active_key", 1, 4).value_or(1);
    config.Passphrase = wep.Text("passphrase", 63).value_or("");
    // WEP64 takes 5 key bytes (10 digits) and WEP128 takes 13 (26 digits); the remaining 24 bits
    // of each name are the initialisation vector. Encryption must therefore be set before this
    // function runs, as CheckSecurity does.
    const std::size_t length = config.Encryption == ENCRYPTION_WEP64 ? 10 : 26;
    static const char* const names[] = {"key1", "key2", "key3", "key4"};
    // A key that is absent is stored as an empty text, so positions in WepKeys still match key1 to
    // key4.
    for (std::size_t i = 0; i < config.WepKeys.size(); ++i)
        config.WepKeys[i] = wep.HexKey(names[i], length).value_or("");
}

bool IsWpa(int encryption) {
    return encryption == ENCRYPTION_WPA || encryption == ENCRYPTION_WPA2;
}

// The encryption mode of a NETWORK_SECURITY element; open when it names none.
int EncryptionMode(const xmlNode* security, std::string& reason) {
    TElementCheck check(security, "NETWORK_SECURITY", reason);
    static constexpr int codes[] = {ENCRYPTION_OPEN, ENCRYPTION_WEP64, ENCRYPTION_WEP128,
                                    ENCRYPTION_WPA, ENCRYPTION_WPA2};
    const auto mode = check.Word("encryption_mode", {"OPEN", "WEP64", "WEP128", "WPA", "WPA2"});
    return mode ? codes[*mode] : ENCRYPTION_OPEN;
}

// The mode's element of key material under NETWORK_SECURITY, checked as the
// mode reads it; an open network reads none.
void CheckKeyElement(const xmlNode* security, TDeviceConfig& config, std::string& reason) {
    if (IsWpa(config.Encryption))
        CheckWpa(security, config, reason);
    else if (config.Encryption != ENCRYPTION_OPEN)
        CheckWep(security, config, reason);
}

void CheckSecurity(const xmlNode* root, TDeviceConfig& config, std::string& reason) {
    const xmlNode* node = Child(root, "NETWORK_SECURITY");
    config.Encryption = EncryptionMode(node, reason);
    if (reason.empty() && node)
        CheckKeyElement(node, config, reason);
}

// Must run after CheckNetwork, because the region check compares against the channel read there.
void CheckRest(const xmlNode* root, TDeviceConfig& config, std::string& reason) {
    TElementCheck traffic(Child(root, "TRAFFIC_ENCRYPTION"), "TRAFFIC_ENCRYPTION", reason);
    // The traffic and web server values are checked and then dropped; the settings have no fields
    // for them.
    traffic.Word("type", {"RC4", "NONE"});
    traffic.Text("key", 63);

    TElementCheck region(Child(root, "REGION_SETTINGS"), "REGION_SETTINGS", reason);
    // Same order as the words below, which differs from no code of the enumeration by accident:
    // each entry pairs with the word at its index.
    static constexpr int regions[] = {REGION_JAPAN, REGION_EUROPE, REGION_NORTH_AMERICA,
                                      REGION_WORLD, REGION_CHINA};
    if (const auto word =
            region.Word("regulatory_domain",
                        {"JAPAN_TELEC", "EUROPE_ETSI", "NORTH_AMERICA_FCC", "WORLD", "CHINA_MII"}))
        config.Region = regions[*word];
    // Runs even when the region is absent, with the default REGION_WORLD. Channel 12 passes the
    // range check of NETWORK but is refused here unless the region is Japan or Europe, and channel
    // 14 is refused in all regions.
    if (region.Ok() && !ChannelAllowedInRegion(config.Region, config.Channel))
        region.Fail("regulatory_domain", "does not allow the channel of NETWORK");

    TElementCheck web(Child(root, "WEBSERVER"), "WEBSERVER", reason);
    for (const char* flag :
         {"enabled", "change_log_settings", "user_data_download", "debug_commands"})
        web.YesNo(flag);
}

} // namespace

bool CheckConfigDocument(std::string_view text, TDeviceConfig* config, std::string& reason) {
    // Needed because the section checks take a non-empty reason as a failure; a text left by an
    // earlier call would refuse a good document.
    reason.clear();
    // A document of exactly ParameterAreaSize bytes still fits. The limit also keeps the size
    // within int for the parser call below.
    if (text.size() > ParameterAreaSize) {
        reason = "The document is larger than the parameter area.";
        return false;
    }
    std::unique_ptr<xmlParserCtxt, TContextFree> context(xmlNewParserCtxt());
    if (!context) {
        reason = "The device has no memory left to check the document.";
        return false;
    }
    // No entity substitution, no external DTD and no network access: a
    // document is taken only as the text it is.
    std::unique_ptr<xmlDoc, TDocFree> doc(
        xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()), nullptr,
                          nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        const xmlError* error = xmlCtxtGetLastError(context.get());
        reason = "The document is not well-formed XML";
        // The line is added only when the parser gives one.
        if (error && error->line > 0)
            reason += " (line " + std::to_string(error->line) + ")";
        reason += ".";
        return false;
    }
    if (doc->intSubset || doc->extSubset) {
        reason = "The document must not have a document type declaration.";
        return false;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || std::strcmp(Name(root), "NORVEL") != 0) {
        reason = "The root element must be NORVEL.";
        return false;
    }
    const xmlNode* version = Child(root, "VERSION");
    if (!version || Content(version) != "4.3") {
        reason = "VERSION must be 4.3.";
        return false;
    }
    // The element may be missing; when present, its letter case does not matter.
    if (const xmlNode* family = Child(root, "PRODUCTFAMILY")) {
        const std::string name = ToLowerAscii(Content(family));
        if (name != "corvane" && name != "tessel") {
            reason = "PRODUCTFAMILY must be corvane or tessel.";
            return false;
        }
    }
    // Filled apart from the caller's object, so that config stays untouched when a later section
    // is refused.
    TDeviceConfig result;
    CheckAccess(root, result, reason);
    CheckNetwork(root, result, reason);
    CheckSecurity(root, result, reason);
    CheckRest(root, result, reason);
    if (!reason.empty())
        return false;
    // A null config asks for the check alone.
    if (config)
        *config = std::move(result);
    return true;
}

std::string KeepKeyMaterial(std::string_view written, std::string_view previous) {
    const auto parse = [](std::string_view text) {
        return std::unique_ptr<xmlDoc, TDocFree>(
            xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    };
    const auto security = [](xmlDoc* doc) -> xmlNode* {
        const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
        return root ? const_cast<xmlNode*>(Child(root, "NETWORK_SECURITY")) : nullptr;
    };
    std::string unchanged(written);
    std::unique_ptr<xmlDoc, TDocFree> newDoc = parse(written);
    std::unique_ptr<xmlDoc, TDocFree> oldDoc = parse(previous);
    xmlNode* newSecurity = security(newDoc.get());
    const xmlNode* oldSecurity = security(oldDoc.get());
    if (!newSecurity || !oldSecurity)
        return unchanged;

    // The written document's mode says where its keys are and which it reads.
    TDeviceConfig config;
    std::string reason;
    config.Encryption = EncryptionMode(newSecurity, reason);
    if (!reason.empty() || config.Encryption == ENCRYPTION_OPEN)
        return unchanged;
    const bool wpa = IsWpa(config.Encryption);
    const char* element = wpa ? "WPA_WPA2" : "WEP64_WEP128";
    static constexpr const char* WpaKeys[] = {"passphrase", "key"};
    static constexpr const char* WepKeys[] = {"passphrase", "key1", "key2", "key3", "key4"};
    const std::span<const char* const> names =
        wpa ? std::span<const char* const>(WpaKeys) : std::span<const char* const>(WepKeys);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
    auto* target = const_cast<xmlNode*>(Child(newSecurity, element));
    const xmlNode* source = Child(oldSecurity, element);
    if (!target || !source)
        return unchanged;
    // Empty attributes hold no key, as the check reads them.
    const auto value = [](const xmlNode* node, const char* name) {
        std::optional<std::string> text = Attribute(node, name);
        return text && !text->empty() ? text : std::nullopt;
    };
    for (const char* name : names)
        if (value(target, name))
            return unchanged;

    // A key of the previous mode may not fit this one (WEP128's 26 digits in
    // a WEP64 document): each is carried only when the element, with it,
    // still passes the check of the written document's mode.
    bool carried = false;
    for (const char* name : names) {
        const std::optional<std::string> key = value(source, name);
        if (!key)
            continue;
        const auto* attribute = reinterpret_cast<const xmlChar*>(name);
        const std::optional<std::string> before = Attribute(target, name);
        xmlSetProp(target, attribute, reinterpret_cast<const xmlChar*>(key->c_str()));
        TDeviceConfig check = config;
        reason.clear();
        CheckKeyElement(newSecurity, check, reason);
        if (reason.empty()) {
            carried = true;
        } else if (before) {
            xmlSetProp(target, attribute, reinterpret_cast<const xmlChar*>(before->c_str()));
        } else {
            xmlUnsetProp(target, attribute);
        }
    }
    if (!carried)
        return unchanged;
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(newDoc.get(), &text, &size, "ISO-8859-1");
    std::string result(reinterpret_cast<const char*>(text), text ? static_cast<size_t>(size) : 0);
    xmlFree(text);
    // What the device stores, it must accept again when it restarts: a
    // document that grew past its parameter area keeps none of the keys.
    if (result.empty() || !CheckConfigDocument(result, nullptr, reason))
        return unchanged;
    return result;
}

std::string ParameterPassword(const TDeviceConfig& config) {
    // A password without the protected flag has no effect: the result is empty.
    return config.Protected ? config.ProtectionPassword : std::string();
}

bool ChannelAllowedInRegion(int region, int channel) {
    switch (region) {
    case REGION_JAPAN:
    case REGION_EUROPE:
        return channel >= 1 && channel <= 13;
    case REGION_NORTH_AMERICA:
    case REGION_WORLD:
    case REGION_CHINA:
        return channel >= 1 && channel <= 11;
    // A region code outside the enumeration allows no channel, and RegionTransmitPower then gives
    // 0.
    default:
        return false;
    }
}

// Power 0 means that the channel may not be used there. China on channel 6 gives 7, Europe on
// channel 13 gives 20, and World on channel 12 gives 0.
int RegionTransmitPower(int region, int channel) {
    if (!ChannelAllowedInRegion(region, channel))
        return 0;
    return region == REGION_CHINA ? 7 : 20;
}

} // namespace Devsim
