/*
 * Turns a settings record into a list of named fields and compares two such lists to tell what a
 * write would change. Each field carries one text to show and one to compare, so a secret can be
 * masked and still be seen to differ. Two raw documents go through DocumentChanges, which has
 * DocumentFields build a list from each and ChangedFields compare them; ChangeInPageWords and
 * ChangeLines then word the result for the window. Fields are matched by name, so a name must be
 * spelled the same where it is built, compared and captioned.
 */
#include "settings_fields.h"

#include "config/config_document.h"
#include "config/nvrlibxml.h"
#include "core/debug_trace.h"
#include "core/encryption_modes.h"
#include "device/products.h"
#include "device/velm.h"
#include "settings/document_settings.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace CD = ConfigDocument;

namespace {

QString YesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

TSettingField Plain(const char* name, const QString& value) {
    return {QLatin1String(name), value, false, value};
}

// Only the shown text is masked. Compared keeps the real secret, so output code must print Value
// and never Compared.
TSettingField Secret(const char* name, const QString& value) {
    const QString shown = value.isEmpty()
                              ? QStringLiteral("(none)")
                              : QString::fromLatin1(MaskedSecret.data(), MaskedSecret.size());
    return {QLatin1String(name), shown, true, value};
}

// The keys the settings write: none while the device keeps its own.
TSettingField Keys(const TEditorSettings& s) {
    // The placeholder flag matters only when encryption is on. In open mode the result is an empty
    // secret, shown as "(none)"; otherwise "kept" goes into Compared as the marker that
    // ChangedFields and DocumentChanges look for.
    if (s.KeyPlaceholder || s.EncryptionMode == EncryptionMode::Open) {
        TSettingField field = Secret("wireless_keys", QString());
        if (s.KeyPlaceholder && s.EncryptionMode != EncryptionMode::Open) {
            field.Value = QStringLiteral("(kept by the device)");
            field.Compared = QStringLiteral("kept");
        }
        return field;
    }
    // A pending passphrase wins over the key edits. The prefix keeps it apart from a stored key
    // with the same characters, so replacing one with the other still counts as a change.
    if (!s.PendingPassphrase.isEmpty())
        return Secret("wireless_keys", QStringLiteral("passphrase:") + s.PendingPassphrase);
    QString keys;
    // The WEP keys are joined into one text, so an edit to a key other than the active one counts
    // as a change too.
    if (EncryptionMode::IsWep(s.EncryptionMode)) {
        for (int index = 0; index < CD::WepKeyCount; ++index)
            keys += s.Keys[size_t(index)] + QLatin1Char(' ');
    } else {
        // WPA takes its key from KeyEdit5 (index 4); the remaining mode, WPA2, from KeyEdit6
        // (index 5).
        keys = s.Keys[s.EncryptionMode == EncryptionMode::Wpa ? 4 : 5];
    }
    // Trimming drops the separators left by the WEP loop. Without it, a set of empty WEP keys
    // would be a text of blanks and show as a masked secret instead of "(none)".
    return Secret("wireless_keys", keys.trimmed());
}

// A document's word as the pages show it; other values as they are.
QString PageWord(const QString& field, const QString& value) {
    struct TCaption {
        const char* Field;
        const char* Word;
        const char* Caption;
    };
    // The field name is part of the match, so a free text that happens to equal a document word is
    // left alone: an SSID of "WORLD" stays "WORLD", while the region becomes "World".
    static constexpr TCaption Captions[] = {
        {"operation_mode", "INFRASTRUCTURE", "Infrastructure"},
        {"operation_mode", "ADHOC", "AdHoc"},
        {"region", "WORLD", "World"},
        {"region", "NORTH_AMERICA_FCC", "North America (FCC)"},
        {"region", "EUROPE_ETSI", "Europe (ETSI)"},
        {"region", "JAPAN_TELEC", "Japan (TELEC)"},
        {"region", "CHINA_MII", "China (MII)"},
        {"authentication", "OPEN", "Open system"},
        {"authentication", "SHARED_KEY", "Shared key"},
        {"address_type", "DHCP", "DHCP"},
        {"address_type", "STATIC", "Static IP"},
        {"access_level", "PUBLIC", "Public"},
        {"access_level", "PROTECTED", "Protected"},
        {"access_level", "PRIVATE", "Private"},
    };
    // Encryption captions come from the shared mode table instead of the list above, so a mode
    // added there needs no entry here. A word that the table lacks is returned as it is.
    if (field == QLatin1String("encryption_mode")) {
        for (const EncryptionMode::TMode& mode : EncryptionMode::Modes)
            if (value == QLatin1String(mode.Word.data(), qsizetype(mode.Word.size())))
                return QLatin1String(mode.Caption.data(), qsizetype(mode.Caption.size()));
        return value;
    }
    for (const TCaption& caption : Captions)
        if (field == QLatin1String(caption.Field) && value == QLatin1String(caption.Word))
            return QLatin1String(caption.Caption);
    return value;
}

} // namespace

// The order of the appends is the order of the output and of any change list made from it. Fields
// that do not apply to the product or the encryption mode are left out, not listed as empty.
QList<TSettingField> SettingFields(const TEditorSettings& s, const TSettingsShape& shape) {
    QList<TSettingField> fields;
    if (shape.Wireless) {
        fields << Plain("ssid", s.Ssid)
               << Plain("operation_mode", TrevAviXML::OperationModeText(s.OperationMode))
               << Plain("channel", s.Channel > 0 ? QString::number(s.Channel) : QString())
               << Plain("search_all_channels", YesNo(s.SearchAllChannels))
               << Plain("region", TrevAviXML::RegulatoryDomainText(s.RegionCode))
               << Plain("encryption_mode", TrevAviXML::EncryptionModeText(s.EncryptionMode));
        if (EncryptionMode::IsWep(s.EncryptionMode))
            fields << Plain("authentication", TrevAviXML::AuthenticationTypeText(s.Authentication))
                   << Plain("active_key", QString::number(s.ActiveKey));
        if (EncryptionMode::IsWpa(s.EncryptionMode))
            fields << Plain("group_cipher", TrevAviXML::CipherText(s.GroupCipher))
                   << Plain("pairwise_cipher", TrevAviXML::CipherText(s.PairwiseCipher));
        fields << Keys(s);
    }
    // The address, netmask and gateway are listed under DHCP as well. The device password comes
    // from the shape, because the settings record only says whether there is one.
    fields << Plain("address_type",
                    TrevAviXML::AddressTypeText(s.StaticAddress ? CD::AddressType::Static
                                                                : CD::AddressType::Dhcp))
           << Plain("ip_address", s.IpText) << Plain("netmask", s.NetmaskText)
           << Plain("gateway", s.GatewayText) << Plain("device_name", s.DeviceName)
           << Plain("host_name", s.HostName) << Plain("port", s.PortText) << Plain("mtu", s.MtuText)
           << Plain("access_level", TrevAviXML::AccessLevelText(s.AccessLevel))
           << Secret("connection_password", s.ConnectionPassword)
           << Secret("device_password", s.NoDevicePassword ? QString() : shape.DevicePassword);
    // With traffic encryption off the password counts as empty, so text left over in the settings
    // does not appear as a change.
    if (shape.CanEncryption)
        fields << Plain("can_encryption", YesNo(s.EncryptTraffic))
               << Secret("can_encryption_password",
                         s.EncryptTraffic ? s.CanEncryptionPassword : QString());
    fields << Plain("webserver", YesNo(s.Webserver))
           << Plain("change_log_settings", YesNo(s.LogSettings))
           << Plain("user_data_download", YesNo(s.UserData))
           << Plain("debug_commands", YesNo(s.DebugCmds)) << Plain("profile_name", s.ProfileName);
    return fields;
}

// Walks only `after`, so a field found only in `before` is not reported. Going from WEP to WPA2
// lists the two ciphers as new, with an empty old value, but says nothing of the vanished
// authentication and active key.
QList<TFieldChange> ChangedFields(const QList<TSettingField>& before,
                                  const QList<TSettingField>& after) {
    QList<TFieldChange> changes;
    for (const TSettingField& field : after) {
        const TSettingField* old = nullptr;
        for (const TSettingField& candidate : before)
            if (candidate.Name == field.Name)
                old = &candidate;
        // Keys the device keeps are not changed by a write.
        if (field.Name == QLatin1String("wireless_keys") && field.Compared == QLatin1String("kept"))
            continue;
        if (old && old->Compared == field.Compared)
            continue;
        // For a secret the texts say only "changed"; the two flags tell a first password, a
        // replaced one and a removed one apart.
        if (field.Secret)
            changes.append({field.Name, QStringLiteral("changed"), QStringLiteral("changed"), true,
                            old && !old->Compared.isEmpty(), !field.Compared.isEmpty()});
        else
            changes.append({field.Name, old ? old->Value : QString(), field.Value, false});
    }
    return changes;
}

// Product groups are looked at only under the maker's own EAN prefix. A device with another prefix
// gets the wireless fields and no CAN encryption fields.
TSettingsShape ShapeOf(const TVelm& device, const QString& devicePassword) {
    TSettingsShape shape;
    const bool makers = device.EanHigh == MakerEanHigh;
    shape.Wireless = !(makers && ProductGroup(device.EanLow) == GroupD);
    shape.CanEncryption = makers && ProductGroup(device.EanLow) == GroupB;
    shape.DevicePassword = devicePassword;
    return shape;
}

// Takes the settings by value, since it alters them before listing and the caller's record must
// stay as it was.
QList<TSettingField> DocumentSettingFields(TEditorSettings settings, const TrevAviXML& document,
                                           const TSettingsShape& shape) {
    const int mode = settings.EncryptionMode;
    if (EncryptionMode::IsWpa(mode) || EncryptionMode::IsWep(mode)) {
        const std::optional<QString> passphrase = document.FindSecurityAttribute(
            EncryptionMode::IsWpa(mode) ? CD::Element::WpaWpa2 : CD::Element::Wep64Wep128,
            CD::Attribute::Passphrase);
        // The placeholder has to be cleared along with setting the passphrase: Keys tests it first
        // and would otherwise report the keys as kept.
        if (passphrase && !passphrase->isEmpty()) {
            settings.PendingPassphrase = *passphrase;
            settings.KeyPlaceholder = false;
        }
    }
    return SettingFields(settings, shape);
}

QList<TSettingField> DocumentFields(const QByteArray& text, const TVelm& device) {
    TrevAviXML document;
    if (!text.isEmpty())
        document.LoadFromText(text); // an unreadable text leaves the defaults
    TDocumentDevice owner;
    owner.SerialNumber = std::uint32_t(device.SerialNumber);
    owner.EanLow = device.EanLow;
    owner.EanHigh = device.EanHigh;
    // The password is read from this same text, so comparing two documents also compares the
    // device passwords they set.
    owner.SessionPassword = DocumentDevicePassword(text);
    TEditorSettings settings = SettingsFromDocument(document, owner);
    // Two documents without an address do not differ in it.
    if (document.GetDeviceIpAddr().isEmpty())
        settings.IpText.clear();
    return DocumentSettingFields(settings, document, ShapeOf(device, owner.SessionPassword));
}

// Both texts are read with the same device, so product-dependent fields match on both sides and
// only the documents can make a difference.
QList<TFieldChange> DocumentChanges(const QByteArray& from, const QByteArray& to,
                                    const TVelm& device) {
    const QList<TSettingField> before = DocumentFields(from, device);
    QList<TFieldChange> changes = ChangedFields(before, DocumentFields(to, device));
    // ChangedFields skips kept keys only on the `after` side. When `before` holds the marker, any
    // real key in `to` would differ from "kept" and be reported, so that entry is removed
    // afterwards. An open network in `from` has no marker, so keys added to it are still listed.
    const bool keysUnknown =
        std::any_of(before.begin(), before.end(), [](const TSettingField& field) {
            return field.Name == QLatin1String("wireless_keys") &&
                   field.Compared == QLatin1String("kept");
        });
    if (keysUnknown)
        changes.removeIf([](const TFieldChange& change) {
            return change.Name == QLatin1String("wireless_keys");
        });
    return changes;
}

// The table is built once, on the first call. A name without an entry comes back unchanged, so a
// new field shows its raw name until it gets a caption here.
QString FieldCaption(const QString& name) {
    static const QHash<QString, QString> captions{
        {QStringLiteral("ssid"), QStringLiteral("SSID")},
        {QStringLiteral("operation_mode"), QStringLiteral("Operation mode")},
        {QStringLiteral("channel"), QStringLiteral("Channel")},
        {QStringLiteral("search_all_channels"), QStringLiteral("Search all channels")},
        {QStringLiteral("region"), QStringLiteral("Region")},
        {QStringLiteral("encryption_mode"), QStringLiteral("Encryption")},
        {QStringLiteral("authentication"), QStringLiteral("Authentication")},
        {QStringLiteral("active_key"), QStringLiteral("Active key")},
        {QStringLiteral("group_cipher"), QStringLiteral("Group cipher")},
        {QStringLiteral("pairwise_cipher"), QStringLiteral("Pairwise cipher")},
        {QStringLiteral("wireless_keys"), QStringLiteral("Wireless keys")},
        {QStringLiteral("address_type"), QStringLiteral("Address type")},
        {QStringLiteral("ip_address"), QStringLiteral("IP address")},
        {QStringLiteral("netmask"), QStringLiteral("Netmask")},
        {QStringLiteral("gateway"), QStringLiteral("Gateway")},
        {QStringLiteral("device_name"), QStringLiteral("Device name")},
        {QStringLiteral("host_name"), QStringLiteral("Host name")},
        {QStringLiteral("port"), QStringLiteral("Port")},
        {QStringLiteral("mtu"), QStringLiteral("MTU")},
        {QStringLiteral("access_level"), QStringLiteral("Access level")},
        {QStringLiteral("connection_password"), QStringLiteral("Connection password")},
        {QStringLiteral("device_password"), QStringLiteral("Device password")},
        {QStringLiteral("can_encryption"), QStringLiteral("CAN encryption")},
        {QStringLiteral("can_encryption_password"), QStringLiteral("CAN encryption password")},
        {QStringLiteral("webserver"), QStringLiteral("Webserver")},
        {QStringLiteral("change_log_settings"), QStringLiteral("Changing log settings")},
        {QStringLiteral("user_data_download"), QStringLiteral("User data download")},
        {QStringLiteral("debug_commands"), QStringLiteral("Debug commands")},
        {QStringLiteral("profile_name"), QStringLiteral("Profile name")},
    };
    return captions.value(name, name);
}

// A secret is worded from its two flags alone: a first password reads "(none)" to "new password",
// a removed key "current key" to "(none)". Other values go through PageWord, and an empty one,
// such as a channel that is not chosen, reads "(none)".
TShownChange ChangeInPageWords(const TFieldChange& change) {
    const QString none = QStringLiteral("(none)");
    if (change.Secret) {
        const bool key = change.Name == QLatin1String("wireless_keys");
        return {FieldCaption(change.Name),
                change.FromSet
                    ? (key ? QStringLiteral("current key") : QStringLiteral("current password"))
                    : none,
                change.ToSet ? (key ? QStringLiteral("new key") : QStringLiteral("new password"))
                             : none};
    }
    const auto shown = [&change, &none](const QString& value) {
        return value.isEmpty() ? none : PageWord(change.Name, value);
    };
    return {FieldCaption(change.Name), shown(change.From), shown(change.To)};
}

QStringList ChangeLines(const QList<TFieldChange>& changes) {
    QStringList lines;
    for (const TFieldChange& change : changes) {
        const TShownChange shown = ChangeInPageWords(change);
        // The three texts go into a single arg call, which fills the places in one pass. Chained
        // calls would also replace a "%2" or "%3" that occurs inside a value such as an SSID.
        lines << QStringLiteral("%1: %2 -> %3").arg(shown.Caption, shown.From, shown.To);
    }
    return lines;
}
