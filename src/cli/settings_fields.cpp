/*
 * Turns a device's settings into an ordered list of named texts and tells what differs between two
 * such lists. SettingFields builds the entries through Plain, Secret and Keys, which pair a text
 * for display with a text for comparison. ChangedFields then matches entries by name and compares
 * the second text alone, so a new password is noticed although both lists display the same mask.
 * Compared therefore holds secrets in clear, and only Value is fit for output.
 */
#include "settings_fields.h"

#include "config/config_document.h"
#include "config/nvrlibxml.h"
#include "core/debug_trace.h"
#include "core/encryption_modes.h"

namespace CD = ConfigDocument;

namespace {

QString YesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

TSettingField Plain(const char* name, const QString& value) {
    return {QLatin1String(name), value, false, value};
}

// The mask is the same for every non-empty secret, so not even the length shows. The clear value
// travels on in Compared.
TSettingField Secret(const char* name, const QString& value) {
    const QString shown = value.isEmpty()
                              ? QStringLiteral("(none)")
                              : QString::fromLatin1(MaskedSecret.data(), MaskedSecret.size());
    return {QLatin1String(name), shown, true, value};
}

// The keys the settings write: none while the device keeps its own.
TSettingField Keys(const TEditorSettings& s) {
    // Open mode wins over the placeholder: with both set, the field reads "(none)" and compares as
    // empty instead of "kept".
    if (s.KeyPlaceholder || s.EncryptionMode == EncryptionMode::Open) {
        TSettingField field = Secret("wireless_keys", QString());
        if (s.KeyPlaceholder && s.EncryptionMode != EncryptionMode::Open) {
            field.Value = QStringLiteral("(kept by the device)");
            field.Compared = QStringLiteral("kept");
        }
        return field;
    }
    // A pending passphrase takes the place of the keys; its prefix keeps the compared text
    // distinct from hexadecimal digits.
    if (!s.PendingPassphrase.isEmpty())
        return Secret("wireless_keys", QStringLiteral("passphrase:") + s.PendingPassphrase);
    QString keys;
    // Slots 0 to 3 hold the WEP keys, slot 4 the key of Wpa and slot 5 that of the remaining
    // modes.
    if (EncryptionMode::IsWep(s.EncryptionMode)) {
        for (int index = 0; index < CD::WepKeyCount; ++index)
            keys += s.Keys[size_t(index)] + QLatin1Char(' ');
    } else {
        keys = s.Keys[s.EncryptionMode == EncryptionMode::Wpa ? 4 : 5];
    }
    // Four empty WEP keys gather four spaces; trimming leaves an empty text, which Secret shows as
    // "(none)".
    return Secret("wireless_keys", keys.trimmed());
}

} // namespace

QList<TSettingField> SettingFields(const TEditorSettings& s, const TSettingsShape& shape) {
    QList<TSettingField> fields;
    if (shape.Wireless) {
        fields << Plain("ssid", s.Ssid)
               << Plain("operation_mode", TrevAviXML::OperationModeText(s.OperationMode))
               << Plain("channel", s.Channel > 0 ? QString::number(s.Channel) : QString())
               << Plain("search_all_channels", YesNo(s.SearchAllChannels))
               << Plain("region", TrevAviXML::RegulatoryDomainText(s.RegionCode))
               << Plain("encryption_mode", TrevAviXML::EncryptionModeText(s.EncryptionMode));
        // The mode decides which fields exist: a WEP list has active_key but no group_cipher, so
        // two lists need not line up by position.
        if (EncryptionMode::IsWep(s.EncryptionMode))
            fields << Plain("authentication", TrevAviXML::AuthenticationTypeText(s.Authentication))
                   << Plain("active_key", QString::number(s.ActiveKey));
        if (EncryptionMode::IsWpa(s.EncryptionMode))
            fields << Plain("group_cipher", TrevAviXML::CipherText(s.GroupCipher))
                   << Plain("pairwise_cipher", TrevAviXML::CipherText(s.PairwiseCipher));
        fields << Keys(s);
    }
    fields << Plain("address_type",
                    TrevAviXML::AddressTypeText(s.StaticAddress ? CD::AddressType::Static
                                                                : CD::AddressType::Dhcp))
           << Plain("ip_address", s.IpText) << Plain("netmask", s.NetmaskText)
           << Plain("gateway", s.GatewayText) << Plain("device_name", s.DeviceName)
           << Plain("host_name", s.HostName) << Plain("port", s.PortText) << Plain("mtu", s.MtuText)
           << Plain("access_level", TrevAviXML::AccessLevelText(s.AccessLevel))
           << Secret("connection_password", s.ConnectionPassword)
           << Secret("device_password", s.NoDevicePassword ? QString() : shape.DevicePassword);
    // With encryption off, a password still held in the settings counts as empty and shows as
    // "(none)".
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

QList<TFieldChange> ChangedFields(const QList<TSettingField>& before,
                                  const QList<TSettingField>& after) {
    QList<TFieldChange> changes;
    // Fields found only in `before` give no entry: going from WEP to Open drops active_key
    // silently, while encryption_mode reports the switch.
    for (const TSettingField& field : after) {
        const TSettingField* old = nullptr;
        for (const TSettingField& candidate : before)
            if (candidate.Name == field.Name)
                old = &candidate;
        // Keys the device keeps are not changed by a write.
        if (field.Name == QLatin1String("wireless_keys") && field.Compared == QLatin1String("kept"))
            continue;
        // A field without an old entry is reported even when its own value is empty; going from
        // Open to a WPA mode lists pairwise_cipher with an empty From.
        if (old && old->Compared == field.Compared)
            continue;
        if (field.Secret)
            changes.append(
                {field.Name, QStringLiteral("changed"), QStringLiteral("changed"), true});
        else
            changes.append({field.Name, old ? old->Value : QString(), field.Value, false});
    }
    return changes;
}
