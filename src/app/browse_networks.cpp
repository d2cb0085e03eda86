// Taking a scanned wireless network over into the editor.

#include "app/main_form.h"
#include "core/message_box.h"
#include "device/session_wait.h"
#include "device/velm_flash.h"
#include "device/wireless_network.h"
#include "editor/configure_page.h"
#include "editor/network_adoption.h"
#include "editor/security_page.h"
#include "netbrowse/network_list_dialog.h"
#include "widgets/message_box_presenter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

// The leading :: reaches the free function, which this member of the same name would otherwise
// hide.
void TMainForm::AdoptNetwork(const TWirelessNetwork& network) {
    ::AdoptNetwork(EditorPages(), network, this);
    ConfigChange(this);
}

void TMainForm::ButtonBrowseNetworksClick() {
    if (OperationRunning())
        return;
    if (FService.Device().DriverName.left(6) == QLatin1String("ncanyr")) {
        MessageBox::Show(
            MessageBox::Kind::Error,
            QStringLiteral("You can not scan networks when connected to a device remotely."),
            MessageBox::Buttons::Ok, this);
        return;
    }
    TVelmFlash* session = FService.Session();
    if (!session)
        return; // no device to scan with
    TDeviceOperation operation(*this);
    FService.SuspendConnectionTest();
    {
        TFormNetworkList browser(this);
        browser.SetDebugDisplay(FOptions.TraceEnabled);
        SuspendTimers();
        browser.SetSession(session);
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
    FService.EstablishConnection();
}
