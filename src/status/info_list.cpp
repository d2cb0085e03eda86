/*
 * Fills the status page's list with a device's data and keeps its live rows current. BuildInfoList
 * clears the list and writes every row from the device record, the editor pages' widgets and the
 * live link data; UpdateInfoList then rewrites only the changing values in place. The two are tied
 * together by the row labels alone, so a label changed in one must be changed in the other. Both
 * read through the pointers in the source unchecked, so those they use must be set.
 */
#include "info_list.h"

#include "core/encryption_modes.h"
#include "device/products.h"
#include "editor/accessibility_page.h"
#include "editor/configure_page.h"
#include "editor/network_page.h"
#include "editor/security_page.h"
#include "status/info_page.h"
#include "widgets/ip_edit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// Shown to the user as they are, hence the capitals.
QString YesNo(bool value) {
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Netmask and gateway mean nothing without an address.
QString DependentAddress(const QString& ipText, const NetAddress& address) {
    return ipText == QLatin1String("0.0.0.0") ? QStringLiteral("0.0.0.0") : AddressText(address);
}

// For the WPA modes the group cipher, marked "G-", and the pairwise cipher follow the mode. A mode
// shown as "WPA2" with TKIP and AES gives "WPA2 (G-TKIP | AES)".
QString EncryptionText(const TSecurityPage* security) {
    QString text = security->EncrypComboBox->currentText();
    if (EncryptionMode::IsWpa(security->SelectedEncryptionCode()))
        text += QStringLiteral(" (G-") + security->ComboBoxGroupEnc->currentText() +
                QStringLiteral(" | ") + security->ComboBoxPairwiseEnc->currentText() +
                QLatin1Char(')');
    return text;
}

} // namespace

// Rows appear in the order of the add calls. The editor pages must be filled beforehand, because
// many values are read from their widgets.
void BuildInfoList(TInfoPage* page, const TInfoSource& source) {
    page->ListViewConfigInfo->clear();
    const TVelm& device = *source.Device;
    const TEditorPages& pages = source.Pages;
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
    // The cast keeps a serial number with its top bit set from showing as negative: -1 would read
    // 4294967295.
    add("Device Serial number", QString::number(std::uint32_t(device.SerialNumber)), "Device");
    // The version takes elements 3, 2 and 0, in that order; element 1 is not shown.
    add("Firmware Version",
        QStringLiteral("%1.%2.%3")
            .arg(device.FirmwareRevision[3])
            .arg(device.FirmwareRevision[2])
            .arg(device.FirmwareRevision[0]),
        "Version");
    add("Device Name", pages.Network->EditDeviceName->text(), "Network");
    add("Hostname", pages.Network->EditHostName->text(), "Network");
    // A network device gets the round-trip time in place of the radio rows. UpdateInfoList needs
    // no such test, as it acts only on rows it finds.
    if (network) {
        add("RoundtripTime", source.RoundtripTime, "Configuration");
    } else {
        add("Config Version", QStringLiteral("2"), "Configuration");
        add("SSID", pages.Configure->SSIDEdit->text(), "Configuration");
        add("Operational Mode", pages.Configure->OpModeComboBox->currentText(), "Configuration");
        // Starts as the choice in the editor; the first update replaces it with the channel the
        // radio reports.
        add("Using Channel", pages.Configure->ChannelComboBox->currentText(), "Configuration");
        // The two hidden lists show nothing: these rows start empty, and the
        // live ticks put the transmit power into the first.
        add("Max Power", QString(), "Configuration");
        add("Link Adaption", QString(), "Configuration");
    }
    add("MTU", pages.Network->MTUEdit->text(), "TCP/IP");
    add("Port", pages.Network->IpPortNumber->text(), "TCP/IP");
    // The index is -1 while nothing is selected, and the row is then left out.
    if (!network && pages.Security->EncrypComboBox->currentIndex() >= 0)
        add("Encryption", EncryptionText(pages.Security), "Security");
    const bool dhcp = pages.Network->RBDHCP->isChecked();
    add("Network Setting", dhcp ? QStringLiteral("DHCP") : QStringLiteral("Static IP"), "Network");
    // These are the addresses typed in the editor. Those the device really uses come in the
    // "Device" rows at the end, with DHCP too.
    if (!dhcp) {
        add("Network IP", pages.Network->IPEdit->Text(), "Network");
        add("Netmask", pages.Network->NetMaskEdit->Text(), "Network");
        add("Gateway", pages.Network->GatewayEdit->Text(), "Network");
    }
    add("Parameter Password", YesNo(pages.Accessibility->RadioButtonProtectPwd->isChecked()),
        "Accessibility");
    // Both rows are derived by negation from one choice: public gives No here and Yes for visible,
    // private gives Yes here and No for visible.
    add("Connection Password", YesNo(!pages.Accessibility->RBPublic->isChecked()), "Accessibility");
    add("Device Visible", YesNo(!pages.Accessibility->RBPrivate->isChecked()), "Accessibility");
    add("Mac Address", AddressText(source.AddressInfo->MacAddress), "Device");
    const LiveLinkInfo& live = *source.LiveInfo;
    const QString ip = AddressText(live.Address);
    add("Device Uses DHCP", YesNo(live.UsesDhcp != 0), "Device");
    add("Device IP Address", ip, "Device");
    add("Device Netmask", DependentAddress(ip, live.Netmask), "Device");
    add("Device Gateway", DependentAddress(ip, live.Gateway), "Device");
}

// Rows are found by the label in column 0 and changed in column 1, so the selection and scroll
// position survive, unlike with a rebuild.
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
            // The two radio rows are written on every update, without the comparison below.
            value = QString::number(live.TxPower);
            always = true;
        } else if (setting == QLatin1String("Using Channel")) {
            value = QString::number(live.RadioChannel);
            always = true;
        } else
            continue;
        // Other rows are written only when their text differs, so an unchanged value leaves the
        // item alone.
        if (always || item->text(1) != value)
            item->setText(1, value);
    }
}
