#pragma once

#include "core/startup_options.h"
#include "device/net_address.h"
#include "device/velm.h"
#include "service/device_history.h"
#include "service/service_host.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace Platform {
class TDeviceLock;
}
class TDeviceSnapshot;
class TVelmFlash;
struct TEditorSettings;

// What follows the restart after a write or an erase: a device on a CAN
// channel is always opened again; a network device only with Reopen (Apply
// and the command line wait for it), with HandBack it is left to the library
// (OK: the program ends).
enum class TRestartPolicy { Reopen, HandBack };

// How the restarted device is waited for. FixedPauses: the window's pauses,
// 5 s for the restart and then an open every second (a network device's
// connection is renewed after a 5 s pause). AskUntilAnswered: the device is
// asked every RestartPollMs from the moment the written session closed (which
// is when it goes down) until it is back on a channel and an open of it
// answers, within the same 20 s; a network device's connection is renewed
// as soon as the driver no longer lists its old channel.
enum class TRestartWait { FixedPauses, AskUntilAnswered };
inline constexpr std::uint32_t RestartPollMs = 200;

// What the caller chooses for the restart after a write or an erase. A
// policy alone keeps the window's pauses.
struct TRestart {
    constexpr TRestart(TRestartPolicy policy, TRestartWait wait = TRestartWait::FixedPauses)
        : Policy(policy), Wait(wait) {}
    TRestartPolicy Policy;
    TRestartWait Wait;
};

// The device operations of the program, without windows: connecting to a
// chosen device and reading it, writing settings and restarting the device,
// the factory reset, and keeping the connection up. The main window and the
// command line run the same operations; what they show while one runs, the
// questions and the messages go to the host they supply.
//
// An operation waits for the device while the caller's messages keep being
// processed, so whoever calls one must be ready for its own handlers to run
// meanwhile. A refused password raises TVelmPasswordException; the library
// loading errors pass through.
class TDeviceService {
public:
    TDeviceService(const TStartupOptions& options, TDeviceSnapshot& snapshot, TServiceHost& host);
    ~TDeviceService();
    TDeviceService(const TDeviceService&) = delete;
    TDeviceService& operator=(const TDeviceService&) = delete;

    // The device the user chose; its password is the one the session opens
    // it with, and the one the editor changes.
    TVelm& Device() { return FDevice; }
    const TVelm& Device() const { return FDevice; }

    // The discovery snapshot that the selection fills and the restart of a
    // network device renews.
    TDeviceSnapshot& Snapshot() { return FSnapshot; }

    // Makes the session (it loads the remote device library); OpenAndRead
    // makes it when there is none.
    void CreateSession();
    bool HasSession() const { return FSession != nullptr; }
    // The session itself, for the network scan, whose dialog runs its own
    // items on it; null before CreateSession.
    TVelmFlash* Session() const { return FSession.get(); }
    // Closes the session, waits for it at most 5 s, releases it and
    // withdraws a connection request that the program made for the device.
    // The session is no longer ready.
    void Disconnect();

    // The device's parameters were read or written: the connection test may
    // run.
    bool ConnectionTestAllowed() const { return FConnectionTestAllowed; }
    // The device was opened and read: writing may run. OpenAndRead makes the
    // session ready, Disconnect ends that.
    bool SessionReady() const { return FSessionReady; }

    // What the session holds: the configuration text (what the device held
    // when it was read, what was written, or what it holds after a write
    // when that differs; empty for a blank or damaged area), the host name
    // and the password it opens the device with.
    QByteArray ConfigText() const;
    // The editor could not read the text: it is dropped.
    void DropConfigText();
    QString SessionHostName() const;
    QString SessionPassword() const;
    // The channel the session opens the device on; the device's own before
    // there is a session.
    std::int32_t Channel() const;

    // The addresses read when connecting, and the block the live status
    // reads into.
    const DeviceAddressInfo& AddressInfo() const { return FAddressInfo; }
    const LiveLinkInfo& LiveInfo() const { return FLiveInfo; }
    // Starts a reading of the live status into LiveInfo(); it is there once
    // LiveReadRunning() says false.
    void StartLiveRead();
    // Whether the session's last item still runs (waits for it at most
    // 20 ms); false without a session.
    bool LiveReadRunning();
    // Reads the live status and waits for it: false when there is no
    // session or the wait ran out.
    bool ReadLive();
    // Whether the session's last item failed (the device did not answer it).
    bool LastItemFailed() const;

    // Which pages the editor shows for the chosen device.
    struct TModelPages {
        bool ShowModelPages = false;    // Configuration, Security and Status
        bool ShowCanEncryption = false; // the CAN encryption password
        bool SsidEditable = true;
    };

    // Opens the chosen device, reads its parameters and addresses, and
    // decides its pages. Read: the session is ready. Stopped: the failure was
    // told (the window stays, not ready); Aborted: the host refused an
    // unknown product. A device that another program of the user has open is
    // not opened.
    struct TConnectOutcome {
        enum { Read, Stopped, Aborted } Result = Stopped;
        bool DefaultsInUse = false; // blank or damaged parameters
        TModelPages Pages;
        std::optional<TDeviceFailure> Failure; // the one the host was told
    };
    TConnectOutcome OpenAndRead();

    // Waits for the session's last item; false when the limit ran out.
    bool WaitIdle(std::uint64_t limitMs = 5000);

    enum class TWriteResult {
        // Nothing went to the device (Failure says why, when a step failed).
        NotWritten,
        // The check or the device library refused the document; the host
        // was shown why.
        Refused,
        // The device did not answer while it was written: whether it took
        // the document is unknown.
        NoAnswer,
        // The device took it, came back and holds it, or it was handed back
        // to the library after its restart.
        Written,
        // It went to the device, which did not answer after its restart.
        NotBack,
        // It went to a network device, which did not come back: the window
        // closes.
        Gone,
        // The device came back, but what it holds could not be read: unknown.
        NotReadBack,
        // The device holds other settings, or runs on factory settings.
        NotAsWritten,
    };
    // The outcome of a write. Problem: why it is not Written, in a few words
    // for a summary (from NoAnswer on). Failure: the failure the host was
    // told, when there was one.
    struct TWriteOutcome {
        TWriteResult Result = TWriteResult::NotWritten;
        QString Problem;
        std::optional<TDeviceFailure> Failure;
        // The document went to the device, so the editor is to be filled
        // again from ConfigText() (what was written, or what the device holds
        // when that differs).
        bool Reached() const {
            return Result != TWriteResult::NotWritten && Result != TWriteResult::Refused &&
                   Result != TWriteResult::NoAnswer;
        }
    };
    // Checks and writes the settings, restarts the device and, where the
    // device is opened again, reads back what it holds.
    TWriteOutcome WriteSettings(const TEditorSettings& settings, TRestart restart);
    // Writes a kept version's document as it was saved, after the device
    // library's verification, and restarts the device, as WriteSettings does.
    // An unusable version is refused.
    TWriteOutcome RestoreVersion(const THistoryVersion& version, TRestart restart);

    // Where the configurations the devices held before each write, factory
    // reset or restore are kept. Nothing changes on a device unless its
    // configuration was kept first.
    TDeviceHistory& History() { return FHistory; }

    enum class TResetResult { Declined, Failed, Erased };
    // Result: after Erased the program ends, the device is gone from it;
    // Failed also after an erase whose outcome is not known (the device did
    // not answer). Note: the outcome in a few words when it is worth telling
    // (an erase that answered late, or not at all). Failure: the failure the
    // host was told, when there was one.
    struct TResetOutcome {
        TResetResult Result = TResetResult::Declined;
        QString Note;
        std::optional<TDeviceFailure> Failure;
    };
    // Asks, erases the device's parameters and restarts it.
    TResetOutcome FactoryReset(TRestart restart);

    // What the device holds, as the program last read it there (when
    // connecting, before each change, and after a write): the document, or
    // nothing when the parameter area is blank or damaged.
    const QByteArray& HeldDocument() const { return FHeldDocument; }

    // The library's connection test, while the parameters allow it: on, and
    // off for a while (the network scan).
    void EstablishConnection();
    void SuspendConnectionTest();

    // Asks the host, after the device's removal, whether to start the
    // program again.
    bool AskRestartAfterRemoval();

private:
    // Waits for one step; its status, or the time-out code 0x102.
    std::int32_t WaitForStep(std::uint64_t limitMs = 5000);
    // Tells the host of a failure; the operation's outcome carries it.
    void Fail(TDeviceStep step, std::int32_t status, const QString& text);
    // Runs an operation's steps: its outcome with the failure the host was
    // told meanwhile.
    template <class TSteps> auto WithFailure(TSteps steps);
    // The restart after a write or an erase: its result (Written when the
    // device is back or handed back). reopened: the session is open on the
    // device again.
    TWriteResult RestartDevice(TRestart restart, bool* reopened = nullptr);
    // Opens the restarted device again: the status of the open.
    std::int32_t ReopenAfterRestart();
    // Asks the restarting device until an open of it answers, or until
    // limitMs have passed since start (on the program's clock): the status
    // of the last open, NVR_ERR_NOT_FOUND when it never had a channel.
    std::int32_t AskUntilAnswered(std::uint64_t start, std::uint64_t limitMs);
    // After an open that did not reach the chosen device (status): the
    // driver enumerates its channels anew, and the device is opened once more
    // on the channel it has now. The status of that open, or the given one
    // when the device is on no channel.
    std::int32_t OpenOnItsChannelNow(void (TVelmFlash::*open)(), std::int32_t status,
                                     std::uint64_t limitMs);
    // Withdraws and renews the library's connection to a network device,
    // with the pause the library needs in between.
    void CycleStoredDevice(std::int32_t serial, TRestartWait wait);
    // Reopens for writing or erasing the chosen device, on the channel it has
    // now; an open that reaches another device is closed again at once. The
    // host is told of a failure; false then, with the status of the open
    // when it was the password.
    bool ReopenChosenDevice(void (TVelmFlash::*reopen)(), std::int32_t& status);
    // After a step's wait ran out: waits longer for the device's late answer
    // (the step's status), or nullopt when it still does not answer.
    std::optional<std::int32_t> LateAnswer();
    // After a write and the restart: reads what the device now holds and
    // compares it with what was written; tells of a difference.
    void ConfirmWritten(const QByteArray& written, TWriteOutcome& outcome);
    // Notes the outcome of a change in the version kept before it.
    void RecordOutcome(const std::optional<QString>& kept, const QString& outcome);
    // Reads what the opened device holds and keeps it as a version; the id
    // of the version, empty when a blank or damaged area left nothing to
    // keep. Nullopt after the host was told why nothing may change.
    std::optional<QString> KeepDeviceVersion(THistoryAction action);
    // Verifies the document, keeps the device's version, writes the document
    // and restarts the device.
    TWriteOutcome WriteDocument(const QByteArray& text, THistoryAction action, TRestart restart);
    TModelPages ModelPages() const;

    const TStartupOptions& FOptions;
    TDeviceSnapshot& FSnapshot;
    TServiceHost& FHost;
    std::unique_ptr<TVelmFlash> FSession;
    // Held while the session has the device open: no other program of the
    // user opens it meanwhile.
    std::unique_ptr<Platform::TDeviceLock> FDeviceLock;
    TVelm FDevice;
    TDeviceHistory FHistory;
    QByteArray FHeldDocument;
    DeviceAddressInfo FAddressInfo{};
    LiveLinkInfo FLiveInfo{};
    // The failure told during the operation that runs.
    std::optional<TDeviceFailure> FFailure;
    bool FConnectionTestAllowed = false;
    bool FSessionReady = false;
};
