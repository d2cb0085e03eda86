/*
 * Runs the operations on one chosen device: opening and reading it, writing or restoring a
 * configuration, resetting it to factory state and restarting it. Work is handed to the session,
 * and a wait then yields the status that decides whether the next step runs. A caller makes the
 * session first, then reads the device, then marks the session ready; writing and restoring do
 * nothing before that. Both of those meet in WriteDocument, which, like a reset after login, puts
 * the device's present configuration in the history before it changes anything.
 */
#include "device_service.h"

#include "config/editor_settings.h"
#include "core/debug_trace.h"
#include "core/message_box.h"
#include "device/channel_facts.h"
#include "device/device_libraries.h"
#include "device/device_snapshot.h"
#include "device/device_text.h"
#include "device/products.h"
#include "device/session_wait.h"
#include "device/velm_exceptions.h"
#include "device/velm_flash.h"
#include "editor/config_check.h"
#include "platform/clock.h"
#include "platform/device_lock.h"
#include "platform/pause.h"
#include "service/device_messages.h"
#include "service/document_settings.h"
#include "service/operation_display.h"

#include <vector>

namespace {

// One step of an operation: the hourglass and a text while it runs; the
// hourglass goes, and the text too unless kept, also when an exception
// passes.
class TBusyStep {
public:
    // With keepText the text outlives the step: OpenAndRead leaves "Reading Device Information..."
    // standing, while its two earlier steps clear theirs.
    TBusyStep(TOperationDisplay& display, const QString& text, bool keepText = false)
        : FDisplay(display), FKeepText(keepText) {
        FDisplay.ShowBusy();
        FDisplay.SetProgress(text);
    }
    ~TBusyStep() {
        FDisplay.EndBusy();
        if (!FKeepText)
            FDisplay.SetProgress(QString());
    }
    // A copy would call EndBusy a second time for a single ShowBusy.
    TBusyStep(const TBusyStep&) = delete;
    TBusyStep& operator=(const TBusyStep&) = delete;

private:
    TOperationDisplay& FDisplay;
    bool FKeepText;
};

// A sequence of steps that ends with the progress text it found, also when
// an exception passes.
class TRestoreProgress {
public:
    // The old text is taken in the initializer list, so the object must be declared ahead of the
    // first SetProgress of the sequence; declared later, it would bring back one of the sequence's
    // own texts.
    explicit TRestoreProgress(TOperationDisplay& display)
        : FDisplay(display), FText(display.Progress()) {
        FDisplay.ShowBusy();
    }
    ~TRestoreProgress() {
        FDisplay.SetProgress(FText);
        FDisplay.EndBusy();
    }
    TRestoreProgress(const TRestoreProgress&) = delete;
    TRestoreProgress& operator=(const TRestoreProgress&) = delete;

private:
    TOperationDisplay& FDisplay;
    QString FText;
};

void ShowPlain(QObject* owner, const QString& text) {
    MessageBox::Show(MessageBox::Kind::Plain, text, MessageBox::Buttons::Ok, owner);
}

} // namespace

// Keeps references to all three arguments, which must therefore outlive the service. No session
// exists until CreateSession is called.
TDeviceService::TDeviceService(const TStartupOptions& options, TDeviceSnapshot& snapshot,
                               TOperationDisplay& display)
    : FOptions(options), FSnapshot(snapshot), FDisplay(display) {}

// Defined here because the header only declares TVelmFlash and TDeviceLock, and the unique_ptr
// members need the complete types to delete them. It does not withdraw a stored connection
// request; that takes a call of ReleaseSession beforehand.
TDeviceService::~TDeviceService() = default;

// Replaces whatever session there was without closing it or waiting for it, so an earlier one has
// to go through ReleaseSession first.
void TDeviceService::CreateSession() {
    FSession = std::make_unique<TVelmFlash>();
}

void TDeviceService::ReleaseSession() {
    // Cleared before the wait below: the caller's handlers can run during it, and a write started
    // from one of them must find the session not ready.
    FSessionReady = false;
    if (FSession) {
        FSession->Close();
        WaitIdle();
        // Stops the worker; one that is still inside an item keeps what it
        // needs until it ends.
        FSession.reset();
    }
    // Given up only after the session is gone, so that another program cannot take the device
    // while this one is still closing it.
    FDeviceLock.reset();
    FSnapshot.UnstoreDevice(FDevice.SerialNumber);
}

// Compares major, minor and build in that order; element 1 of the revision plays no part. So
// 1.8.765 is too old, while 1.8.766 and 1.9.0 are not. The hardware type is not looked at, so the
// caller has to apply the test to the right devices.
bool TDeviceService::FirmwareTooOld(const TVelm& device) {
    const int major = device.FirmwareRevision[3];
    const int minor = device.FirmwareRevision[2];
    const int build = device.FirmwareRevision[0];
    return major < 1 || (major == 1 && minor < 8) || (major == 1 && minor == 8 && build < 766);
}

bool TDeviceService::WaitIdle(std::uint64_t limitMs) {
    // Without a session there is nothing to wait for, which counts as idle.
    return !FSession || WaitForSession(*FSession, limitMs);
}

std::int32_t TDeviceService::WaitForStep(std::uint64_t limitMs) {
    // A step cannot have succeeded without a session, so here, unlike in WaitIdle, a missing one
    // is an error.
    if (!FSession)
        return NVR_ERR_NOT_FOUND;
    return WaitForSessionStatus(*FSession, limitMs);
}

TDeviceService::TModelPages TDeviceService::ModelPages() const {
    // Starts from the defaults: no model pages, no CAN encryption, SSID editable. An unknown
    // product keeps them. Only the low half of the product number is examined, so OpenAndRead
    // checks the high half before it calls this.
    TModelPages pages;
    switch (ProductGroup(FDevice.EanLow)) {
    case GroupA:
    case GroupC:
        pages.ShowModelPages = true;
        break;
    case GroupB:
        pages.ShowModelPages = true;
        pages.ShowCanEncryption = true;
        break;
    case GroupD:
        // The Ethernet family: no wireless pages but for diagnosis, and no
        // SSID to edit.
        pages.ShowModelPages = FOptions.TraceEnabled;
        pages.SsidEditable = false;
        break;
    case GroupNone:
        break;
    }
    return pages;
}

// Needs a session from CreateSession and a filled FDevice. The outcome starts as Stopped, so each
// early return after a reported failure needs no further marking.
TDeviceService::TConnectOutcome TDeviceService::OpenAndRead() {
    TConnectOutcome outcome;
    QObject* owner = FDisplay.BoxOwner();
    // Taken before the session touches the device. When a later step fails, the lock stays held
    // until ReleaseSession drops it.
    FDeviceLock = std::make_unique<Platform::TDeviceLock>(std::uint32_t(FDevice.SerialNumber));
    if (!FDeviceLock->Acquired()) {
        FDeviceLock.reset();
        MessageBox::Show(MessageBox::Kind::Error,
                         QStringLiteral("The device with S/N %1 is in use by another program of "
                                        "yours. Close it there first.")
                             .arg(FDevice.SerialNumber),
                         MessageBox::Buttons::Ok, owner);
        return outcome;
    }
    {
        TBusyStep busy(FDisplay, QStringLiteral("Opening device..."));
        FSession->Password = FDevice.Password;
        FSession->Channel = FDevice.Channel;
        FSession->Open();
        const std::int32_t status = WaitForStep();
        if (status != NVR_OK) {
            // A refused password gets no box here: the exception leaves it to the caller to react,
            // and the busy step ends its hourglass on the way out.
            if (status == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            ShowConnectFailure(owner, status);
            return outcome;
        }
        // The channel was chosen by its number: if the driver has since
        // given that number to another device, this is not the device the
        // user chose, and nothing of it is read.
        if (!ChannelHoldsDevice(FDevice.Channel, FDevice.SerialNumber)) {
            // The wait lets the close finish before the box appears. The user sees the same
            // message as for a device that was not found.
            FSession->Close();
            WaitIdle();
            ShowConnectFailure(owner, NVR_ERR_NOT_FOUND);
            return outcome;
        }
    }

    {
        TBusyStep busy(FDisplay, QStringLiteral("Reading parameters..."));
        FSession->ReadConfig();
        const std::int32_t status = WaitForStep();
        // Settled before the boxes below, so a failed read also withdraws a permission left from
        // an earlier connection. Only the blank case of a network device grants it again.
        FConnectionTestAllowed = status == NVR_OK;
        switch (status) {
        case NVR_OK:
            break;
        case NVR_ERR_BLANK:
            MessageBox::Show(MessageBox::Kind::Information,
                             QStringLiteral("The parameter area is blank. This is a normal "
                                            "condition for new devices. Default settings will "
                                            "be used."),
                             MessageBox::Buttons::Ok, owner);
            // Drops what the session holds as configuration text, so that it is not taken for the
            // device's settings; DefaultsInUse tells the caller why there is none.
            FSession->ClearConfigText();
            outcome.DefaultsInUse = true;
            if (FDevice.HWType == HwTypeNetwork)
                FConnectionTestAllowed = true;
            break;
        case NVR_ERR_CHECKSUM:
            MessageBox::Show(MessageBox::Kind::Error,
                             QStringLiteral("The checksum of the parameter area is not correct. "
                                            "No parameters can be retrieved. Default settings "
                                            "will be used."),
                             MessageBox::Buttons::Ok, owner);
            FSession->ClearConfigText();
            outcome.DefaultsInUse = true;
            break;
        default:
            MessageBox::Show(MessageBox::Kind::Error,
                             QStringLiteral("Failed to read data from Norvel Remote "
                                            "Interface.\rError code %1\r")
                                 .arg(StatusCodeText(status)),
                             MessageBox::Buttons::Ok, owner);
            return outcome;
        }
    }

    {
        TBusyStep busy(FDisplay, QStringLiteral("Reading Device Information..."), true);
        // Zeroed first, so that a read that fills in nothing leaves zeros in FAddressInfo. The
        // wait's result is not examined: missing addresses do not stop the connection.
        DeviceAddressInfo record{};
        FSession->ReadAddressInfo(&record);
        WaitIdle();
        FAddressInfo = record;
    }

    // Only the maker's product numbers decide the pages.
    if (FDevice.EanHigh == MakerEanHigh) {
        // A product number with another high half skips this block: it keeps the default pages and
        // raises no question. For an unknown low half the box appears, and anything but Abort goes
        // on with the default pages, which have CAN encryption off.
        outcome.Pages = ModelPages();
        if (ProductGroup(FDevice.EanLow) == GroupNone &&
            MessageBox::Show(MessageBox::Kind::Error,
                             QStringLiteral("Unknown device! Turning can encryption off?"),
                             MessageBox::Buttons::OkAbort, owner) == MessageBox::Result::Abort) {
            outcome.Result = TConnectOutcome::Aborted;
            return outcome;
        }
    }
    outcome.Result = TConnectOutcome::Read;
    return outcome;
}

TDeviceService::TWriteOutcome TDeviceService::WriteSettings(const TEditorSettings& settings) {
    TWriteOutcome outcome;
    // The outcome with all flags false tells the caller that nothing reached the device; the
    // returns below for a failed check use it as well.
    if (!FSessionReady || !FSession)
        return outcome;
    FSession->ClearConfigText();
    QStringList problems;
    const QByteArray text = BuildCheckedDocument(settings, FDevice, problems);
    // Problems are shown as a list, and the device is not contacted at all. An empty text without
    // problems also ends the write, but silently.
    if (!problems.isEmpty()) {
        FDisplay.ShowCheckResult(problems);
        return outcome;
    }
    if (text.isEmpty())
        return outcome;
    return WriteDocument(text, THistoryAction::Write);
}

TDeviceService::TWriteOutcome TDeviceService::RestoreVersion(const THistoryVersion& version) {
    TWriteOutcome outcome;
    if (!FSessionReady || !FSession)
        return outcome;
    // The serial number is compared as well as the usability, because a document kept from one
    // device could carry that device's address and names to another. The box names whichever
    // reason applies.
    if (!version.Usable() || version.Serial != std::uint32_t(FDevice.SerialNumber)) {
        MessageBox::Show(MessageBox::Kind::Error,
                         QStringLiteral("The version %1 cannot be restored: it %2.")
                             .arg(version.Id, version.Usable()
                                                  ? QStringLiteral("belongs to another device")
                                                  : version.Problem),
                         MessageBox::Buttons::Ok, FDisplay.BoxOwner());
        return outcome;
    }
    // The saved text goes on unchanged: it does not pass through BuildCheckedDocument, and only
    // the library's verification in WriteDocument judges it.
    return WriteDocument(version.Document, THistoryAction::Restore);
}

TDeviceService::TWriteOutcome TDeviceService::WriteDocument(const QByteArray& text,
                                                            THistoryAction action) {
    TWriteOutcome outcome;
    QObject* owner = FDisplay.BoxOwner();
    // The device's own judgement before anything is written.
    std::vector<char> reason(4096, '\0');
    // Any result but 0 refuses the document. This comes before the reopen, so a refused text costs
    // neither a history version nor a restart.
    if (RemoteLib.nvrConfigVerifyXml(text.constData(), reason.data(),
                                     std::int32_t(reason.size())) != 0) {
        // The reason may quote the document: it is text, not markup.
        FDisplay.ShowCheckResult({QStringLiteral("Error: nvrConfigSet failed:<br>"),
                                  FromDeviceText(reason.data(), reason.size()).toHtmlEscaped()});
        return outcome;
    }
    // A restored document brings its own protection: the session reopens
    // the restarted device with the password it sets.
    QString password = FDevice.Password;
    // For a plain write FDevice.Password already holds the password the editor set, so only a
    // restore has to look into its document.
    if (action == THistoryAction::Restore)
        password = DocumentDevicePassword(text);

    {
        // From here on each return, and an exception too, puts back the progress text that stood
        // before the reopen.
        TRestoreProgress restore(FDisplay);
        FDisplay.SetProgress(QStringLiteral("Reopening device..."));
        const std::int32_t opened = ReopenChosenDevice(&TVelmFlash::ReopenForWrite);
        if (opened != NVR_OK) {
            if (opened == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            ShowConnectFailure(owner, opened);
            return outcome;
        }
        // Must follow the reopen, since it reads from the open device, and must precede
        // WriteConfig, which replaces what it reads. A missing value means stop; an empty id means
        // that there was nothing to keep and the write goes on.
        const std::optional<QString> kept = KeepDeviceVersion(action);
        if (!kept)
            return outcome;
        FDisplay.SetProgress(QStringLiteral("Writing parameters..."));
        FSession->WriteConfig(text);
        const std::int32_t written = WaitForStep();
        if (written != NVR_OK) {
            // The device holds what it held: there is nothing to go back to.
            FHistory.Remove(std::uint32_t(FDevice.SerialNumber), *kept);
            ShowPlain(owner, QStringLiteral("Failed to write data to Norvel Remote "
                                            "Interface.\rError code %1\r")
                                 .arg(StatusCodeText(written)));
            return outcome;
        }
        FConnectionTestAllowed = true;
        // Adopted only after the write succeeded. If it failed, the device would still expect the
        // old password, and the session must keep that one. RestartDevice below reopens with the
        // new one.
        FDevice.Password = password;
        FSession->Password = FDevice.Password;
        // Set before the restart, so a device that does not come back still reports Reached with
        // Written false: the document is in it, and the editor has to follow.
        outcome.Reached = true;
        outcome.Written = RestartDevice(outcome.CloseWindow);
    }
    return outcome;
}

// Has three results: an id for a version that was kept, an empty string when there was nothing to
// keep, and nullopt when the caller must leave the device as it is. It replaces the session's
// configuration text with what the device holds.
std::optional<QString> TDeviceService::KeepDeviceVersion(THistoryAction action) {
    QObject* owner = FDisplay.BoxOwner();
    FSession->ReadConfig();
    const std::int32_t status = WaitForStep();
    // A blank or damaged area must not block the change, or such a device could never be given a
    // configuration.
    if (status == NVR_ERR_BLANK || status == NVR_ERR_CHECKSUM ||
        (status == NVR_OK && FSession->ConfigText().isEmpty()))
        return QString(); // nothing the device could give back
    // Other failures, a time-out included, may hide a good configuration, so the change is called
    // off rather than made without a way back.
    if (status != NVR_OK) {
        MessageBox::Show(MessageBox::Kind::Error,
                         QStringLiteral("The configuration that the device holds could not be "
                                        "read to keep it in its history, so nothing was changed "
                                        "on the device.\rError code %1\r")
                             .arg(StatusCodeText(status)),
                         MessageBox::Buttons::Ok, owner);
        return std::nullopt;
    }
    QString id;
    QString problem;
    if (!FHistory.Save(std::uint32_t(FDevice.SerialNumber), FSession->ConfigText(), action, &id,
                       &problem)) {
        MessageBox::Show(MessageBox::Kind::Error,
                         QStringLiteral("The configuration that the device holds could not be "
                                        "kept in its history, so nothing was changed on the "
                                        "device.\r%1")
                             .arg(problem),
                         MessageBox::Buttons::Ok, owner);
        return std::nullopt;
    }
    return id;
}

// Takes the reopening method as a pointer, so that writing and erasing share one check of the
// channel. The session must exist. A channel that now belongs to another device gives
// NVR_ERR_NOT_FOUND, which callers report like any failed connection.
std::int32_t TDeviceService::ReopenChosenDevice(void (TVelmFlash::*reopen)()) {
    // Writing or erasing goes only to the device the user chose, never to
    // another one that the driver has since given its channel number.
    if (!ChannelHoldsDevice(FSession->Channel, FDevice.SerialNumber))
        return NVR_ERR_NOT_FOUND;
    (FSession.get()->*reopen)();
    return WaitForStep();
}

// A device that is not remote is reopened after any restart. A remote one is reopened only during
// Apply, because after OK nothing needs the connection any more.
bool TDeviceService::MayReopenAfterRestart() const {
    return !FDevice.IsRemote || FApplyInProgress;
}

void TDeviceService::CycleStoredDevice(std::int32_t serial) {
    // The record is looked up once and used again after the pause, so the snapshot's records must
    // stay in place meanwhile. For an unknown serial the two stores and the pause still take
    // place.
    RemoteDeviceInfo* record = FSnapshot.FindRemoteDevice(serial);
    if (record)
        record->SetConnectRequest(0);
    // Each store passes on one state of the request. Without this first one the library would see
    // no change from 1 to 1 and would not drop the connection.
    FSnapshot.StoreRemoteDevices();
    // The library needs the time to drop the connection before it is renewed.
    Platform::Pause(5000);
    if (record)
        record->SetConnectRequest(1);
    FSnapshot.StoreRemoteDevices();
}

// True also when no reopen was tried, so it means that nothing failed, not that the device is open
// again. closeWindow is written only on failure; the caller sets its starting value.
bool TDeviceService::RestartDevice(bool& closeWindow) {
    FDisplay.SetProgress(QStringLiteral("Restarting device..."));
    if (FDevice.IsRemote) {
        FSession->Close();
        CycleStoredDevice(FDevice.SerialNumber);
        // With a channel given by the startup options the remote device is left closed here, even
        // during Apply.
        if (FOptions.UseChannel != -1)
            return true;
    }
    if (!MayReopenAfterRestart())
        return true;
    FSession->Reopen();
    // Allows 20 seconds instead of the usual 5, since the device has to start up before it can
    // answer.
    const std::int32_t status = WaitForStep(20000);
    if (status == NVR_OK)
        return true;
    if (status == NVR_ERR_PASSWORD)
        throw TVelmPasswordException();
    ShowPlain(FDisplay.BoxOwner(), QStringLiteral("Failed to restart Norvel Remote "
                                                  "Interface.\rError code %1\rMake sure it is "
                                                  "connected.")
                                       .arg(StatusCodeText(status)));
    // Only a remote device asks for the window to close; for another one the window stays and the
    // caller just learns of the failure.
    closeWindow = FDevice.IsRemote != 0;
    return false;
}

// Needs a session but not a ready one, so a user who does not know the password can still reset
// the device. Nothing is touched until the question is answered with Yes.
TDeviceService::TResetOutcome TDeviceService::FactoryReset(TResetRequest request) {
    if (!FSession)
        return TResetOutcome::Declined;
    QObject* owner = FDisplay.BoxOwner();
    // Without a value the box keeps its own default button.
    const std::optional<MessageBox::Result> defaultButton =
        request == TResetRequest::FromOutside ? std::optional(MessageBox::Result::No)
                                              : std::nullopt;
    if (MessageBox::Show(MessageBox::Kind::Warning,
                         QStringLiteral("This will erase all settings in the device, including the "
                                        "password.\rThe operation can not be undone.\rDo you want "
                                        "to continue?"),
                         MessageBox::Buttons::YesNo, owner,
                         defaultButton) != MessageBox::Result::Yes)
        return TResetOutcome::Declined;
    MessageBox::Show(MessageBox::Kind::Information,
                     QStringLiteral("The reset operation will commence now. When it is finished, "
                                    "this application will close as you will lose contact with "
                                    "device. "),
                     MessageBox::Buttons::Ok, owner);
    // Blocks the user's input while the waits below let messages through. Each Failed return turns
    // it on again; after Erased it stays off, because the program ends.
    FDisplay.SetInputEnabled(false);
    FSession->ClearConfigText();
    {
        TRestoreProgress restore(FDisplay);
        FDisplay.SetProgress(QStringLiteral("Reopening device..."));
        const std::int32_t opened = ReopenChosenDevice(&TVelmFlash::OpenForErase);
        if (opened != NVR_OK) {
            if (opened == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            ShowConnectFailure(owner, opened);
            FDisplay.SetInputEnabled(true);
            return TResetOutcome::Failed;
        }
        // A user who logged in keeps what the device held; one who lost the
        // password resets it without reading it.
        std::optional<QString> kept = QString();
        // Without a login, kept holds its starting empty string, which passes the test below just
        // like a device with nothing to keep.
        if (FSessionReady)
            kept = KeepDeviceVersion(THistoryAction::FactoryReset);
        if (!kept) {
            FSession->ClearConfigText();
            FDisplay.SetInputEnabled(true);
            return TResetOutcome::Failed;
        }
        // KeepDeviceVersion left the old configuration in the session; it is dropped so that it
        // cannot pass for the content of the erased device.
        FSession->ClearConfigText();
        FDisplay.SetProgress(QStringLiteral("Erasing configuration..."));
        FSession->ClearConfig();
        const std::int32_t erased = WaitForStep();
        // The version just kept is removed, since the failed erase left nothing to undo. An empty
        // id stands for no version.
        if (erased != NVR_OK) {
            FHistory.Remove(std::uint32_t(FDevice.SerialNumber), *kept);
            ShowPlain(owner, QStringLiteral("Failed to erase the parameter area in Norvel Remote "
                                            "Interface.\rError code %1\rMake sure it is "
                                            "connected.")
                                 .arg(StatusCodeText(erased)));
            FDisplay.SetInputEnabled(true);
            return TResetOutcome::Failed;
        }
        // The parameters that allowed the test are gone now.
        FConnectionTestAllowed = false;
        // The erase took the password with it, so the reopen in RestartDevice has to go without
        // one.
        FSession->Password.clear();
        bool closeWindow = false;
        RestartDevice(closeWindow); // the program closes in any case
    }
    return TResetOutcome::Erased;
}

// Does nothing until a read or write has allowed the test, so callers need not check first. The
// wait keeps the next item from starting before this one ends or 5 seconds pass.
void TDeviceService::EstablishConnection() {
    if (!FConnectionTestAllowed || !FSession)
        return;
    FSession->ConnectionTestOn();
    WaitIdle();
}

// Only asks: ending and restarting the program is left to the caller. An answer other than Yes
// gives false.
bool TDeviceService::AskRestartAfterRemoval(QObject* owner) {
    return MessageBox::Show(MessageBox::Kind::Information,
                            QStringLiteral("The device was removed. The program will now "
                                           "terminate.\rYou must restart this program before you "
                                           "can access the device again.\r\rDo you want to "
                                           "restart the program now?"),
                            MessageBox::Buttons::YesNo, owner) == MessageBox::Result::Yes;
}
