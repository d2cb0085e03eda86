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
    ApplyWith(
        [this] { return FService.WriteSettings(GatherSettings(EditorPages(), ProfileName)); });
}

bool TMainForm::NothingToWrite() const {
    // A blank or damaged device takes even its defaults as a change.
    return FService.SessionReady() && !FService.HeldDocument().isEmpty() &&
           PendingChanges().isEmpty();
}

bool TMainForm::ApplyWith(const std::function<TDeviceService::TWriteOutcome()>& write) {
    TDeviceOperation operation(*this);
    FService.SetApplyInProgress(true);
    SuspendTimers();
    SetStatusPanelText(0, QString());
    StatusPage->SetConnectionStatus(QStringLiteral("-"));
    const bool written = WriteWith(write);
    if (written)
        SettingsChanged = false;
    FService.EstablishConnection();
    ResumeTimers();
    FService.SetApplyInProgress(false);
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
    return WriteWith(
        [this] { return FService.WriteSettings(GatherSettings(EditorPages(), ProfileName)); });
}

bool TMainForm::WriteWith(const std::function<TDeviceService::TWriteOutcome()>& write) {
    TDeviceOperation operation(*this);
    const TDeviceService::TWriteOutcome outcome = write();
    if (outcome.Reached) {
        // The editor shows what the device now holds.
        FillEditor(false);
        BuildInfoList();
    }
    if (outcome.CloseWindow)
        close();
    return outcome.Written;
}

bool TMainForm::FactoryReset() {
    TDeviceOperation operation(*this);
    if (FService.FactoryReset() != TDeviceService::TResetOutcome::Erased)
        return false;
    FillEditor(false);
    SettingsChanged = false;
    BuildInfoList();
    close();
    return true;
}
