// Apply and the factory reset of the main window, over the device
// operations.

#include "app/main_form.h"
#include "editor/editor_pages.h"
#include "status/status_page.h"

void TMainForm::ApplyBtnClick() {
    // One device operation at a time: a click that came while one ran waits
    // for nothing.
    if (OperationRunning())
        return;
    if (NothingToWrite()) {
        SettingsChanged = false;
        ConfirmInStatusBar(
            QStringLiteral("Nothing to write: the pages show what the device holds"));
        return;
    }
    ApplyWith([this](TRestartPolicy restart) {
        return FService.WriteSettings(GatherSettings(EditorPages(), ProfileName), restart);
    });
}

bool TMainForm::NothingToWrite() const {
    // A blank or damaged device takes even its defaults as a change.
    return FService.SessionReady() && !FService.HeldDocument().isEmpty() &&
           PendingChanges().isEmpty();
}

bool TMainForm::ApplyWith(
    const std::function<TDeviceService::TWriteOutcome(TRestartPolicy restart)>& write) {
    TDeviceOperation operation(*this);
    SuspendTimers();
    SetStatusPanelText(0, QString());
    StatusPage->SetConnectionStatus(QStringLiteral("-"));
    // Apply keeps the window: a network device is opened again after its
    // restart.
    const bool written = WriteWith([&write] { return write(TRestartPolicy::Reopen); });
    if (written)
        SettingsChanged = false;
    FService.EstablishConnection();
    ResumeTimers();
    RefreshStatusPage();
    return written;
}

void TMainForm::ButtonResetClick() {
    if (OperationRunning())
        return;
    TDeviceOperation operation(*this);
    SuspendTimers();
    FactoryReset();
    ResumeTimers();
}

bool TMainForm::WriteSettings() {
    // OK ends the program: a network device is handed back to the library
    // after its restart.
    return WriteWith([this] {
        return FService.WriteSettings(GatherSettings(EditorPages(), ProfileName),
                                      TRestartPolicy::HandBack);
    });
}

bool TMainForm::WriteWith(const std::function<TDeviceService::TWriteOutcome()>& write) {
    TDeviceOperation operation(*this);
    const TDeviceService::TWriteOutcome outcome = write();
    if (outcome.Reached()) {
        // The editor shows what the device now holds.
        FillEditor(false);
        BuildInfoList();
    }
    if (outcome.Result == TDeviceService::TWriteResult::Gone)
        close();
    return outcome.Result == TDeviceService::TWriteResult::Written;
}

bool TMainForm::FactoryReset() {
    TDeviceOperation operation(*this);
    // The program ends after the reset: a network device is handed back to
    // the library.
    if (FService.FactoryReset(TRestartPolicy::HandBack).Result !=
        TDeviceService::TResetResult::Erased)
        return false;
    FillEditor(false);
    SettingsChanged = false;
    BuildInfoList();
    close();
    return true;
}
