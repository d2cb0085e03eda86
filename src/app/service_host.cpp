// The main window as the host of the device operations: their progress in
// the status bar, the hourglass, the check result window, and the message
// boxes that ask their questions and tell their messages and failures.

#include "app/main_form.h"
#include "core/message_box.h"
#include "device/session_wait.h"
#include "device/velm_flash.h"
#include "editor/check_config_result_dialog.h"
#include "widgets/message_box_presenter.h"
#include "widgets/screen_cursor.h"

namespace {

// The library's failures to reach the device, to restart it, to write or
// erase it are told in plain boxes; a device that is not the chosen one, a
// device that did not answer in time while it was written or erased, and
// every other failure in error boxes.
MessageBox::Kind FailureBoxKind(const TDeviceFailure& failure) {
    if (failure.Status == SessionOtherDevice)
        return MessageBox::Kind::Error;
    switch (failure.Step) {
    case TDeviceStep::Open:
    case TDeviceStep::Reopen:
    case TDeviceStep::Restart:
        return MessageBox::Kind::Plain;
    case TDeviceStep::Write:
    case TDeviceStep::Erase:
        return failure.Status == SessionWaitTimedOut ? MessageBox::Kind::Error
                                                     : MessageBox::Kind::Plain;
    case TDeviceStep::Lock:
    case TDeviceStep::Read:
    case TDeviceStep::Version:
    case TDeviceStep::Keep:
    case TDeviceStep::Confirm:
        break;
    }
    return MessageBox::Kind::Error;
}

} // namespace

QString TMainForm::Progress() const {
    return StatusPanelText(1);
}

void TMainForm::SetProgress(const QString& text) {
    SetStatusPanelText(1, text);
}

void TMainForm::ShowBusy() {
    ShowHourglass();
}

void TMainForm::EndBusy() {
    RestoreCursor();
}

void TMainForm::SetInputEnabled(bool enabled) {
    setEnabled(enabled);
}

void TMainForm::ShowCheckResult(const QStringList& lines) {
    TCheckConfigResultDlg dialog(this);
    dialog.SetMessages(lines);
    ExecDialog(&dialog); // closing it always answers Cancel
}

bool TMainForm::AcceptUnknownProduct(const QString& question) {
    // Closing the box aborts.
    return MessageBox::Show(MessageBox::Kind::Error, question, MessageBox::Buttons::OkAbort,
                            this) != MessageBox::Result::Abort;
}

bool TMainForm::ConfirmFactoryReset(TResetRequest, const QString& question) {
    // Enter never erases: No is the default.
    return MessageBox::Show(MessageBox::Kind::Warning, question, MessageBox::Buttons::YesNo, this,
                            MessageBox::Result::No) == MessageBox::Result::Yes;
}

bool TMainForm::RestartAfterRemoval(const QString& question) {
    return MessageBox::Show(MessageBox::Kind::Information, question, MessageBox::Buttons::YesNo,
                            this) == MessageBox::Result::Yes;
}

void TMainForm::Tell(TMessageKind kind, const QString& text) {
    MessageBox::Show(kind == TMessageKind::Information ? MessageBox::Kind::Information
                                                       : MessageBox::Kind::Error,
                     text, MessageBox::Buttons::Ok, this);
}

void TMainForm::TellFailure(const TDeviceFailure& failure) {
    MessageBox::Show(FailureBoxKind(failure), failure.Text, MessageBox::Buttons::Ok, this);
}
