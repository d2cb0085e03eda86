// Writing the settings, restarting the device and the factory reset.

#include "app/device_messages.h"
#include "app/main_form.h"
#include "core/message_box.h"
#include "core/startup_options.h"
#include "device/channel_facts.h"
#include "device/device_libraries.h"
#include "device/device_snapshot.h"
#include "device/device_text.h"
#include "device/session_wait.h"
#include "device/velm.h"
#include "device/velm_exceptions.h"
#include "device/velm_flash.h"
#include "editor/build_config_document.h"
#include "editor/check_config_result_dialog.h"
#include "editor/editor_pages.h"
#include "platform/clock.h"
#include "status/status_page.h"
#include "widgets/message_box_presenter.h"
#include "widgets/screen_cursor.h"

#include <QLabel>

#include <vector>

namespace {

void ShowPlain(QWidget* parent, const QString& text) {
    MessageBox::Show(MessageBox::Kind::Plain, text, MessageBox::Buttons::Ok, parent);
}

// Puts status panel 1 back and the normal cursor, also when an exception passes.
class TRestorePanel {
public:
    explicit TRestorePanel(TMainForm& form) : FForm(form), FText(form.StatusPanelText(1)) {}
    ~TRestorePanel() {
        FForm.SetStatusPanelText(1, FText);
        RestoreCursor();
    }
    TRestorePanel(const TRestorePanel&) = delete;
    TRestorePanel& operator=(const TRestorePanel&) = delete;

private:
    TMainForm& FForm;
    QString FText;
};

} // namespace

void TMainForm::ApplyBtnClick() {
    TDeviceOperation operation(*this);
    ApplyInProgress = true;
    SuspendTimers();
    SetStatusPanelText(0, QString());
    StatusPage->StaticConnStatus->setText(QStringLiteral("-"));
    if (WriteSettings())
        SettingsChanged = false;
    EstablishConnection();
    ResumeTimers();
    ApplyInProgress = false;
    RefreshStatusPage();
}

void TMainForm::ButtonResetClick() {
    TDeviceOperation operation(*this);
    SuspendTimers();
    FactoryReset();
    ResumeTimers();
}

bool TMainForm::WriteSettings() {
    if (!SessionReady || !Session)
        return false;
    TDeviceOperation operation(*this);
    Session->ClearConfigText();
    const QByteArray text =
        BuildConfigDocument(GatherSettings(EditorPages(), ProfileName), Device, this);
    if (text.isEmpty())
        return false;

    // The device's own judgement before anything is written.
    std::vector<char> reason(4096, '\0');
    if (RemoteLib.nvrConfigVerifyXml(text.constData(), reason.data(),
                                     std::int32_t(reason.size())) != 0) {
        TCheckConfigResultDlg verdict(this);
        // The reason may quote the document: it is text, not markup.
        verdict.SetMessages({QStringLiteral("Error: nvrConfigSet failed:<br>"),
                             FromDeviceText(reason.data(), reason.size()).toHtmlEscaped()});
        ExecDialog(&verdict);
        return false;
    }

    bool result = false;
    {
        TRestorePanel restore(*this);
        ShowHourglass();
        SetStatusPanelText(1, QStringLiteral("Reopening device..."));
        const std::int32_t opened = ReopenChosenDevice(&TVelmFlash::ReopenForWrite);
        if (opened != NVR_OK) {
            if (opened == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            ShowConnectFailure(this, opened);
            return false;
        }
        SetStatusPanelText(1, QStringLiteral("Writing parameters..."));
        Session->WriteConfig(text);
        const std::int32_t written = WaitForStep();
        if (written != NVR_OK) {
            ShowPlain(this,
                      QStringLiteral("Failed to write data to Norvel Remote Interface.\rError "
                                     "code %1\r")
                          .arg(StatusCodeText(written)));
            return false;
        }
        ConnectionTestAllowed = true;
        Session->Password = Device.Password;
        result = RestartDevice();
    }
    // The editor shows what the device now holds.
    FillEditor(false);
    BuildInfoList();
    return result;
}

std::int32_t TMainForm::ReopenChosenDevice(void (TVelmFlash::*reopen)()) {
    // Writing or erasing goes only to the device the user chose, never to
    // another one that the driver has since given its channel number.
    if (!ChannelHoldsDevice(Session->Channel, Device.SerialNumber))
        return NVR_ERR_NOT_FOUND;
    (Session.get()->*reopen)();
    return WaitForStep();
}

bool TMainForm::MayReopenAfterRestart() const {
    return !Device.IsRemote || ApplyInProgress;
}

void TMainForm::CycleStoredDevice(std::int32_t serial) {
    RemoteDeviceInfo* record = FSnapshot.FindRemoteDevice(serial);
    if (record)
        record->SetConnectRequest(0);
    FSnapshot.StoreRemoteDevices();
    // The library needs the time to drop the connection before it is renewed.
    Platform::Clock().Sleep(5000);
    if (record)
        record->SetConnectRequest(1);
    FSnapshot.StoreRemoteDevices();
}

bool TMainForm::RestartDevice() {
    SetStatusPanelText(1, QStringLiteral("Restarting device..."));
    if (Device.IsRemote) {
        Session->Close();
        CycleStoredDevice(Device.SerialNumber);
        if (FOptions.UseChannel != -1)
            return true;
    }
    if (!MayReopenAfterRestart())
        return true;
    Session->Reopen();
    const std::int32_t status = WaitForStep(20000);
    if (status == NVR_OK)
        return true;
    if (status == NVR_ERR_PASSWORD)
        throw TVelmPasswordException();
    ShowPlain(this, QStringLiteral("Failed to restart Norvel Remote Interface.\rError code "
                                   "%1\rMake sure it is connected.")
                        .arg(StatusCodeText(status)));
    if (Device.IsRemote)
        close();
    return false;
}

bool TMainForm::FactoryReset(TResetRequest request) {
    if (!Session)
        return false;
    TDeviceOperation operation(*this);
    const std::optional<MessageBox::Result> defaultButton =
        request == TResetRequest::FromOutside ? std::optional(MessageBox::Result::No)
                                              : std::nullopt;
    if (MessageBox::Show(MessageBox::Kind::Warning,
                         QStringLiteral("This will erase all settings in the device, including the "
                                        "password.\rThe operation can not be undone.\rDo you want "
                                        "to continue?"),
                         MessageBox::Buttons::YesNo, this,
                         defaultButton) != MessageBox::Result::Yes)
        return false;
    MessageBox::Show(MessageBox::Kind::Information,
                     QStringLiteral("The reset operation will commence now. When it is finished, "
                                    "this application will close as you will lose contact with "
                                    "device. "),
                     MessageBox::Buttons::Ok, this);
    setEnabled(false);
    Session->ClearConfigText();
    {
        TRestorePanel restore(*this);
        ShowHourglass();
        SetStatusPanelText(1, QStringLiteral("Reopening device..."));
        const std::int32_t opened = ReopenChosenDevice(&TVelmFlash::OpenForErase);
        if (opened != NVR_OK) {
            if (opened == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            ShowConnectFailure(this, opened);
            setEnabled(true);
            return false;
        }
        SetStatusPanelText(1, QStringLiteral("Erasing configuration..."));
        Session->ClearConfig();
        const std::int32_t erased = WaitForStep();
        if (erased != NVR_OK) {
            ShowPlain(this, QStringLiteral("Failed to erase the parameter area in Norvel Remote "
                                           "Interface.\rError code %1\rMake sure it is connected.")
                                .arg(StatusCodeText(erased)));
            setEnabled(true);
            return false;
        }
        ConnectionTestAllowed = false;
        Session->Password.clear();
        RestartDevice();
    }
    FillEditor(false);
    SettingsChanged = false;
    BuildInfoList();
    close();
    return true;
}
