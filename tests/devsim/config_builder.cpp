/*
 * Builds a device's parameter document as XML text from the builder's fields. The text is put
 * together from front to back in one pass, with attribute values going through one helper that
 * escapes them. The encryption mode decides which security element is written, if any, and the
 * finished string is converted to Latin-1 bytes.
 */
#include "config_builder.h"

#include <algorithm>
#include <iterator>

namespace {

QString Attribute(const char* name, const QString& value) {
    QString escaped = value;
    // The ampersand has to be replaced first, because the replacements for the quote and the
    // less-than sign contain one themselves and would otherwise be escaped twice.
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('"'), QStringLiteral("&quot;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    // The leading space lets calls be chained. Both values are filled in together, so a percent
    // sign and digit inside a value are not taken for a placeholder.
    return QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), escaped);
}

} // namespace

QByteArray TConfigBuilder::Document() const {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NORVEL>");
    text += QStringLiteral("<VERSION>%1</VERSION>").arg(Version);
    text += QStringLiteral("<PRODUCTFAMILY>%1</PRODUCTFAMILY>").arg(Family);
    text += QStringLiteral("<DEVICE_ACCESS") + Attribute("level", AccessLevel) +
            Attribute("password", AccessPassword) + QStringLiteral("/>");
    text += QStringLiteral("<CONFIG_PROTECTION") +
            Attribute("protected", Protected ? QStringLiteral("YES") : QStringLiteral("NO")) +
            Attribute("password", ProtectionPassword) + QStringLiteral("/>");
    text += QStringLiteral("<NETWORK") + Attribute("ssid", Ssid) +
            Attribute("operation_mode", Mode) + Attribute("channel", Channel) +
            Attribute("search_all_channels", SearchAll) + Attribute("device_name", DeviceName) +
            Attribute("host_name", HostName) + Attribute("address_type", AddressType) +
            Attribute("device_ip_addr", Address) + Attribute("device_netmask", Netmask) +
            Attribute("device_gateway", Gateway);
    // Port and MTU are left out when empty, while the attributes above are written even with an
    // empty value.
    if (!Port.isEmpty())
        text += Attribute("port", Port);
    if (!Mtu.isEmpty())
        text += Attribute("mtu", Mtu);
    text += QStringLiteral("/><PROFILE_INFO name=\"Test\"/>");
    text += QStringLiteral("<NETWORK_SECURITY") + Attribute("encryption_mode", Encryption) +
            QStringLiteral(">");
    // WPA and WPA2 must match exactly, whereas any mode that begins with WEP takes the second
    // branch. Any other mode leaves the security element without a child.
    if (Encryption == QLatin1String("WPA") || Encryption == QLatin1String("WPA2")) {
        text += QStringLiteral("<WPA_WPA2") + Attribute("group_encryption", GroupCipher) +
                Attribute("pairwise_encryption", PairwiseCipher);
        // Here a passphrase and a key may both be written; with WEP a passphrase replaces the
        // keys.
        if (!Passphrase.isEmpty())
            text += Attribute("passphrase", Passphrase);
        if (!WpaKey.isEmpty())
            text += Attribute("key", WpaKey);
        text += QStringLiteral("/>");
    } else if (Encryption.startsWith(QLatin1String("WEP"))) {
        text += QStringLiteral("<WEP64_WEP128") + Attribute("authentication_type", Authentication) +
                Attribute("active_key", ActiveKey);
        // As the program writes them: all four keys or, when each is empty
        // (the device keeps its own), none.
        const bool keys = std::any_of(std::begin(WepKeys), std::end(WepKeys),
                                      [](const QString& key) { return !key.isEmpty(); });
        // If only the second key is set, all four attributes are written, key1, key3 and key4 with
        // empty values.
        if (!Passphrase.isEmpty())
            text += Attribute("passphrase", Passphrase);
        else if (keys)
            for (int i = 0; i < 4; ++i)
                text += Attribute(QStringLiteral("key%1").arg(i + 1).toLatin1().constData(),
                                  WepKeys[i]);
        text += QStringLiteral("/>");
    }
    text += QStringLiteral("</NETWORK_SECURITY><TRAFFIC_ENCRYPTION type=\"NONE\" key=\"\"/>");
    text += QStringLiteral("<REGION_SETTINGS") + Attribute("regulatory_domain", Region) +
            QStringLiteral("/>");
    text += QStringLiteral("<WEBSERVER enabled=\"YES\" change_log_settings=\"NO\" "
                           "user_data_download=\"NO\" debug_commands=\"NO\"/></NORVEL>");
    // The bytes must match the ISO-8859-1 encoding that the first line of the document declares.
    return text.toLatin1();
}
