#pragma once

#include "core/startup_options.h"
#include "core/window_messages.h"
#include "device/net_address.h"
#include "device/velm.h"
#include "editor/editor_pages.h"

#include <QMainWindow>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class TAccessibilityPage;
class TDeviceSnapshot;
class TConfigurePage;
class TInfoPage;
class TNetworkPage;
class TSecurityPage;
class TSettingsPage;
class TStatusPage;
class TVelmFlash;
class TWirelessNetwork;

// The main window: the seven pages, the bottom buttons, the status bar and the
// state that the device, editor and status code share.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Reads the start-up options from the arguments after the program name;
    // raises EConvertError for a malformed "-usechannel=" value. The
    // discovery snapshot is the application's, shared with the selection.
    TMainForm(const QStringList& arguments, TDeviceSnapshot& snapshot, QWidget* parent = nullptr);
    ~TMainForm() override;

    const TStartupOptions& Options() const { return FOptions; }

    // Pages and controls.
    QTabWidget* PageControlMain = nullptr;
    QWidget* TabSheetStatus = nullptr;
    QWidget* TabSheetConfigure = nullptr;
    QWidget* TabSheetSecurity = nullptr;
    QWidget* TabSheetNetwork = nullptr;
    QWidget* TabSheetAccessibility = nullptr;
    QWidget* TabSheetSettings = nullptr;
    QWidget* TabSheetInfo = nullptr;
    TStatusPage* StatusPage = nullptr;
    TConfigurePage* ConfigurePage = nullptr;
    TSecurityPage* SecurityPage = nullptr;
    TNetworkPage* NetworkPage = nullptr;
    TAccessibilityPage* AccessibilityPage = nullptr;
    TSettingsPage* SettingsPage = nullptr;
    TInfoPage* InfoPage = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* CancelBtn = nullptr;
    QTimer* TimerLiveInfo = nullptr;
    QTimer* TimerReconnect = nullptr;

    // Shared state.
    std::unique_ptr<TVelmFlash> Session;
    TVelm Device;
    DeviceAddressInfo AddressInfo;
    LiveLinkInfo LiveInfo;
    std::int32_t RttMax = 0;
    std::int32_t RttMin = 255;
    bool SessionReady = false;
    bool FirstConnectionTestPending = false;
    bool ApplyInProgress = false;
    QString ChannelText = QStringLiteral("-");
    bool LiveTimerWasOn = false;
    bool ReconnectTimerWasOn = false;
    bool SettingsChanged = false;
    bool ConnectionTestAllowed = false;
    QString HelpFile;
    // The profile name of the document the editor was last filled from.
    QString ProfileName;

    TEditorPages EditorPages() const;
    // The information list, built anew from the device and the editor.
    void BuildInfoList();
    // The Status page's current settings, from the information list.
    void RefreshStatusPage();
    void TimerLiveInfoTimer();
    void TimerReconnectTimer();
    // Takes a scanned network's name, channel, mode and security over into
    // the editor, as a change the user still has to apply.
    void AdoptNetwork(const TWirelessNetwork& network);
    // Opens the network browser on the device and adopts the chosen network.
    void ButtonBrowseNetworksClick();
    // Fills the editor from the session's configuration text (defaults for
    // whatever it lacks); an unreadable text is emptied.
    void FillEditor(bool DefaultsInUse);

    // Status bar: panel 0 the connection state, panel 1 what runs now.
    void SetStatusPanelText(int panel, const QString& text);
    QString StatusPanelText(int panel) const;
    bool IsTabVisible(QWidget* page) const;
    void SetTabVisible(QWidget* page, bool visible);

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormClose();
    bool FormKeyDown(QKeyEvent* event);
    void PageControlMainChange();
    void ButtonOKClick();
    void CancelBtnClick();
    bool ApplicationEvents1Exception(const std::exception_ptr& exception);
    void ApplicationEvents1Idle();
    void DelayedInit();
    void WMFactoryReset();
    void WMDeviceRemoved();
    // The one change handler of every editing control: the settings differ
    // from what the device holds.
    void ConfigChange(QObject* Sender);

    // Connect sequence and the timer helpers around device operations.
    void ConnectAndRead();
    void SuspendTimers();
    void ResumeTimers();
    void StartLiveInfo();
    void EstablishConnection();
    // Waits for the session's last item (see WaitForSession); false when the
    // limit ran out. Without a session there is nothing to wait for.
    bool WaitForSessionIdle(std::uint64_t limitMs = 5000);
    // Waits for one step of a device operation and gives its status; a wait
    // that ran out is that step's failure (see WaitForSessionStatus).
    std::int32_t WaitForStep(std::uint64_t limitMs = 5000);

    // Writing, restarting and the factory reset.
    void ApplyBtnClick();
    void ButtonResetClick();
    bool WriteSettings();
    bool RestartDevice();
    bool MayReopenAfterRestart() const;
    // Who asked for the reset: a request from another process, which the
    // user did not start, does not take Enter for Yes.
    enum class TResetRequest { FromUser, FromOutside };
    bool FactoryReset(TResetRequest request = TResetRequest::FromUser);
    void CycleStoredDevice(std::int32_t serial);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Marks a device operation in progress. While one runs (its waits keep
    // processing window messages), closing the window and the removal of
    // the device wait until the outermost operation has ended, so that no
    // handler releases the session under it.
    class TDeviceOperation {
    public:
        explicit TDeviceOperation(TMainForm& form);
        ~TDeviceOperation();
        TDeviceOperation(const TDeviceOperation&) = delete;
        TDeviceOperation& operator=(const TDeviceOperation&) = delete;

    private:
        TMainForm& FForm;
    };

private:
    void RunDeferredAfterOperation();
    // Reopens the session for writing or erasing, after making sure that its
    // channel still belongs to the chosen device; the step's status.
    std::int32_t ReopenChosenDevice(void (TVelmFlash::*reopen)());
    void CreateBottomPanel(QWidget* parent);
    void CreateStatusBar();

    TStartupOptions FOptions;
    TDeviceSnapshot& FSnapshot;
    QLabel* FStatusPanels[2] = {};
    bool FShown = false;
    bool FClosed = false;
    int FOperationDepth = 0;
    bool FClosePending = false;
    bool FRemovalPending = false;
    bool FFactoryResetPending = false;
};
