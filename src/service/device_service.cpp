#include "device_service.h"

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
#include "platform/clock.h"
#include "platform/device_lock.h"
#include "platform/pause.h"
#include "service/device_messages.h"
#include "service/operation_display.h"
#include "settings/config_check.h"
#include "settings/document_settings.h"
#include "settings/editor_settings.h"
#include "settings/settings_fields.h"

#include <vector>

namespace {

// One step of an operation: the hourglass and a text while it runs; the
// hourglass goes, and the text too unless kept, also when an exception
// passes.
class TBusyStep {
public:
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

void ShowError(QObject* owner, const QString& text) {
    MessageBox::Show(MessageBox::Kind::Error, text, MessageBox::Buttons::Ok, owner);
}

// How long a device whose step outlasted the program's wait is waited for
// before its outcome is called unknown.
constexpr std::uint64_t LateAnswerLimitMs = 60000;
constexpr std::uint64_t ReopenLimitMs = 20000;

QString FieldNames(const QList<TFieldChange>& changes) {
    QStringList names;
    for (const TFieldChange& change : changes)
        names << FieldCaption(change.Name);
    return names.join(QStringLiteral(", "));
}

} // namespace

TDeviceService::TDeviceService(const TStartupOptions& options, TDeviceSnapshot& snapshot,
                               TOperationDisplay& display)
    : FOptions(options), FSnapshot(snapshot), FDisplay(display) {}

TDeviceService::~TDeviceService() = default;

void TDeviceService::CreateSession() {
    FSession = std::make_unique<TVelmFlash>();
}

void TDeviceService::ReleaseSession() {
    FSessionReady = false;
    if (FSession) {
        FSession->Close();
        WaitIdle();
        // Stops the worker; one that is still inside an item keeps what it
        // needs until it ends.
        FSession.reset();
    }
    FDeviceLock.reset();
    FSnapshot.UnstoreDevice(FDevice.SerialNumber);
}

bool TDeviceService::WaitIdle(std::uint64_t limitMs) {
    return !FSession || WaitForSession(*FSession, limitMs);
}

std::int32_t TDeviceService::WaitForStep(std::uint64_t limitMs) {
    if (!FSession)
        return NVR_ERR_NOT_FOUND;
    return WaitForSessionStatus(*FSession, limitMs);
}

TDeviceService::TModelPages TDeviceService::ModelPages() const {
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

TDeviceService::TConnectOutcome TDeviceService::OpenAndRead() {
    TConnectOutcome outcome;
    QObject* owner = FDisplay.BoxOwner();
    FDeviceLock = std::make_unique<Platform::TDeviceLock>(std::uint32_t(FDevice.SerialNumber));
    if (!FDeviceLock->Acquired()) {
        // A lock that cannot be made is no other program: the user is told
        // what is wrong and where, not sent looking for a program.
        const QString text =
            FDeviceLock->HeldByAnotherProgram()
                ? QStringLiteral("The device with S/N %1 is in use by another program of "
                                 "yours. Close it there first.")
                      .arg(FDevice.SerialNumber)
                : QStringLiteral("The device with S/N %1 cannot be opened without its lock. %2")
                      .arg(FDevice.SerialNumber)
                      .arg(FDeviceLock->ErrorString());
        FDeviceLock.reset();
        MessageBox::Show(MessageBox::Kind::Error, text, MessageBox::Buttons::Ok, owner);
        return outcome;
    }
    {
        TBusyStep busy(FDisplay, QStringLiteral("Opening device..."));
        FSession->Password = FDevice.Password;
        FSession->Channel = FDevice.Channel;
        // The channel was chosen by its number: if the driver has since given
        // that number to another device, the session closes it again and
        // nothing of it is read.
        FSession->ExpectedSerial = std::uint32_t(FDevice.SerialNumber);
        FSession->Open();
        std::int32_t status = WaitForStep();
        if (status == SessionOtherDevice || status == NVR_ERR_NOT_FOUND)
            status = OpenOnItsChannelNow(&TVelmFlash::Open, status, 5000);
        if (status == SessionOtherDevice) {
            ShowOtherDevice(owner, FDevice.Channel, std::uint32_t(FDevice.SerialNumber),
                            FSession->OpenedSerial(), QStringLiteral("Nothing of it was read."));
            return outcome;
        }
        if (status != NVR_OK) {
            if (status == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            ShowConnectFailure(owner, status);
            return outcome;
        }
    }

    {
        TBusyStep busy(FDisplay, QStringLiteral("Reading parameters..."));
        FSession->ReadConfig();
        const std::int32_t status = WaitForStep();
        FConnectionTestAllowed = status == NVR_OK;
        FHeldDocument = status == NVR_OK ? FSession->ConfigText() : QByteArray();
        switch (status) {
        case NVR_OK:
            break;
        case NVR_ERR_BLANK:
            MessageBox::Show(MessageBox::Kind::Information,
                             QStringLiteral("The parameter area is blank. This is a normal "
                                            "condition for new devices. Default settings will "
                                            "be used."),
                             MessageBox::Buttons::Ok, owner);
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
        DeviceAddressInfo record{};
        FSession->ReadAddressInfo(&record);
        WaitIdle();
        FAddressInfo = record;
    }

    // Only the maker's product numbers decide the pages.
    if (FDevice.EanHigh == MakerEanHigh) {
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
    if (!FSessionReady || !FSession)
        return outcome;
    FSession->ClearConfigText();
    QStringList problems;
    const QByteArray text = BuildCheckedDocument(settings, FDevice, problems);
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
    if (!version.Usable() || version.Serial != std::uint32_t(FDevice.SerialNumber)) {
        MessageBox::Show(MessageBox::Kind::Error,
                         QStringLiteral("The version %1 cannot be restored: it %2.")
                             .arg(version.Id, version.Usable()
                                                  ? QStringLiteral("belongs to another device")
                                                  : version.Problem),
                         MessageBox::Buttons::Ok, FDisplay.BoxOwner());
        return outcome;
    }
    return WriteDocument(version.Document, THistoryAction::Restore);
}

TDeviceService::TWriteOutcome TDeviceService::WriteDocument(const QByteArray& text,
                                                            THistoryAction action) {
    TWriteOutcome outcome;
    QObject* owner = FDisplay.BoxOwner();
    // The device's own judgement before anything is written.
    std::vector<char> reason(4096, '\0');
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
    if (action == THistoryAction::Restore)
        password = DocumentDevicePassword(text);

    {
        TRestoreProgress restore(FDisplay);
        FDisplay.SetProgress(QStringLiteral("Reopening device..."));
        std::int32_t opened = NVR_OK;
        if (!ReopenChosenDevice(&TVelmFlash::ReopenForWrite, opened)) {
            if (opened == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            return outcome;
        }
        const std::optional<QString> kept = KeepDeviceVersion(action);
        if (!kept)
            return outcome;
        FDisplay.SetProgress(QStringLiteral("Writing parameters..."));
        FSession->WriteConfig(text);
        std::int32_t written = WaitForStep();
        bool late = false;
        if (written == SessionWaitTimedOut) {
            // The device may have taken the document or not: what it held
            // stays kept, and the device is waited for until it tells.
            const std::optional<std::int32_t> answer = LateAnswer();
            if (!answer) {
                outcome.Unknown = true;
                outcome.Problem = QStringLiteral("the device did not answer while it was written; "
                                                 "whether it took the settings is unknown");
                RecordOutcome(kept, QStringLiteral("unknown: the device did not answer while it "
                                                   "was written"));
                ShowError(owner, QStringLiteral("The device with S/N %1 did not answer while the "
                                                "parameters were written, nor in the %2 s after. "
                                                "Whether it took them is unknown.\rThe "
                                                "configuration it held before is kept in its "
                                                "history.")
                                     .arg(FDevice.SerialNumber)
                                     .arg(LateAnswerLimitMs / 1000));
                return outcome;
            }
            written = *answer;
            late = true;
        }
        if (written != NVR_OK) {
            // The device holds what it held: there is nothing to go back to.
            FHistory.Remove(std::uint32_t(FDevice.SerialNumber), *kept);
            ShowPlain(owner, QStringLiteral("Failed to write data to Norvel Remote "
                                            "Interface.\rError code %1\r")
                                 .arg(StatusCodeText(written)));
            return outcome;
        }
        FConnectionTestAllowed = true;
        FDevice.Password = password;
        FSession->Password = FDevice.Password;
        outcome.Reached = true;
        bool reopened = false;
        if (!RestartDevice(outcome.CloseWindow, &reopened)) {
            outcome.Problem = QStringLiteral("written, but it did not answer after its restart");
            RecordOutcome(kept, QStringLiteral("written; not confirmed: the device did not answer "
                                               "after its restart"));
        } else if (reopened) {
            ConfirmWritten(text, outcome);
            RecordOutcome(kept, outcome.Written ? QStringLiteral("written and confirmed")
                                                : (outcome.Unknown ? QStringLiteral("unknown: ")
                                                                   : QStringLiteral("failed: ")) +
                                                      outcome.Problem);
            if (late && outcome.Written)
                MessageBox::Show(MessageBox::Kind::Information,
                                 QStringLiteral("The device with S/N %1 answered late, but it "
                                                "took the settings: it holds what was written.")
                                     .arg(FDevice.SerialNumber),
                                 MessageBox::Buttons::Ok, owner);
        } else {
            // A network device handed back to the library is not opened
            // again: what it holds is not read.
            outcome.Written = true;
            RecordOutcome(kept, QStringLiteral("written"));
        }
    }
    return outcome;
}

std::optional<std::int32_t> TDeviceService::LateAnswer() {
    FDisplay.SetProgress(QStringLiteral("Waiting for the device to answer..."));
    if (!WaitIdle(LateAnswerLimitMs))
        return std::nullopt;
    return FSession->LastStatus();
}

void TDeviceService::ConfirmWritten(const QByteArray& written, TWriteOutcome& outcome) {
    QObject* owner = FDisplay.BoxOwner();
    FDisplay.SetProgress(QStringLiteral("Reading parameters back..."));
    FSession->ReadConfig();
    const std::int32_t status = WaitForStep();
    if (status != NVR_OK && status != NVR_ERR_BLANK && status != NVR_ERR_CHECKSUM) {
        outcome.Unknown = true;
        outcome.Problem = QStringLiteral("written, but what it holds could not be read back");
        FSession->SetConfigText(written);
        ShowError(owner, QStringLiteral("The device with S/N %1 restarted, but what it holds now "
                                        "could not be read back, so it is not confirmed that it "
                                        "took the settings.\rError code %2\r")
                             .arg(FDevice.SerialNumber)
                             .arg(StatusCodeText(status)));
        return;
    }
    const QByteArray held = status == NVR_OK ? FSession->ConfigText() : QByteArray();
    FHeldDocument = held;
    // A document that the device's own check refuses is one it cannot run
    // with: it runs on factory settings.
    std::vector<char> reason(4096, '\0');
    const bool factory =
        held.isEmpty() || RemoteLib.nvrConfigVerifyXml(held.constData(), reason.data(),
                                                       std::int32_t(reason.size())) != 0;
    const QList<TFieldChange> differences =
        DocumentChanges(written, factory ? QByteArray() : held, FDevice);
    if (factory) {
        outcome.Problem =
            QStringLiteral("the device refused the settings and runs on factory settings");
        if (!differences.isEmpty())
            outcome.Problem += QStringLiteral(" (%1 not as written)").arg(FieldNames(differences));
        // The editor keeps showing what was written: the user may try again.
        FSession->SetConfigText(written);
        ShowError(owner, QStringLiteral("The device with S/N %1 restarted, but it did not take the "
                                        "settings that were written: it runs on factory "
                                        "settings.\r\rWritten -> now:\r%2\r\rThe "
                                        "configuration it held before is kept in its history.")
                             .arg(FDevice.SerialNumber)
                             .arg(ChangeLines(differences).join(QLatin1Char('\r'))));
        return;
    }
    if (!differences.isEmpty()) {
        outcome.Problem = QStringLiteral("the device holds other settings than were written: ") +
                          FieldNames(differences);
        // The session's text is what the device holds: the editor shows it.
        ShowError(owner, QStringLiteral("The device with S/N %1 restarted, but it does not hold "
                                        "the settings that were written.\r\rWritten -> "
                                        "held:\r%2\r\rThe configuration it held before is kept "
                                        "in its history.")
                             .arg(FDevice.SerialNumber)
                             .arg(ChangeLines(differences).join(QLatin1Char('\r'))));
        return;
    }
    outcome.Written = true;
    // The editor shows the settings as written (keys left to the device stay
    // its own, unshown).
    FSession->SetConfigText(written);
}

void TDeviceService::RecordOutcome(const std::optional<QString>& kept, const QString& outcome) {
    if (!kept || kept->isEmpty())
        return;
    QString problem;
    if (!FHistory.SetOutcome(std::uint32_t(FDevice.SerialNumber), *kept, outcome, &problem))
        DebugTraceAlways("The outcome of version %s was not noted: %s", kept->toUtf8().constData(),
                         problem.toUtf8().constData());
}

std::optional<QString> TDeviceService::KeepDeviceVersion(THistoryAction action) {
    QObject* owner = FDisplay.BoxOwner();
    FSession->ReadConfig();
    const std::int32_t status = WaitForStep();
    if (status == NVR_ERR_BLANK || status == NVR_ERR_CHECKSUM ||
        (status == NVR_OK && FSession->ConfigText().isEmpty())) {
        FHeldDocument.clear();
        return QString(); // nothing the device could give back
    }
    if (status != NVR_OK) {
        MessageBox::Show(MessageBox::Kind::Error,
                         QStringLiteral("The configuration that the device holds could not be "
                                        "read to keep it in its history, so nothing was changed "
                                        "on the device.\rError code %1\r")
                             .arg(StatusCodeText(status)),
                         MessageBox::Buttons::Ok, owner);
        return std::nullopt;
    }
    FHeldDocument = FSession->ConfigText();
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

bool TDeviceService::ReopenChosenDevice(void (TVelmFlash::*reopen)(), std::int32_t& status) {
    QObject* owner = FDisplay.BoxOwner();
    const auto serial = std::uint32_t(FDevice.SerialNumber);
    // Writing or erasing goes only to the device the user chose. Any process
    // may have had the driver number the channels anew, so the chosen
    // device's channel is looked up now, and the device that answers there
    // must say that it is the chosen one.
    const std::optional<std::int32_t> channel =
        FindDeviceChannel(FDevice.SerialNumber, FDevice.IsRemote != 0);
    if (!channel) {
        status = NVR_ERR_NOT_FOUND;
        ShowConnectFailure(owner, status);
        return false;
    }
    FDevice.Channel = *channel;
    FSession->Channel = *channel;
    FSession->ExpectedSerial = serial;
    (FSession.get()->*reopen)();
    status = WaitForStep();
    if (status == NVR_OK)
        return true;
    if (status == SessionOtherDevice)
        ShowOtherDevice(owner, *channel, serial, FSession->OpenedSerial(),
                        QStringLiteral("Nothing was changed on either device."));
    else if (status != NVR_ERR_PASSWORD)
        ShowConnectFailure(owner, status);
    return false;
}

bool TDeviceService::MayReopenAfterRestart() const {
    return !FDevice.IsRemote || FApplyInProgress;
}

void TDeviceService::CycleStoredDevice(std::int32_t serial) {
    RemoteDeviceInfo* record = FSnapshot.FindRemoteDevice(serial);
    if (record)
        record->SetConnectRequest(0);
    FSnapshot.StoreRemoteDevices();
    // The library needs the time to drop the connection before it is renewed.
    Platform::Pause(5000);
    if (record)
        record->SetConnectRequest(1);
    FSnapshot.StoreRemoteDevices();
}

bool TDeviceService::RestartDevice(bool& closeWindow, bool* reopened) {
    FDisplay.SetProgress(QStringLiteral("Restarting device..."));
    if (FDevice.IsRemote) {
        FSession->Close();
        CycleStoredDevice(FDevice.SerialNumber);
        if (FOptions.UseChannel != -1)
            return true;
    }
    if (!MayReopenAfterRestart())
        return true;
    const std::int32_t status = ReopenAfterRestart();
    if (status == NVR_OK) {
        if (reopened)
            *reopened = true;
        return true;
    }
    if (status == NVR_ERR_PASSWORD)
        throw TVelmPasswordException();
    if (status == SessionOtherDevice)
        ShowOtherDevice(FDisplay.BoxOwner(), FSession->Channel, std::uint32_t(FDevice.SerialNumber),
                        FSession->OpenedSerial(),
                        QStringLiteral("It was closed again; whether the chosen device came back "
                                       "is not known."));
    else
        ShowPlain(FDisplay.BoxOwner(), QStringLiteral("Failed to restart Norvel Remote "
                                                      "Interface.\rError code %1\rMake sure it "
                                                      "is connected.")
                                           .arg(StatusCodeText(status)));
    closeWindow = FDevice.IsRemote != 0;
    return false;
}

std::int32_t TDeviceService::ReopenAfterRestart() {
    FSession->ExpectedSerial = std::uint32_t(FDevice.SerialNumber);
    FSession->Reopen();
    const std::int32_t status = WaitForStep(ReopenLimitMs);
    if (status == NVR_OK || status == NVR_ERR_PASSWORD || status == SessionWaitTimedOut)
        return status;
    // A network device's channel is gone while its connection is renewed,
    // and the driver may have numbered the channels anew meanwhile.
    return OpenOnItsChannelNow(&TVelmFlash::Reopen, status, ReopenLimitMs);
}

std::int32_t TDeviceService::OpenOnItsChannelNow(void (TVelmFlash::*open)(), std::int32_t status,
                                                 std::uint64_t limitMs) {
    // The number may also be the old one again: the open is tried anyway.
    const std::optional<std::int32_t> channel =
        FindDeviceChannel(FDevice.SerialNumber, FDevice.IsRemote != 0);
    if (!channel)
        return status;
    DebugTrace("S/N %d is on channel %d now", FDevice.SerialNumber, *channel);
    FDevice.Channel = *channel;
    FSession->Channel = *channel;
    (FSession.get()->*open)();
    return WaitForStep(limitMs);
}

TDeviceService::TResetOutcome TDeviceService::FactoryReset() {
    if (!FSession)
        return TResetOutcome::Declined;
    QObject* owner = FDisplay.BoxOwner();
    // Enter never erases: No is the default, whoever asked. A device that
    // was read has what it holds kept in its history before the erase, so
    // the reset can be undone; one whose password was lost cannot be read.
    const QString undo = FSessionReady ? QStringLiteral("The current configuration is kept in "
                                                        "History and can be restored from there.")
                                       : QStringLiteral("The operation can not be undone.");
    if (MessageBox::Show(MessageBox::Kind::Warning,
                         QStringLiteral("This will erase all settings in the device, including the "
                                        "password.\r%1\rDo you want to continue?")
                             .arg(undo),
                         MessageBox::Buttons::YesNo, owner,
                         MessageBox::Result::No) != MessageBox::Result::Yes)
        return TResetOutcome::Declined;
    MessageBox::Show(MessageBox::Kind::Information,
                     QStringLiteral("The reset operation will commence now. When it is finished, "
                                    "this application will close as you will lose contact with "
                                    "device. "),
                     MessageBox::Buttons::Ok, owner);
    FResetNote.clear();
    FDisplay.SetInputEnabled(false);
    FSession->ClearConfigText();
    {
        TRestoreProgress restore(FDisplay);
        FDisplay.SetProgress(QStringLiteral("Reopening device..."));
        std::int32_t opened = NVR_OK;
        if (!ReopenChosenDevice(&TVelmFlash::OpenForErase, opened)) {
            if (opened == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            FDisplay.SetInputEnabled(true);
            return TResetOutcome::Failed;
        }
        // A user who logged in keeps what the device held; one who lost the
        // password resets it without reading it.
        std::optional<QString> kept = QString();
        if (FSessionReady)
            kept = KeepDeviceVersion(THistoryAction::FactoryReset);
        if (!kept) {
            FSession->ClearConfigText();
            FDisplay.SetInputEnabled(true);
            return TResetOutcome::Failed;
        }
        FSession->ClearConfigText();
        FDisplay.SetProgress(QStringLiteral("Erasing configuration..."));
        FSession->ClearConfig();
        std::int32_t erased = WaitForStep();
        bool late = false;
        if (erased == SessionWaitTimedOut) {
            // Erased or not: what it held stays kept, and the device is
            // waited for until it tells.
            const std::optional<std::int32_t> answer = LateAnswer();
            if (!answer) {
                FResetNote = QStringLiteral("the device did not answer while it was erased; "
                                            "whether it was erased is unknown");
                RecordOutcome(kept, QStringLiteral("unknown: the device did not answer while it "
                                                   "was erased"));
                ShowError(owner, QStringLiteral("The device with S/N %1 did not answer while its "
                                                "parameter area was erased, nor in the %2 s "
                                                "after. Whether it was erased is unknown.\rThe "
                                                "configuration it held before is kept in its "
                                                "history.")
                                     .arg(FDevice.SerialNumber)
                                     .arg(LateAnswerLimitMs / 1000));
                FDisplay.SetInputEnabled(true);
                return TResetOutcome::Failed;
            }
            erased = *answer;
            late = true;
        }
        if (erased != NVR_OK) {
            FHistory.Remove(std::uint32_t(FDevice.SerialNumber), *kept);
            ShowPlain(owner, QStringLiteral("Failed to erase the parameter area in Norvel Remote "
                                            "Interface.\rError code %1\rMake sure it is "
                                            "connected.")
                                 .arg(StatusCodeText(erased)));
            FDisplay.SetInputEnabled(true);
            return TResetOutcome::Failed;
        }
        RecordOutcome(kept, QStringLiteral("erased"));
        FHeldDocument.clear();
        if (late) {
            FResetNote = QStringLiteral("the device answered only after the program's wait; it "
                                        "was erased");
            MessageBox::Show(MessageBox::Kind::Information,
                             QStringLiteral("The device with S/N %1 answered late, but its "
                                            "parameter area was erased.")
                                 .arg(FDevice.SerialNumber),
                             MessageBox::Buttons::Ok, owner);
        }
        FConnectionTestAllowed = false;
        FSession->Password.clear();
        bool closeWindow = false;
        RestartDevice(closeWindow); // the program closes in any case
    }
    return TResetOutcome::Erased;
}

void TDeviceService::EstablishConnection() {
    if (!FConnectionTestAllowed || !FSession)
        return;
    FSession->ConnectionTestOn();
    WaitIdle();
}

bool TDeviceService::AskRestartAfterRemoval(QObject* owner) {
    return MessageBox::Show(MessageBox::Kind::Information,
                            QStringLiteral("The device was removed. The program will now "
                                           "terminate.\rYou must restart this program before you "
                                           "can access the device again.\r\rDo you want to "
                                           "restart the program now?"),
                            MessageBox::Buttons::YesNo, owner) == MessageBox::Result::Yes;
}
