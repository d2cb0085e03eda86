// The connect sequence of the main window: choose a device, let the device
// operations open and read it, and show it; and the helpers that keep the
// timers out of the way of longer device operations.

#include "app/main_form.h"
#include "core/debug_trace.h"
#include "core/message_box.h"
#include "device/device_snapshot.h"
#include "device/eligibility.h"
#include "editor/accessibility_page.h"
#include "editor/configure_page.h"
#include "editor/network_page.h"
#include "editor/security_page.h"
#include "editor/settings_page.h"
#include "select/select_device_dialog.h"
#include "widgets/message_box_presenter.h"
#include "widgets/screen_cursor.h"

#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

// Remembers which timers ran, stops them and waits for the service to become idle. A second call
// before ResumeTimers() would find both stopped and record them so, and neither would start again.
void TMainForm::SuspendTimers() {
    LiveTimerWasOn = TimerLiveInfo->isActive();
    ReconnectTimerWasOn = TimerReconnect->isActive();
    // Stopped before the wait, so that no tick can start another live read during it.
    TimerReconnect->stop();
    TimerLiveInfo->stop();
    // Counts the wait as a device operation, so a close that arrives meanwhile is put off until it
    // ends. A wait that fails is only traced, and the caller goes on.
    TDeviceOperation operation(*this);
    if (!FService.WaitIdle())
        DebugTrace("Suspendtimers NOT ready");
}

// Starts only what SuspendTimers() found running; a timer that was off before stays off.
void TMainForm::ResumeTimers() {
    if (LiveTimerWasOn)
        TimerLiveInfo->start();
    if (ReconnectTimerWasOn)
        TimerReconnect->start();
}

// The first live read starts here and not at a tick, so the first tick can already have a result
// to show.
void TMainForm::StartLiveInfo() {
    ShowHourglass();
    SetStatusPanelText(1, QStringLiteral("Reading Device Live Info..."));
    FService.StartLiveRead();
    RestoreCursor();
    SetStatusPanelText(1, QString());
    TimerLiveInfo->start();
    TimerReconnect->start();
}

// Shows the tabs that FormCreate() hid. Nothing here hides them again for a model without these
// pages.
void TMainForm::ShowModelPages(const TDeviceService::TModelPages& pages) {
    if (pages.ShowModelPages) {
        SetTabVisible(TabSheetConfigure, true);
        SetTabVisible(TabSheetSecurity, true);
        SetTabVisible(TabSheetStatus, true);
        PageControlMain->setCurrentWidget(TabSheetStatus);
    }
    AccessibilityPage->SetCanEncryptionShown(pages.ShowCanEncryption);
    // False takes editing away, while true leaves the page as it is.
    if (!pages.SsidEditable)
        ConfigurePage->SetSsidEditable(false);
}

// Runs after the first show, and again when the user wants to retype a wrong password. The
// operation guard lasts for the whole function, so each close() below only marks the close as
// pending, and the window closes when the function returns.
void TMainForm::ConnectAndRead() {
    TDeviceOperation operation(*this);
    SetStatusPanelText(0, QStringLiteral(" Not Connected"));
    FService.CreateSession();
    SettingsPage->SetAdditionalShown(FOptions.TraceEnabled);
    TimerReconnect->stop();
    TimerLiveInfo->stop();

    // The editor's defaults.
    SecurityPage->ResetToDefaults();
    AccessibilityPage->ResetToDefaults();
    ConfigurePage->ResetToDefaults();
    NetworkPage->ResetToDefaults();
    ChannelText = QStringLiteral("-");

    TVelm& device = FService.Device();
    {
        // Creating the dialog loads the CAN driver library.
        TSelectDeviceDlg selection(FService.Snapshot(), FOptions.AnyDevice, this);
        // Used up at once, so a later connect starts at the normal selection.
        if (FLoginRetry) {
            selection.ReturnToLogin(FLoginRetry->Serial, FLoginRetry->Password);
            FLoginRetry.reset();
        }
        // With -1 the user chooses in the dialog. With any other value the dialog is never run and
        // only looks up the device on that channel.
        if (FOptions.UseChannel == -1) {
            if (ExecDialog(&selection) != QDialog::Accepted ||
                !selection.GetSelectedDevice(device)) {
                close();
                return;
            }
        } else {
            if (!selection.GetChannelDevice(device, FOptions.UseChannel)) {
                close();
                return;
            }
            FService.Snapshot().TakeDeviceSnapshot();
        }
        // Checked before OpenAndRead(), so a device with old firmware is turned away before it is
        // opened.
        if (HasOldFirmware(device)) {
            MessageBox::Show(
                MessageBox::Kind::Warning,
                QStringLiteral("This device is using an old firmware and needs to be "
                               "updated before it can be used with this application. "),
                MessageBox::Buttons::Ok, this);
            close();
            return;
        }
    }

    const TDeviceService::TConnectOutcome outcome = FService.OpenAndRead();
    // Stopped leaves the window as it is, whereas Aborted closes it.
    if (outcome.Result == TDeviceService::TConnectOutcome::Stopped)
        return;
    if (outcome.Result == TDeviceService::TConnectOutcome::Aborted) {
        close();
        return;
    }
    ShowModelPages(outcome.Pages);

    if (device.IsRemote) {
        ApplyBtn->hide();
    } else {
        // Left to right: OK, Cancel, Apply.
        const QPoint okPlace = ButtonOK->pos();
        const QPoint cancelPlace = CancelBtn->pos();
        // Both old places were read before any button moves. From the places in
        // CreateBottomPanel(), Cancel goes from 398 to 308, OK from 308 to 218 and Apply from 218
        // to 398.
        CancelBtn->move(okPlace);
        ButtonOK->move(ApplyBtn->pos());
        ApplyBtn->move(cancelPlace);
        ApplyBtn->setEnabled(false);
        ApplyBtn->show();
    }
    ButtonOK->setEnabled(false);

    SetStatusPanelText(1, QStringLiteral(" Configuring %1 with s/n: %2")
                              .arg(device.Description)
                              .arg(device.SerialNumber));
    FillEditor(outcome.DefaultsInUse);
    // Cleared after the fill, so that a ConfigChange sent while the pages are being filled does
    // not count as an edit.
    SettingsChanged = false;
    // The Status page takes its values from the information list, so the list is built first.
    BuildInfoList();
    RefreshStatusPage();

    FirstConnectionTestPending = true;
    StartLiveInfo();
    show();
}
