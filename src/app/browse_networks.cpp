// Taking a scanned wireless network over into the editor.

#include "app/main_form.h"
#include "core/message_box.h"
#include "device/session_wait.h"
#include "device/velm_flash.h"
#include "device/wireless_network.h"
#include "editor/configure_page.h"
#include "editor/security_page.h"
#include "netbrowse/network_list_dialog.h"
#include "widgets/message_box_presenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

void TMainForm::AdoptNetwork(const TWirelessNetwork& network) {
    ConfigurePage->SSIDEdit->setText(network.SSID);
    const int channel = ConfigurePage->ChannelComboBox->findText(QString::number(network.Channel));
    if (channel >= 0)
        ConfigurePage->ChannelComboBox->setCurrentIndex(channel);
    ConfigurePage->CheckBoxSearchAllChannels->setChecked(true);
    ConfigurePage->OpModeComboBox->setCurrentIndex(network.OperationalModeIndex());

    int encryption = network.EncryptionModeIndex();
    if (encryption == -1) {
        MessageBox::Show(MessageBox::Kind::Error,
                         QStringLiteral("Unsupported security settings. (") +
                             network.SecurityText() + QStringLiteral(") "),
                         MessageBox::Buttons::Ok, this);
        encryption = 0;
    }
    SecurityPage->EncrypComboBox->setCurrentIndex(encryption);
    SecurityPage->EncrypComboBoxChange();

    if (network.HasRsn() || network.HasWpa()) {
        if (network.UsesCcmp(CipherGroup))
            SecurityPage->ComboBoxGroupEnc->setCurrentIndex(1);
        else if (network.UsesTkip(CipherGroup))
            SecurityPage->ComboBoxGroupEnc->setCurrentIndex(0);
        if (network.UsesCcmp(CipherPairwise))
            SecurityPage->ComboBoxPairwiseEnc->setCurrentIndex(1);
        else if (network.UsesTkip(CipherPairwise))
            SecurityPage->ComboBoxPairwiseEnc->setCurrentIndex(0);
    }
    ConfigChange(this);
}

void TMainForm::ButtonBrowseNetworksClick() {
    if (ApplyInProgress)
        return;
    if (Device.DriverName.left(6) == QLatin1String("ncanyr")) {
        MessageBox::Show(
            MessageBox::Kind::Error,
            QStringLiteral("You can not scan networks when connected to a device remotely."),
            MessageBox::Buttons::Ok, this);
        return;
    }
    if (!Session)
        return; // no device to scan with
    TDeviceOperation operation(*this);
    if (ConnectionTestAllowed) {
        Session->ConnectionTestOff();
        WaitForSessionIdle();
    }
    {
        TFormNetworkList browser(this);
        browser.DebugDisplay = FOptions.TraceEnabled;
        SuspendTimers();
        browser.SetSession(Session.get());
        browser.SetRegionCode(ConfigurePage->SelectedRegionCode());
        if (ExecDialog(&browser) == QDialog::Accepted) {
            TWirelessNetwork network;
            if (browser.GetSelectedNetwork(network))
                AdoptNetwork(network);
            else
                MessageBox::Show(MessageBox::Kind::Error,
                                 QStringLiteral("Failed getting network information."),
                                 MessageBox::Buttons::Ok, this);
        }
    }
    ResumeTimers();
    if (ConnectionTestAllowed) {
        Session->ConnectionTestOn();
        WaitForSessionIdle();
    }
}
