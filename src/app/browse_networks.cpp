// Taking a scanned wireless network over into the editor.

#include "app/main_form.h"
#include "app/message_box.h"
#include "editor/configure_page.h"
#include "editor/security_page.h"
#include "netbrowse/wireless_network.h"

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
