#pragma once

// What the command line does to many devices: finding them, their
// passwords, and running one job per device on a few threads, each with the
// same device operations as the window.

#include "core/startup_options.h"
#include "device/api/remote_device_info.h"
#include "device/channel_facts.h"
#include "device/device_finder.h"
#include "device/device_snapshot.h"
#include "device/velm.h"
#include "service/device_service.h"
#include "service/service_host.h"
#include "settings/settings_fields.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// A device the command names and how it is reached: its channel's
// descriptor, and its discovery record when the library keeps a connection
// to it over the network. A problem says why it cannot be worked with.
struct TTarget {
    std::uint32_t Serial = 0;
    std::optional<TVelm> Device;
    std::optional<RemoteDeviceInfo> Record;
    QString Problem;
    bool Missing = false;     // no device has this serial number
    bool Refused = false;     // attached, but a rule of the selection refuses it (the problem)
    bool Interrupted = false; // Ctrl+C came while it was being connected

    // The problem as the device's outcome says it.
    QString Outcome() const { return Refused ? QStringLiteral("refused: ") + Problem : Problem; }
};

// Asks the LAN which devices stand on it, into the snapshot, which keeps
// every one the discovery reports.
void DiscoverDevices(TDeviceSnapshot& snapshot);

// Finds the devices: on their CAN channels (with the selection's rules), and
// for a device that is only on the LAN and free, asks the library to connect
// it and waits for its channel. Every serial gets a target, in order.
class TTargetFinder {
public:
    explicit TTargetFinder(bool anyDevice) : FAnyDevice(anyDevice) {}
    // Withdraws the connections it asked for.
    ~TTargetFinder();
    TTargetFinder(const TTargetFinder&) = delete;
    TTargetFinder& operator=(const TTargetFinder&) = delete;

    std::vector<TTarget> Find(const std::vector<std::uint32_t>& serials);
    // Every device on a channel, of one product when productEan is given (as
    // ParseProductNumber reads it; any other text matches none); the ones
    // that a rule refuses with their reason. With lan, then every device
    // that answers discovery and is on no channel, in discovery's order, as
    // Find takes it: a free one is connected.
    std::vector<TTarget> All(const QString& productEan, bool lan = false);
    // The device on a channel, with what keeps it from being worked with:
    // the selection's rules refuse a product that is not known (without
    // --any-device), a Hallgard Link3 over the network and a hardware type 48
    // device with too old a firmware.
    static TTarget FromChannel(const TChannelFacts& facts, bool anyDevice);
    // The LAN as discovery found it (asked once, as Find asks it).
    const TDeviceSnapshot& Lan() {
        Discover();
        return FSnapshot;
    }

private:
    void Discover();
    // The targets of devices that are only on the LAN (indexes into
    // targets, each with its serial number): each with the problem that
    // keeps it from being worked with, or connected.
    void ReachOnLan(std::vector<TTarget>& targets, const std::vector<size_t>& onLan);

    bool FAnyDevice;
    bool FDiscovered = false;
    TDeviceSnapshot FSnapshot;
    TDeviceFinder FFinder{FSnapshot};
};

// Where the passwords come from: a file of one line (one password for every
// device) or of lines "SERIAL PASSWORD", else $NORVEL_PASSWORD.
class TPasswords {
public:
    // False with a message when the file cannot be read.
    bool Load(const QString& file, QString& problem);
    QString For(std::uint32_t serial) const;

private:
    QString FDefault;
    QHash<std::uint32_t, QString> FBySerial;
};

// The outcome of one device's job, as the command reports it.
struct TJobResult {
    std::uint32_t Serial = 0;
    enum class TState { Done, Failed, Skipped } State = TState::Failed;
    QString Summary;               // one line: what was done, or why not
    QStringList Messages;          // what the device operations said
    QStringList Notes;             // what is worth knowing of a device that is done
    QList<TFieldChange> Changes;   // diff and apply: field by field
    QList<TSettingField> Settings; // show
    QJsonObject Addresses;         // show
    QJsonObject Link;              // show and list: the link, when it was read
};

// The answers a job gives to the device operations' questions: on a command
// line there is no one to ask. An unknown product of the maker is worked
// with; the program is never started again after a removal.
struct TJobAnswers {
    bool ConfirmReset = false;
};

// How a job's device is restarted after a write or an erase: like Apply, it
// is waited for after its restart, wherever it is, by asking it until it
// answers (nobody watches the pauses).
inline constexpr TRestart JobRestart{TRestartPolicy::Reopen, TRestartWait::AskUntilAnswered};

// One job: its device, the device operations on it, and what they said.
// A job runs on its own thread and is the host of its operations: their
// questions take its answers, and their messages, failures and check
// results land in its result, one line each, as do the boxes that lower
// layers show on its thread (see InstallCommandLineBoxes).
class TJob : public TServiceHost {
public:
    TJob(const TTarget& target, const QString& password, const TJobAnswers& answers,
         const std::function<void(const QString&)>& progress);
    ~TJob() override;
    TJob(const TJob&) = delete;
    TJob& operator=(const TJob&) = delete;

    TDeviceService& Service() { return FService; }
    TJobResult& Result() { return FResult; }
    // Opens and reads the device; false with the reason in the result.
    bool Connect();
    // The live link: the state, and for a wireless device its signal and
    // speed. Needs the device open.
    QJsonObject ReadLink();
    // Fails the job with a summary, keeping what the operations said.
    void Fail(const QString& summary);
    // Why a write did not reach the device, in a line for a summary: the
    // failure that stopped it, or the last line of the check that refused
    // it; empty when neither was told.
    QString WhyNotWritten(const TDeviceService::TWriteOutcome& outcome) const;

    QString Progress() const override { return FProgress; }
    void SetProgress(const QString& text) override;
    void ShowBusy() override {}
    void EndBusy() override {}
    void SetInputEnabled(bool) override {}
    void ShowCheckResult(const QStringList& lines) override;
    bool AcceptUnknownProduct(const QString& question) override;
    bool ConfirmFactoryReset(TResetRequest request, const QString& question) override;
    bool RestartAfterRemoval(const QString& question) override;
    void Tell(TMessageKind kind, const QString& text) override;
    void TellFailure(const TDeviceFailure& failure) override;

private:
    TStartupOptions FOptions;
    TDeviceSnapshot FSnapshot;
    TDeviceService FService;
    TTarget FTarget;
    QString FPassword;
    TJobAnswers FAnswers;
    std::function<void(const QString&)> FProgressLine;
    QString FProgress;
    // The check's last findings, as plain lines.
    QStringList FCheckLines;
    TJobResult FResult;
};

// Ctrl+C, SIGTERM and SIGHUP ask to stop. While no device has been changed
// the command ends at once; afterwards a job not yet started is skipped, one
// that writes finishes its write and restart, and the outcomes are reported.
bool Interrupted();
void InstallInterruptHandler();
void ResetInterruptForTesting();

// Marks a device being written, erased or restored while it lives; check
// Interrupted() once it is made, before the device is changed.
class TDeviceChangeScope {
public:
    TDeviceChangeScope();
    ~TDeviceChangeScope();
    TDeviceChangeScope(const TDeviceChangeScope&) = delete;
    TDeviceChangeScope& operator=(const TDeviceChangeScope&) = delete;
};

// The message layer's boxes on a command line (the device operations ask
// their job instead; these come from the layers below): one shown on a job's
// thread goes into the job's messages, any other to `unowned` (standard
// error); each is answered as if closed.
void InstallCommandLineBoxes(std::function<void(const QString&)> unowned);

// Runs work for each target on at most `threads` threads at a time; the
// results in the targets' order. A target with a problem fails without a
// job, and after an interrupt the rest are skipped. `finished`, when given,
// is called with each target's index and result as soon as it is final, on
// the thread that ran it.
using TJobWork = std::function<void(TJob& job)>;
using TJobFinished = std::function<void(size_t index, const TJobResult& result)>;
std::vector<TJobResult> RunJobs(const std::vector<TTarget>& targets, const TPasswords& passwords,
                                const TJobAnswers& answers, int threads,
                                const std::function<void(const QString&)>& progress,
                                const TJobWork& work, const TJobFinished& finished = {});

// A failure's text on one line, as a summary says it.
QString FailureLine(const TDeviceFailure& failure);

// HTML lines of the check as plain text lines.
QStringList PlainLines(const QStringList& html);
