#include "device_service.h"

#include "core/debug_trace.h"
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
    TBusyStep(TServiceHost& display, const QString& text, bool keepText = false)
        : FHost(display), FKeepText(keepText) {
        FHost.ShowBusy();
        FHost.SetProgress(text);
    }
    ~TBusyStep() {
        FHost.EndBusy();
        if (!FKeepText)
            FHost.SetProgress(QString());
    }
    TBusyStep(const TBusyStep&) = delete;
    TBusyStep& operator=(const TBusyStep&) = delete;

private:
    TServiceHost& FHost;
    bool FKeepText;
};

// A sequence of steps that ends with the progress text it found, also when
// an exception passes.
class TRestoreProgress {
public:
    explicit TRestoreProgress(TServiceHost& display) : FHost(display), FText(display.Progress()) {
        FHost.ShowBusy();
    }
    ~TRestoreProgress() {
        FHost.SetProgress(FText);
        FHost.EndBusy();
    }
    TRestoreProgress(const TRestoreProgress&) = delete;
    TRestoreProgress& operator=(const TRestoreProgress&) = delete;

private:
    TServiceHost& FHost;
    QString FText;
};

// A library status as the messages show it: eight hexadecimal digits.
QString StatusCodeText(std::int32_t status) {
    return QString::asprintf("%8.8x", static_cast<unsigned>(status));
}

// The open, the reopen for writing and the reopen for erasing did not reach
// the device.
QString ConnectFailureText(std::int32_t status) {
    return QStringLiteral("Failed to connect to Norvel Remote Interface.\rError code %1\rMake sure "
                          "it is connected.")
        .arg(StatusCodeText(status));
}

// The device reached on a channel is not the chosen one (another device, or
// one that could not say which it is): both serial numbers (the other one
// when it told it), and what was left alone.
QString OtherDeviceText(std::int32_t channel, std::uint32_t chosen, std::uint32_t reached,
                        const QString& leftAlone) {
    return reached != 0
               ? QStringLiteral("The device on channel %1 is the one with S/N %2, not the chosen "
                                "one with S/N %3. %4")
                     .arg(channel)
                     .arg(reached)
                     .arg(chosen)
                     .arg(leftAlone)
               : QStringLiteral("The device on channel %1 could not confirm that it is the chosen "
                                "one with S/N %2. %3")
                     .arg(channel)
                     .arg(chosen)
                     .arg(leftAlone);
}

// How long a device whose step outlasted the program's wait is waited for
// before its outcome is called unknown.
constexpr std::uint64_t LateAnswerLimitMs = 60000;
constexpr std::uint64_t ReopenLimitMs = 20000;
// The pause the library needs to drop a network connection before it is
// renewed; asked for instead, the drop is waited for at most this long.
constexpr std::uint32_t DropConnectionMs = 5000;

QString FieldNames(const QList<TFieldChange>& changes) {
    QStringList names;
    for (const TFieldChange& change : changes)
        names << FieldCaption(change.Name);
    return names.join(QStringLiteral(", "));
}

} // namespace

TDeviceService::TDeviceService(const TStartupOptions& options, TDeviceSnapshot& snapshot,
                               TServiceHost& host)
    : FOptions(options), FSnapshot(snapshot), FHost(host) {}

// Defined here because the header only declares TVelmFlash and TDeviceLock, and the unique_ptr
// members need the complete types to delete them. It does not withdraw a stored connection
// request; that takes a call of ReleaseSession beforehand.
TDeviceService::~TDeviceService() = default;

template <class TSteps> auto TDeviceService::WithFailure(TSteps steps) {
    FFailure.reset();
    auto outcome = steps();
    outcome.Failure = FFailure;
    return outcome;
}

void TDeviceService::Fail(TDeviceStep step, std::int32_t status, const QString& text) {
    const TDeviceFailure failure{step, status, text};
    FFailure = failure;
    FHost.TellFailure(failure);
}

// Replaces whatever session there was without closing it or waiting for it, so an earlier one has
// to go through ReleaseSession first.
void TDeviceService::CreateSession() {
    FSession = std::make_unique<TVelmFlash>();
}

void TDeviceService::Disconnect() {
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

QByteArray TDeviceService::ConfigText() const {
    return FSession ? FSession->ConfigText() : QByteArray();
}

void TDeviceService::DropConfigText() {
    if (FSession)
        FSession->ClearConfigText();
}

QString TDeviceService::SessionHostName() const {
    return FSession ? FSession->HostName() : QString();
}

QString TDeviceService::SessionPassword() const {
    return FSession ? FSession->Password : QString();
}

std::int32_t TDeviceService::Channel() const {
    return FSession ? FSession->Channel : FDevice.Channel;
}

void TDeviceService::StartLiveRead() {
    if (FSession)
        FSession->ReadLiveInfo(&FLiveInfo);
}

bool TDeviceService::LiveReadRunning() {
    return FSession && FSession->IsBusy();
}

bool TDeviceService::ReadLive() {
    if (!FSession)
        return false;
    FSession->ReadLiveInfo(&FLiveInfo);
    return WaitIdle();
}

bool TDeviceService::LastItemFailed() const {
    return FSession && FSession->Failed();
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

TDeviceService::TConnectOutcome TDeviceService::OpenAndRead() {
    return WithFailure([this] {
        TConnectOutcome outcome;
        if (!FSession)
            CreateSession();
        FDeviceLock = std::make_unique<Platform::TDeviceLock>(std::uint32_t(FDevice.SerialNumber));
        if (!FDeviceLock->Acquired()) {
            // A lock that cannot be made is no other program: the user is
            // told what is wrong and where, not sent looking for a program.
            const QString text =
                FDeviceLock->HeldByAnotherProgram()
                    ? QStringLiteral("The device with S/N %1 is in use by another program of "
                                     "yours. Close it there first.")
                          .arg(FDevice.SerialNumber)
                    : QStringLiteral("The device with S/N %1 cannot be opened without its lock. "
                                     "%2")
                          .arg(FDevice.SerialNumber)
                          .arg(FDeviceLock->ErrorString());
            FDeviceLock.reset();
            Fail(TDeviceStep::Lock, 0, text);
            return outcome;
        }
        {
            TBusyStep busy(FHost, QStringLiteral("Opening device..."));
            FSession->Password = FDevice.Password;
            FSession->Channel = FDevice.Channel;
            // The channel was chosen by its number: if the driver has since
            // given that number to another device, the session closes it
            // again and nothing of it is read.
            FSession->ExpectedSerial = std::uint32_t(FDevice.SerialNumber);
            FSession->Open();
            std::int32_t status = WaitForStep();
            if (status == SessionOtherDevice || status == NVR_ERR_NOT_FOUND)
                status = OpenOnItsChannelNow(&TVelmFlash::Open, status, 5000);
            if (status == SessionOtherDevice) {
                Fail(TDeviceStep::Open, status,
                     OtherDeviceText(FDevice.Channel, std::uint32_t(FDevice.SerialNumber),
                                     FSession->OpenedSerial(),
                                     QStringLiteral("Nothing of it was read.")));
                return outcome;
            }
            if (status != NVR_OK) {
                if (status == NVR_ERR_PASSWORD)
                    throw TVelmPasswordException();
                Fail(TDeviceStep::Open, status, ConnectFailureText(status));
                return outcome;
            }
        }

        {
            TBusyStep busy(FHost, QStringLiteral("Reading parameters..."));
            FSession->ReadConfig();
            const std::int32_t status = WaitForStep();
            FConnectionTestAllowed = status == NVR_OK;
            FHeldDocument = status == NVR_OK ? FSession->ConfigText() : QByteArray();
            switch (status) {
            case NVR_OK:
                break;
            case NVR_ERR_BLANK:
                FHost.Tell(TMessageKind::Information,
                           QStringLiteral("The parameter area is blank. This is a normal "
                                          "condition for new devices. Default settings will be "
                                          "used."));
                FSession->ClearConfigText();
                outcome.DefaultsInUse = true;
                if (FDevice.HWType == HwTypeNetwork)
                    FConnectionTestAllowed = true;
                break;
            case NVR_ERR_CHECKSUM:
                FHost.Tell(TMessageKind::Error,
                           QStringLiteral("The checksum of the parameter area is not correct. No "
                                          "parameters can be retrieved. Default settings will be "
                                          "used."));
                FSession->ClearConfigText();
                outcome.DefaultsInUse = true;
                break;
            default:
                Fail(TDeviceStep::Read, status,
                     QStringLiteral("Failed to read data from Norvel Remote Interface.\rError "
                                    "code %1\r")
                         .arg(StatusCodeText(status)));
                return outcome;
            }
        }

        {
            TBusyStep busy(FHost, QStringLiteral("Reading Device Information..."), true);
            DeviceAddressInfo record{};
            FSession->ReadAddressInfo(&record);
            WaitIdle();
            FAddressInfo = record;
        }

        // Only the maker's product numbers decide the pages.
        if (FDevice.EanHigh == MakerEanHigh) {
            outcome.Pages = ModelPages();
            if (ProductGroup(FDevice.EanLow) == GroupNone &&
                !FHost.AcceptUnknownProduct(
                    QStringLiteral("Unknown device! Turning can encryption off?"))) {
                outcome.Result = TConnectOutcome::Aborted;
                return outcome;
            }
        }
        outcome.Result = TConnectOutcome::Read;
        FSessionReady = true;
        return outcome;
    });
}

TDeviceService::TWriteOutcome TDeviceService::WriteSettings(const TEditorSettings& settings,
                                                            TRestart restart) {
    return WithFailure([&] {
        TWriteOutcome outcome;
        if (!FSessionReady || !FSession)
            return outcome;
        FSession->ClearConfigText();
        QStringList problems;
        const QByteArray text = BuildCheckedDocument(settings, FDevice, problems);
        if (!problems.isEmpty()) {
            FHost.ShowCheckResult(problems);
            outcome.Result = TWriteResult::Refused;
            return outcome;
        }
        if (text.isEmpty())
            return outcome;
        return WriteDocument(text, THistoryAction::Write, restart);
    });
}

TDeviceService::TWriteOutcome TDeviceService::RestoreVersion(const THistoryVersion& version,
                                                             TRestart restart) {
    return WithFailure([&] {
        TWriteOutcome outcome;
        if (!FSessionReady || !FSession)
            return outcome;
        if (!version.Usable() || version.Serial != std::uint32_t(FDevice.SerialNumber)) {
            Fail(TDeviceStep::Version, 0,
                 QStringLiteral("The version %1 cannot be restored: it %2.")
                     .arg(version.Id, version.Usable() ? QStringLiteral("belongs to another device")
                                                       : version.Problem));
            return outcome;
        }
        return WriteDocument(version.Document, THistoryAction::Restore, restart);
    });
}

TDeviceService::TWriteOutcome
TDeviceService::WriteDocument(const QByteArray& text, THistoryAction action, TRestart restart) {
    TWriteOutcome outcome;
    // The device's own judgement before anything is written.
    std::vector<char> reason(4096, '\0');
    if (RemoteLib.nvrConfigVerifyXml(text.constData(), reason.data(),
                                     std::int32_t(reason.size())) != 0) {
        // The reason may quote the document: it is text, not markup.
        FHost.ShowCheckResult({QStringLiteral("Error: nvrConfigSet failed:<br>"),
                               FromDeviceText(reason.data(), reason.size()).toHtmlEscaped()});
        outcome.Result = TWriteResult::Refused;
        return outcome;
    }
    // A restored document brings its own protection: the session reopens
    // the restarted device with the password it sets.
    QString password = FDevice.Password;
    if (action == THistoryAction::Restore)
        password = DocumentDevicePassword(text);

    {
        TRestoreProgress restoreProgress(FHost);
        FHost.SetProgress(QStringLiteral("Reopening device..."));
        std::int32_t opened = NVR_OK;
        if (!ReopenChosenDevice(&TVelmFlash::ReopenForWrite, opened)) {
            if (opened == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            return outcome;
        }
        const std::optional<QString> kept = KeepDeviceVersion(action);
        if (!kept)
            return outcome;
        FHost.SetProgress(QStringLiteral("Writing parameters..."));
        FSession->WriteConfig(text);
        std::int32_t written = WaitForStep();
        bool late = false;
        if (written == SessionWaitTimedOut) {
            // The device may have taken the document or not: what it held
            // stays kept, and the device is waited for until it tells.
            const std::optional<std::int32_t> answer = LateAnswer();
            if (!answer) {
                outcome.Result = TWriteResult::NoAnswer;
                outcome.Problem = QStringLiteral("the device did not answer while it was written; "
                                                 "whether it took the settings is unknown");
                RecordOutcome(kept, QStringLiteral("unknown: the device did not answer while it "
                                                   "was written"));
                Fail(TDeviceStep::Write, written,
                     QStringLiteral("The device with S/N %1 did not answer while the parameters "
                                    "were written, nor in the %2 s after. Whether it took them is "
                                    "unknown.\rThe configuration it held before is kept in its "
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
            Fail(TDeviceStep::Write, written,
                 QStringLiteral("Failed to write data to Norvel Remote Interface.\rError code %1\r")
                     .arg(StatusCodeText(written)));
            return outcome;
        }
        FConnectionTestAllowed = true;
        FDevice.Password = password;
        FSession->Password = FDevice.Password;
        bool reopened = false;
        outcome.Result = RestartDevice(restart, &reopened);
        if (outcome.Result != TWriteResult::Written) {
            outcome.Problem = QStringLiteral("written, but it did not answer after its restart");
            RecordOutcome(kept, QStringLiteral("written; not confirmed: the device did not answer "
                                               "after its restart"));
        } else if (reopened) {
            ConfirmWritten(text, outcome);
            RecordOutcome(kept, outcome.Result == TWriteResult::Written
                                    ? QStringLiteral("written and confirmed")
                                    : (outcome.Result == TWriteResult::NotReadBack
                                           ? QStringLiteral("unknown: ")
                                           : QStringLiteral("failed: ")) +
                                          outcome.Problem);
            if (late && outcome.Result == TWriteResult::Written)
                FHost.Tell(TMessageKind::Information,
                           QStringLiteral("The device with S/N %1 answered late, but it took the "
                                          "settings: it holds what was written.")
                               .arg(FDevice.SerialNumber));
        } else {
            // A network device handed back to the library is not opened
            // again: what it holds is not read.
            RecordOutcome(kept, QStringLiteral("written"));
        }
    }
    return outcome;
}

std::optional<std::int32_t> TDeviceService::LateAnswer() {
    FHost.SetProgress(QStringLiteral("Waiting for the device to answer..."));
    if (!WaitIdle(LateAnswerLimitMs))
        return std::nullopt;
    return FSession->LastStatus();
}

void TDeviceService::ConfirmWritten(const QByteArray& written, TWriteOutcome& outcome) {
    FHost.SetProgress(QStringLiteral("Reading parameters back..."));
    FSession->ReadConfig();
    const std::int32_t status = WaitForStep();
    if (status != NVR_OK && status != NVR_ERR_BLANK && status != NVR_ERR_CHECKSUM) {
        outcome.Result = TWriteResult::NotReadBack;
        outcome.Problem = QStringLiteral("written, but what it holds could not be read back");
        FSession->SetConfigText(written);
        Fail(TDeviceStep::Confirm, status,
             QStringLiteral("The device with S/N %1 restarted, but what it holds now could not be "
                            "read back, so it is not confirmed that it took the settings.\rError "
                            "code %2\r")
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
        outcome.Result = TWriteResult::NotAsWritten;
        outcome.Problem =
            QStringLiteral("the device refused the settings and runs on factory settings");
        if (!differences.isEmpty())
            outcome.Problem += QStringLiteral(" (%1 not as written)").arg(FieldNames(differences));
        // The editor keeps showing what was written: the user may try again.
        FSession->SetConfigText(written);
        Fail(TDeviceStep::Confirm, status,
             QStringLiteral("The device with S/N %1 restarted, but it did not take the settings "
                            "that were written: it runs on factory settings.\r\rWritten -> "
                            "now:\r%2\r\rThe configuration it held before is kept in its history.")
                 .arg(FDevice.SerialNumber)
                 .arg(ChangeLines(differences).join(QLatin1Char('\r'))));
        return;
    }
    if (!differences.isEmpty()) {
        outcome.Result = TWriteResult::NotAsWritten;
        outcome.Problem = QStringLiteral("the device holds other settings than were written: ") +
                          FieldNames(differences);
        // The session's text is what the device holds: the editor shows it.
        Fail(TDeviceStep::Confirm, status,
             QStringLiteral("The device with S/N %1 restarted, but it does not hold the settings "
                            "that were written.\r\rWritten -> held:\r%2\r\rThe configuration it "
                            "held before is kept in its history.")
                 .arg(FDevice.SerialNumber)
                 .arg(ChangeLines(differences).join(QLatin1Char('\r'))));
        return;
    }
    outcome.Result = TWriteResult::Written;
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
    FSession->ReadConfig();
    const std::int32_t status = WaitForStep();
    if (status == NVR_ERR_BLANK || status == NVR_ERR_CHECKSUM ||
        (status == NVR_OK && FSession->ConfigText().isEmpty())) {
        FHeldDocument.clear();
        return QString(); // nothing the device could give back
    }
    if (status != NVR_OK) {
        Fail(TDeviceStep::Keep, status,
             QStringLiteral("The configuration that the device holds could not be read to keep it "
                            "in its history, so nothing was changed on the device.\rError code "
                            "%1\r")
                 .arg(StatusCodeText(status)));
        return std::nullopt;
    }
    FHeldDocument = FSession->ConfigText();
    QString id;
    QString problem;
    if (!FHistory.Save(std::uint32_t(FDevice.SerialNumber), FSession->ConfigText(), action, &id,
                       &problem)) {
        Fail(TDeviceStep::Keep, 0,
             QStringLiteral("The configuration that the device holds could not be kept in its "
                            "history, so nothing was changed on the device.\r%1")
                 .arg(problem));
        return std::nullopt;
    }
    return id;
}

bool TDeviceService::ReopenChosenDevice(void (TVelmFlash::*reopen)(), std::int32_t& status) {
    const auto serial = std::uint32_t(FDevice.SerialNumber);
    // Writing or erasing goes only to the device the user chose. Any process
    // may have had the driver number the channels anew, so the chosen
    // device's channel is looked up now, and the device that answers there
    // must say that it is the chosen one.
    const std::optional<std::int32_t> channel =
        FindDeviceChannel(FDevice.SerialNumber, FDevice.IsRemote != 0);
    if (!channel) {
        status = NVR_ERR_NOT_FOUND;
        Fail(TDeviceStep::Reopen, status, ConnectFailureText(status));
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
        Fail(TDeviceStep::Reopen, status,
             OtherDeviceText(*channel, serial, FSession->OpenedSerial(),
                             QStringLiteral("Nothing was changed on either device.")));
    else if (status != NVR_ERR_PASSWORD)
        Fail(TDeviceStep::Reopen, status, ConnectFailureText(status));
    return false;
}

void TDeviceService::CycleStoredDevice(std::int32_t serial, TRestartWait wait) {
    RemoteDeviceInfo* record = FSnapshot.FindRemoteDevice(serial);
    if (record)
        record->SetConnectRequest(0);
    FSnapshot.StoreRemoteDevices();
    // The library needs the time to drop the connection before it is renewed:
    // the connection is dropped once the driver lists no channel of it.
    if (wait == TRestartWait::FixedPauses) {
        Platform::Pause(DropConnectionMs);
    } else {
        const std::uint64_t start = Platform::Clock().TickCount();
        while (FindDeviceChannel(serial, true) &&
               Platform::Clock().TickCount() - start < DropConnectionMs)
            Platform::Pause(RestartPollMs);
    }
    if (record)
        record->SetConnectRequest(1);
    FSnapshot.StoreRemoteDevices();
}

TDeviceService::TWriteResult TDeviceService::RestartDevice(TRestart restart, bool* reopened) {
    FHost.SetProgress(QStringLiteral("Restarting device..."));
    const bool asking = restart.Wait == TRestartWait::AskUntilAnswered;
    std::uint64_t start = 0;
    if (asking) {
        // The device goes down as the session that wrote or erased closes:
        // whatever answers after the close is the device after its restart.
        FSession->Close();
        WaitForStep();
        start = Platform::Clock().TickCount();
    }
    if (FDevice.IsRemote) {
        if (!asking)
            FSession->Close();
        CycleStoredDevice(FDevice.SerialNumber, restart.Wait);
        if (FOptions.UseChannel != -1)
            return TWriteResult::Written;
        if (restart.Policy == TRestartPolicy::HandBack)
            return TWriteResult::Written;
    }
    const std::int32_t status =
        asking ? AskUntilAnswered(start, ReopenLimitMs) : ReopenAfterRestart();
    if (status == NVR_OK) {
        if (reopened)
            *reopened = true;
        return TWriteResult::Written;
    }
    if (status == NVR_ERR_PASSWORD)
        throw TVelmPasswordException();
    if (status == SessionOtherDevice)
        Fail(TDeviceStep::Restart, status,
             OtherDeviceText(FSession->Channel, std::uint32_t(FDevice.SerialNumber),
                             FSession->OpenedSerial(),
                             QStringLiteral("It was closed again; whether the chosen device came "
                                            "back is not known.")));
    else
        Fail(TDeviceStep::Restart, status,
             QStringLiteral("Failed to restart Norvel Remote Interface.\rError code %1\rMake sure "
                            "it is connected.")
                 .arg(StatusCodeText(status)));
    return FDevice.IsRemote ? TWriteResult::Gone : TWriteResult::NotBack;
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

std::int32_t TDeviceService::AskUntilAnswered(std::uint64_t start, std::uint64_t limitMs) {
    FSession->ExpectedSerial = std::uint32_t(FDevice.SerialNumber);
    std::int32_t status = NVR_ERR_NOT_FOUND;
    for (;;) {
        // Its channel may come back under another number: any process may
        // have the driver enumerate the channels meanwhile.
        if (const std::optional<std::int32_t> channel =
                FindDeviceChannel(FDevice.SerialNumber, FDevice.IsRemote != 0)) {
            FDevice.Channel = *channel;
            FSession->Channel = *channel;
            FSession->Open();
            const std::uint64_t spent = Platform::Clock().TickCount() - start;
            status = WaitForStep(limitMs > spent ? limitMs - spent : 0);
            // Another device that answered on the channel was closed again
            // at once: the channels moved between the look and the open, and
            // the chosen one is looked for anew.
            if (status == NVR_OK || status == NVR_ERR_PASSWORD || status == SessionWaitTimedOut)
                return status;
        }
        if (Platform::Clock().TickCount() - start >= limitMs)
            return status;
        Platform::Pause(RestartPollMs);
    }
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

TDeviceService::TResetOutcome TDeviceService::FactoryReset(TRestart restart) {
    return WithFailure([&] {
        TResetOutcome outcome;
        if (!FSession)
            return outcome;
        // Enter never erases: No is the default, whoever asked. A device that
        // was read has what it holds kept in its history before the erase, so
        // the reset can be undone; one whose password was lost cannot be read.
        const TResetRequest request =
            FSessionReady ? TResetRequest::KeptFirst : TResetRequest::Unread;
        const QString undo = request == TResetRequest::KeptFirst
                                 ? QStringLiteral("The current configuration is kept in History "
                                                  "and can be restored from there.")
                                 : QStringLiteral("The operation can not be undone.");
        if (!FHost.ConfirmFactoryReset(
                request, QStringLiteral("This will erase all settings in the device, including "
                                        "the password.\r%1\rDo you want to continue?")
                             .arg(undo)))
            return outcome;
        FHost.Tell(TMessageKind::Information,
                   QStringLiteral("The reset operation will commence now. When it is finished, "
                                  "this application will close as you will lose contact with "
                                  "device. "));
        outcome.Result = TResetResult::Failed;
        FHost.SetInputEnabled(false);
        FSession->ClearConfigText();
        TRestoreProgress restoreProgress(FHost);
        FHost.SetProgress(QStringLiteral("Reopening device..."));
        std::int32_t opened = NVR_OK;
        if (!ReopenChosenDevice(&TVelmFlash::OpenForErase, opened)) {
            if (opened == NVR_ERR_PASSWORD)
                throw TVelmPasswordException();
            FHost.SetInputEnabled(true);
            return outcome;
        }
        // A user who logged in keeps what the device held; one who lost the
        // password resets it without reading it.
        std::optional<QString> kept = QString();
        if (request == TResetRequest::KeptFirst)
            kept = KeepDeviceVersion(THistoryAction::FactoryReset);
        if (!kept) {
            FSession->ClearConfigText();
            FHost.SetInputEnabled(true);
            return outcome;
        }
        FSession->ClearConfigText();
        FHost.SetProgress(QStringLiteral("Erasing configuration..."));
        FSession->ClearConfig();
        std::int32_t erased = WaitForStep();
        bool late = false;
        if (erased == SessionWaitTimedOut) {
            // Erased or not: what it held stays kept, and the device is
            // waited for until it tells.
            const std::optional<std::int32_t> answer = LateAnswer();
            if (!answer) {
                outcome.Note = QStringLiteral("the device did not answer while it was erased; "
                                              "whether it was erased is unknown");
                RecordOutcome(kept, QStringLiteral("unknown: the device did not answer while it "
                                                   "was erased"));
                Fail(TDeviceStep::Erase, erased,
                     QStringLiteral("The device with S/N %1 did not answer while its parameter "
                                    "area was erased, nor in the %2 s after. Whether it was "
                                    "erased is unknown.\rThe configuration it held before is "
                                    "kept in its history.")
                         .arg(FDevice.SerialNumber)
                         .arg(LateAnswerLimitMs / 1000));
                FHost.SetInputEnabled(true);
                return outcome;
            }
            erased = *answer;
            late = true;
        }
        if (erased != NVR_OK) {
            FHistory.Remove(std::uint32_t(FDevice.SerialNumber), *kept);
            Fail(TDeviceStep::Erase, erased,
                 QStringLiteral("Failed to erase the parameter area in Norvel Remote "
                                "Interface.\rError code %1\rMake sure it is connected.")
                     .arg(StatusCodeText(erased)));
            FHost.SetInputEnabled(true);
            return outcome;
        }
        RecordOutcome(kept, QStringLiteral("erased"));
        FHeldDocument.clear();
        if (late) {
            outcome.Note = QStringLiteral("the device answered only after the program's wait; it "
                                          "was erased");
            FHost.Tell(TMessageKind::Information,
                       QStringLiteral("The device with S/N %1 answered late, but its parameter "
                                      "area was erased.")
                           .arg(FDevice.SerialNumber));
        }
        FConnectionTestAllowed = false;
        FSession->Password.clear();
        RestartDevice(restart); // the program closes in any case
        outcome.Result = TResetResult::Erased;
        return outcome;
    });
}

// Does nothing until a read or write has allowed the test, so callers need not check first. The
// wait keeps the next item from starting before this one ends or 5 seconds pass.
void TDeviceService::EstablishConnection() {
    if (!FConnectionTestAllowed || !FSession)
        return;
    FSession->ConnectionTestOn();
    WaitIdle();
}

void TDeviceService::SuspendConnectionTest() {
    if (!FConnectionTestAllowed || !FSession)
        return;
    FSession->ConnectionTestOff();
    WaitIdle();
}

bool TDeviceService::AskRestartAfterRemoval() {
    return FHost.RestartAfterRemoval(
        QStringLiteral("The device was removed. The program will now terminate.\rYou must restart "
                       "this program before you can access the device again.\r\rDo you want to "
                       "restart the program now?"));
}
