/*
 * Fills the information page's list with a device's identity, its settings and its live link
 * state, and later refreshes the live rows in place. BuildInfoList clears the list and adds the
 * rows, choosing them by hardware type and address mode; UpdateInfoList then walks the existing
 * rows and finds its own by the text in the first column. A row name therefore has to be the same
 * in both functions, or the row stops being refreshed. Rows taken from the settings otherwise keep
 * their text until the next build.
 */
#include "info_list.h"

#include "core/encryption_modes.h"
#include "device/products.h"
#include "editor/configure_page.h"
#include "editor/security_page.h"
#include "status/info_page.h"

#include <QTreeWidget>

#include <algorithm>
#include <string_view>

namespace {

namespace CD = ConfigDocument;

QString YesNo(bool value) {
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Netmask and gateway mean nothing without an address.
QString DependentAddress(const QString& ipText, const NetAddress& address) {
    return ipText == QLatin1String("0.0.0.0") ? QStringLiteral("0.0.0.0") : AddressText(address);
}

// The settings' choices in the words of the editor's lists; nothing where
// the list has no item selected.
QString OperationModeText(int mode) {
    // The item positions rely on the order of the configuration page's list: infrastructure first,
    // ad hoc second.
    switch (mode) {
    case CD::OperationMode::Infrastructure:
        return TConfigurePage::OperationModeItems.value(0);
    case CD::OperationMode::Adhoc:
        return TConfigurePage::OperationModeItems.value(1);
    default:
        return QString();
    }
}

QString ChannelText(int channel) {
    return channel > 0 ? QString::number(channel) : QString();
}

// Any code other than AES gives the first item.
QString CipherText(int cipher) {
    return TSecurityPage::CipherItems.value(cipher == CD::Cipher::Aes ? 1 : 0);
}

QString EncryptionText(const TEditorSettings& settings) {
    // A mode that the table does not know has a negative position; raising it to 0 shows the first
    // entry's caption and keeps the index inside the table.
    const int position = std::max(0, EncryptionMode::Position(settings.EncryptionMode));
    const std::string_view caption = EncryptionMode::Modes[position].Caption;
    QString text = QString::fromLatin1(caption.data(), qsizetype(caption.size()));
    // The group cipher comes first, then the pairwise one: TKIP for the group and AES for the
    // pairs add " (G-TKIP | AES)" to the caption.
    if (EncryptionMode::IsWpa(settings.EncryptionMode))
        text += QStringLiteral(" (G-") + CipherText(settings.GroupCipher) + QStringLiteral(" | ") +
                CipherText(settings.PairwiseCipher) + QLatin1Char(')');
    return text;
}

} // namespace

// Device, AddressInfo and LiveInfo in the source must all be set, since each is read without a
// check. The rows appear in the order of the add calls.
void BuildInfoList(TInfoPage* page, const TInfoSource& source) {
    page->ListViewConfigInfo->clear();
    const TVelm& device = *source.Device;
    const TEditorSettings& settings = source.Settings;
    const bool network = device.HWType == HwTypeNetwork;
    const auto add = [page](const char* setting, const QString& value, const char* type) {
        page->AddInfoRow(QString::fromLatin1(setting), value, QString::fromLatin1(type));
    };

    if (source.Debug) {
        add("Device HWtype", QString::number(device.HWType), "Debug");
        add("Profile name", source.ProfileName, "Debug");
    }
    add("Device EAN", EanText(device.EanHigh, device.EanLow), "Device");
    add("BUSLIB Channel", QString::number(source.Channel), "Device");
    // The cast prints the number as unsigned, so a serial with its top bit set does not appear as
    // negative.
    add("Device Serial number", QString::number(std::uint32_t(device.SerialNumber)), "Device");
    add("Firmware Version",
        QStringLiteral("%1.%2.%3")
            .arg(device.FirmwareRevision[3])
            .arg(device.FirmwareRevision[2])
            .arg(device.FirmwareRevision[0]),
        "Version");
    add("Device Name", settings.DeviceName, "Network");
    add("Hostname", settings.HostName, "Network");
    // Network hardware gets the round trip time in place of the radio rows, and further down it
    // has no encryption row either.
    if (network) {
        add("RoundtripTime", source.RoundtripTime, "Configuration");
    } else {
        add("Config Version", QStringLiteral("2"), "Configuration");
        add("SSID", settings.Ssid, "Configuration");
        add("Operational Mode", OperationModeText(settings.OperationMode), "Configuration");
        add("Using Channel", ChannelText(settings.Channel), "Configuration");
        // The two hidden lists show nothing: these rows start empty, and the
        // live ticks put the transmit power into the first.
        add("Max Power", QString(), "Configuration");
        add("Link Adaption", QString(), "Configuration");
    }
    add("MTU", settings.MtuText, "TCP/IP");
    add("Port", settings.PortText, "TCP/IP");
    // The encryption list always has a mode selected once the window made
    // its items.
    if (!network)
        add("Encryption", EncryptionText(settings), "Security");
    add("Network Setting",
        settings.StaticAddress ? QStringLiteral("Static IP") : QStringLiteral("DHCP"), "Network");
    // These are the configured addresses and appear only for a static setup. The "Device" rows at
    // the end show what the link reports and are present in both cases.
    if (settings.StaticAddress) {
        add("Network IP", settings.IpText, "Network");
        add("Netmask", settings.NetmaskText, "Network");
        add("Gateway", settings.GatewayText, "Network");
    }
    add("Parameter Password", YesNo(!settings.NoDevicePassword), "Accessibility");
    // Both answers follow from the access level, not from the password text: public (1) gives No
    // and Yes, protected (2) Yes and Yes, private (3) Yes and No.
    add("Connection Password", YesNo(settings.AccessLevel != 1), "Accessibility");
    add("Device Visible", YesNo(settings.AccessLevel != 3), "Accessibility");
    add("Mac Address", AddressText(source.AddressInfo->MacAddress), "Device");
    const LiveLinkInfo& live = *source.LiveInfo;
    const QString ip = AddressText(live.Address);
    add("Device Uses DHCP", YesNo(live.UsesDhcp != 0), "Device");
    add("Device IP Address", ip, "Device");
    add("Device Netmask", DependentAddress(ip, live.Netmask), "Device");
    add("Device Gateway", DependentAddress(ip, live.Gateway), "Device");
}

// Needs no check of the hardware type: a row that was not built is simply not met, and a row with
// any other name is skipped. Only the value column is written, so the order and the types stay as
// built.
void UpdateInfoList(TInfoPage* page, const TInfoSource& source) {
    const LiveLinkInfo& live = *source.LiveInfo;
    const QString ip = AddressText(live.Address);
    QTreeWidget* list = page->ListViewConfigInfo;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list->topLevelItem(row);
        const QString setting = item->text(0);
        QString value;
        bool always = false;
        if (setting == QLatin1String("Device Uses DHCP"))
            value = YesNo(live.UsesDhcp != 0);
        else if (setting == QLatin1String("Device IP Address"))
            value = ip;
        else if (setting == QLatin1String("RoundtripTime"))
            value = source.RoundtripTime;
        else if (setting == QLatin1String("Device Gateway"))
            value = DependentAddress(ip, live.Gateway);
        else if (setting == QLatin1String("Device Netmask"))
            value = DependentAddress(ip, live.Netmask);
        else if (setting == QLatin1String("Max Power")) {
            // The row starts empty and gets its first value here.
            value = QString::number(live.TxPower);
            always = true;
        } else if (setting == QLatin1String("Using Channel")) {
            // Replaces the configured channel that the build put here with the one the radio
            // reports.
            value = QString::number(live.RadioChannel);
            always = true;
        } else
            continue;
        // Transmit power and channel are written on every call; the other rows only when their
        // text differs.
        if (always || item->text(1) != value)
            item->setText(1, value);
    }
}
