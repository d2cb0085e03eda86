// Writing the settings, restarting the device and the factory reset.

#include "app/device_messages.h"
#include "app/main_form.h"
#include "app/message_box.h"
#include "app/startup_options.h"
#include "device/velm_exceptions.h"
#include "device/velm_flash.h"
#include "platform/clock.h"
#include "select/device_snapshot.h"
#include "widgets/screen_cursor.h"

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

bool TMainForm::WriteSettings() {
    if (!SessionReady)
        return false;
    // Building and checking the document from the editor comes with the
    // editor; until then there is nothing to write.
    return false;
}

bool TMainForm::MayReopenAfterRestart() const {
    return !Device.IsRemote || ApplyInProgress;
}

void TMainForm::CycleStoredDevice(std::int32_t serial) {
    RemoteDeviceInfo* record = FindRemoteDevice(serial);
    if (record)
        record->SetConnectRequest(0);
    StoreRemoteDevices();
    // The library needs the time to drop the connection before it is renewed.
    Platform::Clock().Sleep(5000);
    if (record)
        record->SetConnectRequest(1);
    StoreRemoteDevices();
}

bool TMainForm::RestartDevice() {
    SetStatusPanelText(1, QStringLiteral("Restarting device..."));
    if (Device.IsRemote) {
        Session->Close();
        CycleStoredDevice(Device.SerialNumber);
        if (StartupOptions().UseChannel != -1)
            return true;
    }
    if (!MayReopenAfterRestart())
        return true;
    Session->Reopen();
    WaitForSessionIdle(20000);
    if (!Session->Failed())
        return true;
    if (Session->LastStatus() == NVR_ERR_PASSWORD)
        throw TVelmPasswordException();
    ShowPlain(this, QStringLiteral("Failed to restart Norvel Remote Interface.\rError code "
                                   "%1\rMake sure it is connected.")
                        .arg(StatusCodeText(Session->LastStatus())));
    if (Device.IsRemote)
        close();
    return false;
}

bool TMainForm::FactoryReset() {
    if (MessageBox::Show(MessageBox::Kind::Warning,
                         QStringLiteral("This will erase all settings in the device, including the "
                                        "password.\rThe operation can not be undone.\rDo you want "
                                        "to continue?"),
                         MessageBox::Buttons::YesNo, this) != MessageBox::Result::Yes)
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
        Session->OpenForErase();
        WaitForSessionIdle();
        if (Session->Failed()) {
            if (Session->LastStatus() == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            ShowConnectFailure(this, Session->LastStatus());
            setEnabled(true);
            return false;
        }
        SetStatusPanelText(1, QStringLiteral("Erasing configuration..."));
        Session->ClearConfig();
        WaitForSessionIdle();
        if (Session->Failed()) {
            ShowPlain(this, QStringLiteral("Failed to erase the parameter area in Norvel Remote "
                                           "Interface.\rError code %1\rMake sure it is connected.")
                                .arg(StatusCodeText(Session->LastStatus())));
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
