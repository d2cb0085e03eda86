/*
 * Builds the main window, turns its events into device operations and decides when these may run.
 * The first show posts a message that starts the connect sequence, which fills the pages and
 * starts the timers. TDeviceOperation counts nested operations in FOperationDepth: while one runs,
 * the controls that would start another are disabled, and a close or a factory reset request is
 * kept in a flag until the outermost one ends. Edits on the pages set SettingsChanged, which
 * together with the session's state decides whether there is something to write.
 */
#include "main_form.h"

#include "core/debug_trace.h"
#include "core/message_box.h"
#include "core/startup_options.h"
#include "core/window_messages.h"
#include "device/device_libraries.h"
#include "device/device_snapshot.h"
#include "device/session_wait.h"
#include "device/velm_exceptions.h"
#include "editor/accessibility_page.h"
#include "editor/configure_page.h"
#include "editor/key_generation.h"
#include "editor/network_page.h"
#include "editor/security_page.h"
#include "editor/settings_page.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/help.h"
#include "platform/window_message.h"
#include "select/wrong_password_dialog.h"
#include "status/info_page.h"
#include "status/status_page.h"
#include "widgets/compact_tabs.h"
#include "widgets/list_copy.h"
#include "widgets/message_box_presenter.h"
#include "widgets/named_widget.h"
#include "widgets/progress_bar.h"
#include "widgets/screen_cursor.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Help contexts of the window and of its pages, in page order.
constexpr int MainWindowHelpContext = 11000;
// The index of the tab is added to this, so the seven pages get 10001 to 10007, and moving a page
// changes its help context.
constexpr int FirstPageHelpContext = 10001;

// Control has to be the only one of the three modifiers held: Ctrl+C matches, Ctrl+Shift+C does
// not. Other modifiers, such as the keypad's, are masked out.
bool IsKey(const QKeyEvent* event, int key) {
    return event->key() == key && (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier |
                                                         Qt::ShiftModifier)) == Qt::ControlModifier;
}

} // namespace

// Builds and connects everything but opens no device; that waits until the window has been shown.
TMainForm::TMainForm(const QStringList& arguments, TDeviceSnapshot& snapshot, QWidget* parent)
    : QMainWindow(parent), FOptions(ParseCommandLine(arguments)),
      FService(FOptions, snapshot, *this) {
    // The options are read before anything else, so a malformed value stops
    // the start before a window exists.
    Platform::SetTraceEnabled(FOptions.TraceEnabled);

    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Norvel Remote Device Configuration"));
    setProperty("HelpContext", MainWindowHelpContext);

    auto* client = new QWidget;
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(4, 4, 4, 0);
    PageControlMain = Named(new QTabWidget, "PageControlMain");
    StatusPage = new TStatusPage;
    ConfigurePage = new TConfigurePage;
    SecurityPage = new TSecurityPage;
    NetworkPage = new TNetworkPage;
    AccessibilityPage = new TAccessibilityPage;
    SettingsPage = new TSettingsPage;
    InfoPage = new TInfoPage;
    // The sheet member is a reference, so the loop below sets the window's own TabSheet pointers
    // through it. The order of the rows is the order of the tabs.
    const struct {
        QWidget*& sheet;
        QWidget* page;
        const char* name;
        const char* caption;
    } pages[] = {
        {TabSheetStatus, StatusPage, "TabSheetStatus", " Stat&us "},
        {TabSheetConfigure, ConfigurePage, "TabSheetConfigure", " &Configuration "},
        {TabSheetSecurity, SecurityPage, "TabSheetSecurity", " &Security "},
        {TabSheetNetwork, NetworkPage, "TabSheetNetwork", " &Network "},
        {TabSheetAccessibility, AccessibilityPage, "TabSheetAccessibility", " &Accessibility "},
        {TabSheetSettings, SettingsPage, "TabSheetSettings", " Se&ttings "},
        {TabSheetInfo, InfoPage, "TabSheetInfo", " &Info "},
    };
    for (const auto& page : pages) {
        // Sheet and page are one widget under two pointers, which is why a TabSheet pointer can be
        // compared with the current widget of the tabs.
        page.sheet = Named(page.page, page.name);
        PageControlMain->addTab(page.page, QString::fromLatin1(page.caption));
    }
    layout->addWidget(PageControlMain, 1);
    // Seven captions in the window's fixed width: tabs with little padding,
    // so that every page's tab shows without scrolling.
    SetCompactTabs(PageControlMain->tabBar());
    // Creates the buttons that are connected further down, so it has to come before those lines.
    CreateBottomPanel(client);
    // The panel is found by its object name, which has to match the one given in
    // CreateBottomPanel().
    layout->addWidget(client->findChild<QWidget*>(QStringLiteral("PanelBottom")));
    setCentralWidget(client);
    CreateStatusBar();

    // Both timers are only prepared here; StartLiveInfo() starts them once a device has been read.
    TimerLiveInfo = Named(new QTimer(this), "TimerLiveInfo");
    TimerLiveInfo->setInterval(Platform::Clock().RealInterval(1200));
    TimerReconnect = Named(new QTimer(this), "TimerReconnect");
    TimerReconnect->setInterval(Platform::Clock().RealInterval(1000));

    connect(PageControlMain, &QTabWidget::currentChanged, this, &TMainForm::PageControlMainChange);
    connect(ConfigurePage, &TConfigurePage::ConfigChange, this, &TMainForm::ConfigChange);
    connect(SecurityPage, &TSecurityPage::ConfigChange, this, &TMainForm::ConfigChange);
    connect(NetworkPage, &TNetworkPage::ConfigChange, this, &TMainForm::ConfigChange);
    connect(AccessibilityPage, &TAccessibilityPage::ConfigChange, this, &TMainForm::ConfigChange);
    connect(SettingsPage, &TSettingsPage::ConfigChange, this, &TMainForm::ConfigChange);
    // The page gets the address of the password in the service's device record, not a copy, so
    // that record has to stay where it is while the page uses it.
    AccessibilityPage->SetDevicePassword(&FService.Device().Password);
    connect(ButtonOK, &QPushButton::clicked, this, &TMainForm::ButtonOKClick);
    connect(TimerLiveInfo, &QTimer::timeout, this, &TMainForm::TimerLiveInfoTimer);
    connect(TimerReconnect, &QTimer::timeout, this, &TMainForm::TimerReconnectTimer);
    connect(CancelBtn, &QPushButton::clicked, this, &TMainForm::CancelBtnClick);
    connect(ApplyBtn, &QPushButton::clicked, this, &TMainForm::ApplyBtnClick);
    connect(ConfigurePage, &TConfigurePage::BrowseNetworksRequested, this,
            &TMainForm::ButtonBrowseNetworksClick);
    ConnectKeyGeneration(EditorPages());
    connect(SettingsPage, &TSettingsPage::FactoryResetRequested, this,
            &TMainForm::ButtonResetClick);
    connect(ReviewChangesBtn, &QPushButton::clicked, this, &TMainForm::ReviewChangesBtnClick);
    connect(SettingsPage, &TSettingsPage::HistoryRequested, this, &TMainForm::ButtonHistoryClick);
    connect(SettingsPage, &TSettingsPage::SaveToFileRequested, this, &TMainForm::SaveToFile);
    connect(SettingsPage, &TSettingsPage::LoadFromFileRequested, this, &TMainForm::LoadFromFile);
    // Idle time is when the event loop is about to wait for new events.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                &TMainForm::ApplicationEvents1Idle);
    // The window sees keys before its controls.
    qApp->installEventFilter(this);

    resize(484, 644 + statusBar()->sizeHint().height());
    setMinimumSize(486, 634);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // Needs the pages and the tabs, so it comes after all of them have been made.
    FormCreate();
    // Registered last, when the window can handle the messages posted to it.
    Platform::SetMainWindow(this);
}

// Takes the window out of the two places that still point to it, so that neither reaches a window
// being destroyed.
TMainForm::~TMainForm() {
    Platform::SetMainWindow(nullptr);
    qApp->removeEventFilter(this);
}

// The places are those before a connect. Apply starts hidden on the left, and ConnectAndRead()
// rearranges the three buttons when the device is not a remote one.
void TMainForm::CreateBottomPanel(QWidget* parent) {
    auto* panel = Named(new QWidget(parent), "PanelBottom");
    panel->setFixedHeight(41);
    ApplyBtn = Named(new QPushButton(QStringLiteral("&Apply"), panel), "ApplyBtn");
    ButtonOK = Named(new QPushButton(QStringLiteral("OK"), panel), "ButtonOK");
    CancelBtn = Named(new QPushButton(QStringLiteral("Cancel"), panel), "CancelBtn");
    ReviewChangesBtn =
        Named(new QPushButton(QStringLiteral("Re&view Changes..."), panel), "ReviewChangesBtn");
    ReviewChangesBtn->setGeometry(8, 8, 120, 25);
    ReviewChangesBtn->setEnabled(false);
    ApplyBtn->setGeometry(218, 8, 75, 25);
    ButtonOK->setGeometry(308, 8, 75, 25);
    CancelBtn->setGeometry(398, 8, 75, 25);
    ApplyBtn->hide();
    ApplyBtn->setEnabled(false);
    ButtonOK->setEnabled(false);
    // Tab follows the row from left to right: Review Changes, OK, Cancel and
    // Apply where it shows.
    QWidget::setTabOrder(ReviewChangesBtn, ButtonOK);
    QWidget::setTabOrder(ButtonOK, CancelBtn);
    QWidget::setTabOrder(CancelBtn, ApplyBtn);
}

// Panel 0 has a fixed width and shows the connection state; panel 1 takes the rest and shows the
// current activity or the device.
void TMainForm::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    for (int panel = 0; panel < 2; ++panel) {
        FStatusPanels[panel] = new QLabel;
        FStatusPanels[panel]->setObjectName(QStringLiteral("StatusPanel%1").arg(panel));
        // The device's description from the driver shows here: text, not markup.
        FStatusPanels[panel]->setTextFormat(Qt::PlainText);
    }
    FStatusPanels[0]->setFixedWidth(160);
    bar->addWidget(FStatusPanels[0]);
    bar->addWidget(FStatusPanels[1], 1);
}

// The panel has to be 0 or 1; it is not checked.
void TMainForm::SetStatusPanelText(int panel, const QString& text) {
    FStatusPanels[panel]->setText(text);
}

QString TMainForm::StatusPanelText(int panel) const {
    return FStatusPanels[panel]->text();
}

// A hidden tab keeps its index, so the page numbers behind the help contexts do not shift.
void TMainForm::SetTabVisible(QWidget* page, bool visible) {
    PageControlMain->setTabVisible(PageControlMain->indexOf(page), visible);
}

void TMainForm::FormCreate() {
    StatusPage->Reset();
    // The range starts inverted, maximum at the bottom and minimum at the top, the usual start for
    // extremes that have not seen a value yet.
    RttMax = 0;
    RttMin = 255;

    // Chosen before the tabs below are hidden, so that the current page is one that stays visible.
    PageControlMain->setCurrentWidget(TabSheetInfo);
    SecurityPage->FillItems();
    ConfigurePage->FillItems();

    SetTabVisible(TabSheetConfigure, false);
    SetTabVisible(TabSheetSecurity, false);
    SetTabVisible(TabSheetStatus, false);
    AccessibilityPage->SetCanEncryptionShown(false);

    HelpFile = Platform::ApplicationHelpFile();
}

// Runs at each show that the program itself causes, but FShown lets only the first one start the
// connect. The message is posted and not handled here, so the show event finishes before the long
// device work begins.
void TMainForm::FormShow() {
    if (!FShown) {
        FShown = true;
        Platform::PostWindowMessage(this, WM_DELAYED_INIT);
    }
    // The TCP/IP settings and the host name are for diagnosis only.
    NetworkPage->SetDiagnosisShown(FOptions.TraceEnabled);
    for (int page = 0; page < PageControlMain->count(); ++page)
        PageControlMain->widget(page)->setProperty("HelpContext", FirstPageHelpContext + page);
}

// The busy cursor lasts until the whole connect sequence has returned.
void TMainForm::DelayedInit() {
    TBusyCursor busy;
    DebugTrace("--------- DelayedInit -------------");
    ConnectAndRead();
}

// Runs each time the event loop is about to wait. The buttons thus follow SettingsChanged and the
// session without every place that changes these having to update them, and the work here has to
// stay short.
void TMainForm::ApplicationEvents1Idle() {
    UpdateOperationControls();
    ReviewChangesBtn->setEnabled(SettingsChanged && FService.SessionReady());
}

// Called when idle and at both ends of an outermost operation, so the controls are right at once
// and not only at the next idle moment.
void TMainForm::UpdateOperationControls() {
    const bool idle = !OperationRunning();
    // Read before anything is disabled, because Qt moves the focus away from a control that gets
    // disabled.
    QWidget* focus = focusWidget();
    ButtonOK->setEnabled(SettingsChanged && idle);
    if (FOptions.UseChannel == -1)
        ApplyBtn->setEnabled(SettingsChanged && idle);
    // The kept configurations and a loaded file need a device to go to.
    SettingsPage->ButtonHistory->setEnabled(FService.SessionReady() && idle);
    SettingsPage->ButtonLoadFromFile->setEnabled(FService.SessionReady() && idle);
    SettingsPage->ButtonReset->setEnabled(idle);
    ConfigurePage->ButtonBrowseNetworks->setEnabled(idle);
    // A control that lost the focus to the operation gets it back after it,
    // unless the user has put it elsewhere meanwhile.
    if (!idle && focus && focus != focusWidget()) {
        // If OK had the focus and Qt moved it to another control, both are remembered: OK to get
        // it back, the other to tell later whether the user has moved on.
        FFocusBeforeOperation = focus;
        FFocusDuringOperation = focusWidget();
    }
    if (idle && FFocusBeforeOperation) {
        // Tested after the controls were set above. A button that stays disabled, such as OK after
        // a write that left nothing changed, does not get the focus.
        if (FFocusBeforeOperation->isEnabled() && FFocusBeforeOperation->isVisible() &&
            focusWidget() == FFocusDuringOperation)
            FFocusBeforeOperation->setFocus();
        // Forgotten even when the focus was not given back, so an old control cannot take it after
        // a later operation.
        FFocusBeforeOperation = nullptr;
        FFocusDuringOperation = nullptr;
    }
}

bool TMainForm::FormKeyDown(QKeyEvent* event) {
    if (IsKey(event, Qt::Key_C)) {
        // Copying the information list wins over the focused control's copy.
        InfoPage->CopySelection();
        return true;
    }
    // Selects the list but returns false, so the focused control gets Ctrl+A as well.
    if (IsKey(event, Qt::Key_A))
        InfoPage->SelectAll();
    return false;
}

// The Status page is brought up to date when it is opened, since its values may have changed while
// another page was in front.
void TMainForm::PageControlMainChange() {
    if (PageControlMain->currentWidget() == TabSheetStatus)
        RefreshStatusPage();
}

// Offers to write open changes and then closes. Answering No closes without writing, while a
// failed write keeps the window open with its edits. The guard at the top keeps a second click
// from starting this again while an operation runs.
void TMainForm::ButtonOKClick() {
    if (OperationRunning())
        return;
    TDeviceOperation operation(*this);
    SuspendTimers();
    // Settings that were never read from a device are not offered for
    // writing: there is no device session ready to take them.
    // Edits that were all taken back leave nothing to write.
    if (SettingsChanged && FService.SessionReady() && !NothingToWrite()) {
        // The question lists what the write would change.
        QString question =
            QStringLiteral("Device settings have been changed. Do you want to apply them to the "
                           "device before the application is closed?");
        // The list can be empty although something is to be written; the question then stands
        // without it.
        if (const QStringList lines = ChangeLines(PendingChanges()); !lines.isEmpty())
            question += QStringLiteral("\r\rChanges:\r") + lines.join(QLatin1Char('\r'));
        const auto answer = MessageBox::Show(MessageBox::Kind::Confirmation, question,
                                             MessageBox::Buttons::YesNo, this);
        if (answer == MessageBox::Result::Yes) {
            // Keeps the user from editing while the settings are being written. Only a failure
            // enables the window again, since success leads to the close.
            setEnabled(false);
            if (!WriteSettings()) {
                setEnabled(true);
                return;
            }
            MessageBox::Show(MessageBox::Kind::Information,
                             QStringLiteral("Norvel Remote Interface settings were successfully "
                                            "updated. Application will be closed now."),
                             MessageBox::Buttons::Ok, this);
        }
    }
    // The operation above is still open, so this close is only noted and happens when the function
    // returns.
    close();
}

void TMainForm::CancelBtnClick() {
    close();
}

// The timers stop and the worker is waited for before the disconnect, so that no live read is
// started on a session that is going away.
void TMainForm::FormClose() {
    TBusyCursor busy;
    SuspendTimers();
    FService.Disconnect();
}

// Handles only the wrong device password. True means the exception has been dealt with; false
// leaves any other kind to the caller.
bool TMainForm::ApplicationEvents1Exception(const std::exception_ptr& exception) {
    // An exception_ptr does not tell its type, so it is thrown again and sorted by the catch
    // clauses.
    try {
        std::rethrow_exception(exception);
    } catch (const TVelmPasswordException&) {
    } catch (...) {
        return false;
    }
    // The user asked to close while the device was being opened: the window
    // and its session are gone, and there is nothing left to log in to.
    if (FClosed || FClosePending)
        return true;
    // The password can be typed once more where the user typed it: in the
    // selection's login page, before the device was ever read.
    const bool canTryAgain = FOptions.UseChannel == -1 && !FService.SessionReady();
    TWrongPasswordDlg dialog(canTryAgain, this);
    const int answer = ExecDialog(&dialog);
    if (answer == TWrongPasswordDlg::TryAgain && canTryAgain) {
        // Serial number and password are copied before the disconnect ends the session.
        // ConnectAndRead() hands them to the selection, which returns to its login page.
        FLoginRetry = TLoginRetry{FService.Device().SerialNumber, FService.Device().Password};
        FService.Disconnect();
        // Queued, so that this handler has returned before the next connect begins.
        QTimer::singleShot(0, this, &TMainForm::ConnectAndRead);
        return true;
    }
    // What is left is either the accepted dialog, which leads to the factory reset below, or an
    // answer that closes the window.
    if (answer != QDialog::Accepted) {
        close();
        return true;
    }
    SuspendTimers();
    if (FactoryReset()) {
        ResumeTimers();
        MessageBox::Show(MessageBox::Kind::Confirmation,
                         QStringLiteral("Device reset, please restart application."),
                         MessageBox::Buttons::Ok, this);
    }
    // The program ends whether the reset succeeded or not; only the message depends on it.
    QCoreApplication::quit();
    return true;
}

void TMainForm::WMFactoryReset() {
    // Any process of the user may post this message. It only counts while a
    // device session is ready, and it asks the user first; a request that
    // comes while a device operation runs waits until that has ended.
    if (!FService.HasSession() || !FService.SessionReady() || FClosed) {
        DebugTrace("Factory reset request ignored: no device session ready");
        return;
    }
    if (FOperationDepth > 0) {
        // A flag and not a counter: several requests during one operation lead to one reset.
        FFactoryResetPending = true;
        return;
    }
    FactoryReset();
}

TEditorPages TMainForm::EditorPages() const {
    return {ConfigurePage, SecurityPage, NetworkPage, AccessibilityPage, SettingsPage};
}

// Fills the pages from the session and then records what they hold as the state that
// PendingChanges() compares with.
void TMainForm::FillEditor(bool DefaultsInUse) {
    TFillSource source;
    source.ConfigText = FService.ConfigText();
    source.SessionHostName = FService.SessionHostName();
    source.SessionPassword = FService.SessionPassword();
    source.SerialNumber = std::uint32_t(FService.Device().SerialNumber);
    source.EanLow = FService.Device().EanLow;
    source.DefaultsInUse = DefaultsInUse;
    source.DumpConfig = FOptions.DumpConfig;
    source.DumpConfigFile = FOptions.DumpConfigFile;
    const TFillResult result = ::FillEditor(EditorPages(), source);
    // Text the editor could not take is dropped from the session too, so that it is not used
    // later.
    if (result.ConfigTextRejected)
        FService.DropConfigText();
    ProfileName = result.ProfileName;
    // Gathered from the filled pages and not from the text. A value that a page shows differently
    // from the text is then on both sides of the comparison and does not count as a change.
    FFilledSettings = GatherSettings(EditorPages(), ProfileName);
    // Kept apart from the settings, because loading a file changes the password in the device
    // record directly.
    FFilledPassword = FService.Device().Password;
}

// Only ever sets the flag. An edit that is taken back leaves it set, which is why ButtonOKClick()
// also asks NothingToWrite().
void TMainForm::ConfigChange(QObject* Sender) {
    (void)Sender;
    SettingsChanged = true;
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, for example when a minimized window returns,
    // and do not count.
    if (!event->spontaneous())
        FormShow();
}

// Only the step from 0 to 1 touches the controls; operations nested inside another just raise the
// count.
TMainForm::TDeviceOperation::TDeviceOperation(TMainForm& form) : FForm(form) {
    if (++FForm.FOperationDepth == 1)
        FForm.UpdateOperationControls();
}

// Runs on every way out of the scope, exceptions included, so the count cannot stay raised. The
// controls are set before the deferred work, which may close the window.
TMainForm::TDeviceOperation::~TDeviceOperation() {
    if (--FForm.FOperationDepth == 0) {
        FForm.UpdateOperationControls();
        FForm.RunDeferredAfterOperation();
    }
}

// Each flag is cleared before its action, so nothing runs twice. The reset request is posted again
// and not carried out here, so WMFactoryReset() repeats its checks. If a close is pending as well,
// it runs first, and the reset request then finds FClosed set and is ignored.
void TMainForm::RunDeferredAfterOperation() {
    if (FFactoryResetPending) {
        FFactoryResetPending = false;
        Platform::PostWindowMessage(this, WM_FACTORY_RESET);
    }
    if (FRemovalPending) {
        FRemovalPending = false;
        Platform::PostWindowMessage(this, WM_DEVICE_REMOVED);
    }
    if (FClosePending) {
        FClosePending = false;
        close();
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FOperationDepth > 0) {
        // Closed from inside a device operation: once it has ended.
        FClosePending = true;
        // The window stays open for now; RunDeferredAfterOperation() closes it when the count is
        // back at 0.
        event->ignore();
        return;
    }
    if (!FClosed) {
        // Set before FormClose(), whose SuspendTimers() opens an operation of its own. A close put
        // off during that one comes back here when it ends, and must not run FormClose() a second
        // time.
        FClosed = true;
        FormClose();
    }
    QMainWindow::closeEvent(event);
}

// Receives the messages posted with PostWindowMessage(). They arrive through the event loop, so
// the code that posted them has moved on by then.
void TMainForm::customEvent(QEvent* event) {
    if (event->type() != Platform::TWindowMessageEvent::EventType()) {
        QMainWindow::customEvent(event);
        return;
    }
    switch (static_cast<Platform::TWindowMessageEvent*>(event)->Message()) {
    case WM_DELAYED_INIT:
        DelayedInit();
        break;
    case WM_FACTORY_RESET:
        WMFactoryReset();
        break;
    case WM_DEVICE_REMOVED:
        WMDeviceRemoved();
        break;
    default:
        break;
    }
}

// Installed on the application, so it sees the events of every window; the test on window() leaves
// the keys of dialogs alone.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt sends this event before the key press to ask whether the control wants the key for
        // itself. Accepting it makes the key arrive as an ordinary press, which the branch below
        // then handles.
        if (event->type() == QEvent::ShortcutOverride) {
            // Keep a focused edit from claiming Ctrl+C as its own shortcut, so
            // the key press reaches this window first.
            if (IsKey(key, Qt::Key_C)) {
                event->accept();
                return true;
            }
            return false;
        }
        // True ends the event here, so after Ctrl+C the focused control never sees the key press.
        return FormKeyDown(key);
    }
    return QMainWindow::eventFilter(watched, event);
}
