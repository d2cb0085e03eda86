/*
 * Reads a configuration document into the editor's settings, and prepares a document from a file
 * for use on a device. SettingsFromDocument takes the fields from a TrevAviXML reader and puts a
 * default in place of values that are absent or out of range. SettingsToApply starts from that
 * result for the file, then settles secrets, password protection and identity again, falling back
 * to the device's own settings or session. The key slots and KeyPlaceholder filled here decide
 * what WriteKeyMaterial in config_writer.cpp writes. The last two functions answer whether a
 * document protects the device and with which password.
 */
#include "document_settings.h"

#include "config/config_document.h"
#include "config/nvrlibxml.h"
#include "core/encryption_modes.h"
#include "device/products.h"

#include <QRandomGenerator>
#include <QStringList>

#include <optional>

namespace CD = ConfigDocument;

namespace {

// What the editor shows in place of a key that the device keeps.
const QString KeyPlaceholderText = QStringLiteral("[click to change]");

// A dotted IPv4 address's value; 0 for a text that is none.
std::uint32_t AddressValue(const QString& text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    std::uint32_t value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok);
        if (!ok || byte > 255)
            return 0;
        value = value << 8 | byte;
    }
    return value;
}

QString AddressText(std::uint32_t value) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(value >> 24)
        .arg(value >> 16 & 0xFF)
        .arg(value >> 8 & 0xFF)
        .arg(value & 0xFF);
}

// A secret as a file holds it; the editor's placeholder stands for none.
std::optional<QString> Secret(std::optional<QString> value) {
    // An empty secret passes through as a present value, so callers that need a usable key test
    // for emptiness themselves.
    if (value && *value == KeyPlaceholderText)
        return std::nullopt;
    return value;
}

// Needs EncryptionMode to be set already, as it selects the slots: 0 to 3 for WEP, 4 for Wpa, 5
// for the other modes. WriteKeyMaterial reads the same slots.
void FillKeys(TEditorSettings& s, const TrevAviXML& reader) {
    s.Keys = {};
    s.KeyPlaceholder = false;
    // A key that the document does not reveal is kept by the device.
    const auto shown = [&s](const QString& key) {
        // One empty key is enough to set the flag for the whole set, and the writer then leaves
        // out the keys that were shown as well.
        if (key.isEmpty())
            s.KeyPlaceholder = true;
        return key;
    };
    switch (s.EncryptionMode) {
    case EncryptionMode::Wep64:
        for (int index = 0; index < CD::WepKeyCount; ++index)
            s.Keys[size_t(index)] = shown(reader.GetWepKey(index));
        break;
    case EncryptionMode::Wep128: {
        // A single key, read at index 4, fills all four WEP slots.
        const QString key = shown(reader.GetWepKey(4));
        for (int index = 0; index < CD::WepKeyCount; ++index)
            s.Keys[size_t(index)] = key;
        break;
    }
    default:
        s.Keys[s.EncryptionMode == EncryptionMode::Wpa ? 4 : 5] =
            shown(reader.GetWpaKey(reader.GetSsid()));
        break;
    }
}

} // namespace

TEditorSettings SettingsFromDocument(const TrevAviXML& r, const TDocumentDevice& device) {
    TEditorSettings s;
    // The Ethernet family has no SSID to edit.
    s.SsidEnabled = !(device.EanHigh == MakerEanHigh && ProductGroup(device.EanLow) == GroupD);
    s.Ssid = r.GetSsid();
    const int mode = r.GetEncryptionMode();
    // A mode without a position in the editor's list falls back to Open.
    s.EncryptionMode = EncryptionMode::Position(mode) >= 0 ? mode : EncryptionMode::Open;
    s.GroupCipher = r.GetGroupEncryption() == CD::Cipher::Aes ? CD::Cipher::Aes : CD::Cipher::Tkip;
    s.PairwiseCipher =
        r.GetPairwiseEncryption() == CD::Cipher::Aes ? CD::Cipher::Aes : CD::Cipher::Tkip;

    const QString traffic = r.GetTrafficEncryptionType();
    // Any type other than the "none" word counts as encrypted; an empty one does not.
    s.EncryptTraffic = traffic != QLatin1String(CD::TrafficNone) && !traffic.isEmpty();
    s.CanEncryptionPassword = s.EncryptTraffic ? r.GetTrafficEncryptionKey() : QString();

    s.OperationMode = r.GetOperationMode() == CD::OperationMode::Adhoc
                          ? CD::OperationMode::Adhoc
                          : CD::OperationMode::Infrastructure;
    const int level = r.GetAccessLevel();
    s.AccessLevel = level >= CD::AccessLevel::Public && level <= CD::AccessLevel::Private
                        ? level
                        : CD::AccessLevel::Public;
    s.ConnectionPassword = r.GetAccessPassword();
    const int region = r.GetRegulatoryDomain();
    s.RegionCode = region >= CD::Region::JapanTelec && region <= CD::Region::ChinaMii
                       ? region
                       : CD::Region::World;
    const int channel = r.GetChannel();
    // Only a negative channel is replaced. Zero is kept and means no channel selected, which the
    // writer puts out as an empty word.
    s.Channel = channel < 0 ? CD::Default::Channel : channel;
    s.SearchAllChannels = r.GetSearchAllChannels();
    const int key = r.GetActiveKey();
    s.ActiveKey = key >= 1 && key <= 4 ? key : CD::Default::ActiveKey;
    // Without a loaded document, Keys and KeyPlaceholder keep their initial values.
    if (r.Loaded())
        FillKeys(s, r);
    s.Authentication = r.GetAuthenticationType() == CD::Authentication::SharedKey
                           ? CD::Authentication::SharedKey
                           : CD::Authentication::Open;

    s.StaticAddress = r.GetAddressType() == CD::AddressType::Static;
    if (!r.GetDeviceIpAddr().isEmpty()) {
        s.IpText = r.GetDeviceIpAddr();
        s.IpValue = AddressValue(s.IpText);
    } else {
        // A link-local address nobody else is likely to have.
        QRandomGenerator* random = QRandomGenerator::global();
        s.IpValue =
            (169u << 24) | (254u << 16) | random->bounded(255u) << 8 | random->bounded(255u);
        s.IpText = AddressText(s.IpValue);
    }
    s.NetmaskText = r.GetDeviceNetmask().isEmpty() ? QString::fromLatin1(CD::Default::DeviceNetmask)
                                                   : r.GetDeviceNetmask();
    s.NetmaskValue = AddressValue(s.NetmaskText);
    s.GatewayText = r.GetDeviceGateway().isEmpty() ? QString::fromLatin1(CD::Default::DeviceGateway)
                                                   : r.GetDeviceGateway();
    s.GatewayValue = AddressValue(s.GatewayText);
    s.PortText = r.GetPort().isEmpty() ? QString::fromLatin1(CD::Default::Port) : r.GetPort();
    s.MtuText = r.GetMtu().isEmpty() ? QString::fromLatin1(CD::Default::Mtu) : r.GetMtu();

    s.Webserver = r.GetWebserverEnabled();
    s.LogSettings = r.GetChangeLogSettings();
    s.UserData = r.GetUserDataDownload();
    s.DebugCmds = r.GetDebugCommands();
    // The document has no place for the two script switches, so they start switched off.
    s.ScriptUpload = false;
    s.ScriptControl = false;

    s.DeviceName = r.GetDeviceName().isEmpty()
                       ? QStringLiteral("Norvel Remote #%1").arg(device.SerialNumber)
                       : r.GetDeviceName();
    // The session's host name wins over the document's. With neither, one is made from the low 20
    // bits of EanLow as five hex digits and the serial number padded to six digits: 0x12345678 and
    // 42 give "nv-45678-000042".
    if (!device.SessionHostName.isEmpty())
        s.HostName = device.SessionHostName;
    else if (!r.GetHostName().isEmpty())
        s.HostName = r.GetHostName();
    else
        s.HostName =
            QString::asprintf("nv-%.5X-%.6u", device.EanLow & 0xFFFFFu, device.SerialNumber);
    s.ProfileName = r.GetProfileName();
    // Follows the running session, not the document's own protection attribute; SettingsToApply
    // decides this again for a file.
    s.NoDevicePassword = device.SessionPassword.isEmpty();
    return s;
}

TApplySettings SettingsToApply(const TrevAviXML& file, const TrevAviXML& deviceDocument,
                               const TDocumentDevice& device, bool withIdentity) {
    return SettingsToApply(file, SettingsFromDocument(deviceDocument, device), device,
                           withIdentity);
}

TApplySettings SettingsToApply(const TrevAviXML& file, const TEditorSettings& own,
                               const TDocumentDevice& device, bool withIdentity) {
    TApplySettings apply;
    TEditorSettings& s = apply.Settings;
    // The host name the device reported is its own, not the file's: with the
    // identity the file's host name is written.
    TDocumentDevice fileDevice = device;
    fileDevice.SessionHostName.clear();
    s = SettingsFromDocument(file, fileDevice);

    // The keys: a passphrase, explicit keys, or the device's own.
    s.Keys = {};
    s.PendingPassphrase.clear();
    // Starts as "the device keeps its keys" and is cleared only by a non-empty passphrase or key
    // from the file. If it stays set, the writer puts out no key material.
    s.KeyPlaceholder = true;
    const int mode = s.EncryptionMode;
    if (EncryptionMode::IsWpa(mode) || EncryptionMode::IsWep(mode)) {
        const char* element =
            EncryptionMode::IsWpa(mode) ? CD::Element::WpaWpa2 : CD::Element::Wep64Wep128;
        const std::optional<QString> passphrase =
            Secret(file.FindSecurityAttribute(element, CD::Attribute::Passphrase));
        // A passphrase takes precedence, and explicit keys beside it are not looked at.
        if (passphrase && !passphrase->isEmpty()) {
            s.PendingPassphrase = *passphrase;
            s.KeyPlaceholder = false;
        } else if (EncryptionMode::IsWpa(mode)) {
            const std::optional<QString> key =
                Secret(file.FindSecurityAttribute(element, CD::Attribute::Key));
            if (key && !key->isEmpty()) {
                s.Keys[mode == EncryptionMode::Wpa ? 4 : 5] = *key;
                s.KeyPlaceholder = false;
            }
        } else {
            static constexpr const char* Names[] = {CD::Attribute::Key1, CD::Attribute::Key2,
                                                    CD::Attribute::Key3, CD::Attribute::Key4};
            for (int index = 0; index < CD::WepKeyCount; ++index) {
                const std::optional<QString> key =
                    Secret(file.FindSecurityAttribute(element, Names[index]));
                if (key && !key->isEmpty()) {
                    s.Keys[size_t(index)] = *key;
                    // One usable key is enough. With only Key2 in the file, slot 1 is filled and
                    // the writer puts out all four attributes, three of them empty.
                    s.KeyPlaceholder = false;
                }
            }
        }
    }

    const std::optional<QString> connection =
        Secret(file.FindAttribute(CD::Element::DeviceAccess, CD::Attribute::Password));
    // An attribute that is present but empty replaces the device's own password with an empty one;
    // only an absent attribute or the placeholder keeps it. The traffic key below follows the same
    // rule.
    s.ConnectionPassword = connection ? *connection : own.ConnectionPassword;
    if (s.EncryptTraffic) {
        const std::optional<QString> key =
            Secret(file.FindAttribute(CD::Element::TrafficEncryption, CD::Attribute::Key));
        s.CanEncryptionPassword = key ? *key : own.CanEncryptionPassword;
    }

    const std::optional<QString> protection =
        file.FindAttribute(CD::Element::ConfigProtection, CD::Attribute::Protected);
    // Only "no", in any letter case, turns protection off here; any other value present counts as
    // protected. DevicePassword is then left at its initial value.
    if (protection && protection->compare(QLatin1String(CD::No), Qt::CaseInsensitive) == 0) {
        s.NoDevicePassword = true;
    } else if (protection) {
        s.NoDevicePassword = false;
        const std::optional<QString> password =
            Secret(file.FindAttribute(CD::Element::ConfigProtection, CD::Attribute::Password));
        // A protected file that does not reveal its password keeps the one the session uses.
        apply.DevicePassword = password ? *password : device.SessionPassword;
    } else {
        // A file that says nothing about protection leaves the device as the session found it.
        s.NoDevicePassword = device.SessionPassword.isEmpty();
        apply.DevicePassword = device.SessionPassword;
    }

    // Names and addresses stay the device's own, so one file can serve several devices without
    // giving them the same address. Each address text is copied together with its value, as the
    // two must match. SSID, port and MTU still come from the file.
    if (!withIdentity) {
        s.DeviceName = own.DeviceName;
        s.HostName = own.HostName;
        s.StaticAddress = own.StaticAddress;
        s.IpText = own.IpText;
        s.IpValue = own.IpValue;
        s.NetmaskText = own.NetmaskText;
        s.NetmaskValue = own.NetmaskValue;
        s.GatewayText = own.GatewayText;
        s.GatewayValue = own.GatewayValue;
    }
    return apply;
}

// Stricter than the test in SettingsToApply: only "yes", in any letter case, counts, and an absent
// attribute means unprotected.
bool DocumentProtects(const TrevAviXML& document) {
    return document.FindAttribute(CD::Element::ConfigProtection, CD::Attribute::Protected)
               .value_or(QString())
               .compare(QLatin1String(CD::Yes), Qt::CaseInsensitive) == 0;
}

// An empty answer covers an empty text, a failed load, an unprotected document and a protected one
// without a password; the caller cannot tell them apart.
QString DocumentDevicePassword(const QByteArray& text) {
    TrevAviXML reader;
    if (text.isEmpty() || reader.LoadFromText(text) != 0)
        return QString();
    return DocumentProtects(reader)
               ? reader.FindAttribute(CD::Element::ConfigProtection, CD::Attribute::Password)
                     .value_or(QString())
               : QString();
}
