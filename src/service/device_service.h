#pragma once

#include "core/startup_options.h"
#include "device/net_address.h"
#include "device/velm.h"
#include "service/device_history.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QObject;
namespace Platform {
class TDeviceLock;
}
class TDeviceSnapshot;
class TOperationDisplay;
class TVelmFlash;
struct TEditorSettings;

// The device operations of the program, without windows: connecting to a
// chosen device and reading it, writing settings and restarting the device,
// the factory reset, and keeping the connection up. The main window and the
// command line run the same operations; what they show while one runs goes
// to the display they supply, questions and messages to the message layer.
//
// An operation waits for the device while the caller's messages keep being
// processed, so whoever calls one must be ready for its own handlers to run
// meanwhile. A refused password raises TVelmPasswordException; the library
// loading errors pass through.
class TDeviceService {
public:
    TDeviceService(const TStartupOptions& options, TDeviceSnapshot& snapshot,
                   TOperationDisplay& display);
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

    // The session, once made (it loads the remote device library).
    void CreateSession();
    TVelmFlash* Session() const { return FSession.get(); }
    // Closes the session, waits for it at most 5 s, releases it and
    // withdraws a connection request that the program made for the device.
    void ReleaseSession();

    // The device's parameters were read or written: the connection test may
    // run.
    bool ConnectionTestAllowed() const { return FConnectionTestAllowed; }
    // The device is open and its settings are shown: writing may run.
    bool SessionReady() const { return FSessionReady; }
    void SetSessionReady(bool ready) { FSessionReady = ready; }
    // Apply reopens a network device after its restart; OK does not.
    bool ApplyInProgress() const { return FApplyInProgress; }
    void SetApplyInProgress(bool applying) { FApplyInProgress = applying; }

    // The addresses read when connecting, and the block the live status
    // reads into.
    const DeviceAddressInfo& AddressInfo() const { return FAddressInfo; }
    LiveLinkInfo& LiveInfo() { return FLiveInfo; }

    // Which pages the editor shows for the chosen device.
    struct TModelPages {
        bool ShowModelPages = false;    // Configuration, Security and Status
        bool ShowCanEncryption = false; // the CAN encryption password
        bool SsidEditable = true;
    };

    // Opens the chosen device, reads its parameters and addresses, and
    // decides its pages. Stopped: a failure was reported (the window stays,
    // not ready); Aborted: the user refused an unknown product. A device that
    // another program of the user has open is not opened.
    struct TConnectOutcome {
        enum { Read, Stopped, Aborted } Result = Stopped;
        bool DefaultsInUse = false; // blank or damaged parameters
        TModelPages Pages;
    };
    TConnectOutcome OpenAndRead();

    // Waits for the session's last item; false when the limit ran out.
    bool WaitIdle(std::uint64_t limitMs = 5000);
    // Waits for one step; its status, or the time-out code 0x102.
    std::int32_t WaitForStep(std::uint64_t limitMs = 5000);

    // Checks and writes the settings, restarts the device and, where the
    // device is opened again, reads back what it holds. Written: the device
    // took the document, came back and holds it. Reached: the document went
    // to the device, so the editor is to be filled again from the session's
    // configuration text (what was written, or what the device holds when
    // that differs). Unknown: a wait ran out, and whether the device holds
    // the document is not known. CloseWindow: a network device did not come
    // back. Problem: why it is not Written, in a few words for a summary.
    struct TWriteOutcome {
        bool Written = false;
        bool Reached = false;
        bool Unknown = false;
        bool CloseWindow = false;
        QString Problem;
    };
    TWriteOutcome WriteSettings(const TEditorSettings& settings);
    // Writes a kept version's document as it was saved, after the device
    // library's verification, and restarts the device, as WriteSettings does.
    // An unusable version is refused in a box.
    TWriteOutcome RestoreVersion(const THistoryVersion& version);

    // Where the configurations the devices held before each write, factory
    // reset or restore are kept. Nothing changes on a device unless its
    // configuration was kept first.
    TDeviceHistory& History() { return FHistory; }

    enum class TResetOutcome { Declined, Failed, Erased };
    // Asks, erases the device's parameters and restarts it. After Erased the
    // program ends: the device is gone from it. Failed after an erase whose
    // outcome is not known (the device did not answer).
    TResetOutcome FactoryReset();
    // The last factory reset's outcome in a few words when it is worth
    // telling (an erase that answered late, or not at all); empty otherwise.
    QString ResetNote() const { return FResetNote; }

    // What the device holds, as the program last read it there (when
    // connecting, before each change, and after a write): the document, or
    // nothing when the parameter area is blank or damaged.
    const QByteArray& HeldDocument() const { return FHeldDocument; }

    // The library's connection test, while the parameters allow it.
    void EstablishConnection();

    // The user's answer to the device's removal: true to start the program
    // again.
    static bool AskRestartAfterRemoval(QObject* owner);

private:
    // The restart after a write or an erase; false with closeWindow when a
    // network device did not come back. reopened: the session is open on the
    // device again.
    bool RestartDevice(bool& closeWindow, bool* reopened = nullptr);
    // Opens the restarted device again: the status of the open.
    std::int32_t ReopenAfterRestart();
    // After an open that did not reach the chosen device (status): the
    // driver enumerates its channels anew, and the device is opened once more
    // on the channel it has now. The status of that open, or the given one
    // when the device is on no channel.
    std::int32_t OpenOnItsChannelNow(void (TVelmFlash::*open)(), std::int32_t status,
                                     std::uint64_t limitMs);
    bool MayReopenAfterRestart() const;
    // Withdraws and renews the library's connection to a network device,
    // with the pause the library needs in between.
    void CycleStoredDevice(std::int32_t serial);
    // Reopens for writing or erasing the chosen device, on the channel it has
    // now; an open that reaches another device is closed again at once. A box
    // tells of a failure; false then, with the status of the open when it
    // was the password.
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
    // keep. Nullopt after a box told why nothing may change.
    std::optional<QString> KeepDeviceVersion(THistoryAction action);
    // Verifies the document, keeps the device's version, writes the document
    // and restarts the device.
    TWriteOutcome WriteDocument(const QByteArray& text, THistoryAction action);
    TModelPages ModelPages() const;

    const TStartupOptions& FOptions;
    TDeviceSnapshot& FSnapshot;
    TOperationDisplay& FDisplay;
    std::unique_ptr<TVelmFlash> FSession;
    // Held while the session has the device open: no other program of the
    // user opens it meanwhile.
    std::unique_ptr<Platform::TDeviceLock> FDeviceLock;
    TVelm FDevice;
    TDeviceHistory FHistory;
    QByteArray FHeldDocument;
    QString FResetNote;
    DeviceAddressInfo FAddressInfo{};
    LiveLinkInfo FLiveInfo{};
    bool FConnectionTestAllowed = false;
    bool FSessionReady = false;
    bool FApplyInProgress = false;
};
