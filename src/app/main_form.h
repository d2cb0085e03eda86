#pragma once

#include "core/startup_options.h"
#include "editor/editor_pages.h"
#include "service/device_service.h"
#include "service/service_host.h"
#include "settings/settings_fields.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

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
class TWirelessNetwork;

// The main window: the seven pages, the bottom buttons and the status bar,
// a shell over the device operations (service/device_service.h). Its
// controls carry their names as object names; tests and tools find them so.
class TMainForm : public QMainWindow, private TServiceHost {
    Q_OBJECT
public:
    // Reads the start-up options from the arguments after the program name;
    // raises EConvertError for a malformed "-usechannel=" value. The
    // discovery snapshot is the application's, shared with the selection.
    TMainForm(const QStringList& arguments, TDeviceSnapshot& snapshot, QWidget* parent = nullptr);
    ~TMainForm() override;

    const TStartupOptions& Options() const { return FOptions; }

    // An exception that reached the message loop: a refused password offers
    // the factory reset; true when it was handled here.
    bool ApplicationEvents1Exception(const std::exception_ptr& exception);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks a device operation in progress. While one runs (its waits keep
    // processing window messages), closing the window and the removal of
    // the device wait until the outermost operation has ended, so that no
    // handler releases the session under it; the controls that start
    // another device operation are disabled and refuse, and the timers start
    // no device work.
    class TDeviceOperation {
    public:
        explicit TDeviceOperation(TMainForm& form);
        ~TDeviceOperation();
        TDeviceOperation(const TDeviceOperation&) = delete;
        TDeviceOperation& operator=(const TDeviceOperation&) = delete;

    private:
        TMainForm& FForm;
    };

    // The host of the device operations (service_host.cpp): status bar
    // panel 1, the hourglass, the window's input, the check result window,
    // and the window's message boxes for the questions, messages and
    // failures.
    QString Progress() const override;
    void SetProgress(const QString& text) override;
    void ShowBusy() override;
    void EndBusy() override;
    void SetInputEnabled(bool enabled) override;
    void ShowCheckResult(const QStringList& lines) override;
    bool AcceptUnknownProduct(const QString& question) override;
    bool ConfirmFactoryReset(TResetRequest request, const QString& question) override;
    bool RestartAfterRemoval(const QString& question) override;
    void Tell(TMessageKind kind, const QString& text) override;
    void TellFailure(const TDeviceFailure& failure) override;

    TEditorPages EditorPages() const;
    // The information list, built anew from the device and the editor.
    void BuildInfoList();
    // The Status page's current settings, from the information list.
    void RefreshStatusPage();
    // Takes a scanned network's name, channel, mode and security over into
    // the editor, as a change the user still has to apply.
    void AdoptNetwork(const TWirelessNetwork& network);
    // Fills the editor from the session's configuration text (defaults for
    // whatever it lacks); an unreadable text is emptied.
    void FillEditor(bool DefaultsInUse);

    // Status bar: panel 0 the connection state, panel 1 what runs now.
    void SetStatusPanelText(int panel, const QString& text);
    QString StatusPanelText(int panel) const;
    void SetTabVisible(QWidget* page, bool visible);
    void ShowModelPages(const TDeviceService::TModelPages& pages);

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormClose();
    bool FormKeyDown(QKeyEvent* event);
    void PageControlMainChange();
    void ButtonOKClick();
    void CancelBtnClick();
    void ApplicationEvents1Idle();
    void DelayedInit();
    void WMFactoryReset();
    void WMDeviceRemoved();
    // The one change handler of every editing control: the settings differ
    // from what the device holds.
    void ConfigChange(QObject* Sender);
    void TimerLiveInfoTimer();
    void TimerReconnectTimer();
    void ButtonBrowseNetworksClick();
    void ApplyBtnClick();
    void ButtonResetClick();
    void ReviewChangesBtnClick();
    void ButtonHistoryClick();
    void SaveToFile(bool includeSecrets);
    void LoadFromFile();

    // The connect sequence and the timer helpers around device operations.
    void ConnectAndRead();
    void SuspendTimers();
    void ResumeTimers();
    void StartLiveInfo();
    // Writes the editor's settings and fills the editor from what the device
    // now holds; true when the device took them and came back.
    bool WriteSettings();
    // Runs a write (the editor's settings or a kept version) as Apply does:
    // the timers held, the connection test after it, the Status page anew;
    // the write reopens a network device after its restart. True when the
    // device took what was written.
    bool
    ApplyWith(const std::function<TDeviceService::TWriteOutcome(TRestartPolicy restart)>& write);
    // The pages hold what the device holds: a write would change nothing.
    bool NothingToWrite() const;
    // Tells in the status bar, for a while, what a file or history action did.
    void ConfirmInStatusBar(const QString& text);
    // Runs a write and fills the editor from what the device now holds.
    bool WriteWith(const std::function<TDeviceService::TWriteOutcome()>& write);
    // What writing the editor's settings would change on the device.
    QList<TFieldChange> PendingChanges() const;
    bool FactoryReset();

    bool OperationRunning() const { return FOperationDepth > 0; }
    // The controls that start a device operation: enabled only while none
    // runs (and their other conditions hold).
    void UpdateOperationControls();
    void RunDeferredAfterOperation();
    void CreateBottomPanel(QWidget* parent);
    void CreateStatusBar();

    TStartupOptions FOptions;
    TDeviceService FService;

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
    QPushButton* ReviewChangesBtn = nullptr;
    QTimer* TimerLiveInfo = nullptr;  // the live status, every 1200 ms
    QTimer* TimerReconnect = nullptr; // the connection test, 1000 ms, then 7000 ms
    QLabel* FStatusPanels[2] = {};

    // The window's state; the device's is the service's.
    std::int32_t RttMax = 0;
    std::int32_t RttMin = 255;
    bool FirstConnectionTestPending = false;
    QString ChannelText = QStringLiteral("-");
    bool LiveTimerWasOn = false;
    bool ReconnectTimerWasOn = false;
    bool SettingsChanged = false;
    QString HelpFile;
    // The profile name of the document the editor was last filled from.
    QString ProfileName;
    // The editor's settings and the device password as the editor was last
    // filled from the device: what the device holds, as far as it shows.
    TEditorSettings FFilledSettings;
    QString FFilledPassword;

    bool FShown = false;
    bool FClosed = false;
    int FOperationDepth = 0;
    // The control that had the focus when an operation disabled it, and the
    // one the focus went to then.
    QPointer<QWidget> FFocusBeforeOperation;
    QPointer<QWidget> FFocusDuringOperation;
    bool FClosePending = false;
    bool FRemovalPending = false;
    bool FFactoryResetPending = false;
    // A password that the device refused, to be typed once more.
    struct TLoginRetry {
        std::int32_t Serial;
        QString Password;
    };
    std::optional<TLoginRetry> FLoginRetry;
};
