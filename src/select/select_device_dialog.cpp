#include "select_device_dialog.h"

#include "core/debug_trace.h"
#include "core/message_box.h"
#include "device/channel_facts.h"
#include "device/device_finder.h"
#include "device/device_libraries.h"
#include "device/device_snapshot.h"
#include "device/device_text.h"
#include "device/eligibility.h"
#include "device/net_address.h"
#include "device/products.h"
#include "device/session_wait.h"
#include "device/velm.h"
#include "device/velm_flash.h"
#include "platform/clock.h"
#include "platform/device_change.h"
#include "platform/help.h"
#include "platform/pause.h"
#include "select/wizard_page_control.h"
#include "widgets/named_widget.h"
#include "widgets/password_edit.h"
#include "widgets/screen_cursor.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

namespace {

constexpr int SelectDialogHelpContext = 10008;
// Rows of discovered devices carry their record's index above this bound.
constexpr int FirstRecordRow = 100;
// The list shows at most this many of the devices that discovery found; the
// search box narrows a larger network down.
constexpr int MaxDiscoveryRows = 64;
// A channel row also carries why the rules refuse its device (empty when
// they do not) and whether it is reached over the network.
constexpr int RefusalRole = Qt::UserRole + 1;
constexpr int RemoteRole = Qt::UserRole + 2;

// The order must match the header labels set in BuildLayout. The device column also carries the
// row's number in its user role.
enum Column { ColumnDevice = 0, ColumnSerial, ColumnLocation, ColumnStatus };

// The serial number and the location stand right-aligned.
void AlignRow(QTreeWidgetItem* row) {
    row->setTextAlignment(ColumnSerial, Qt::AlignRight | Qt::AlignVCenter);
    row->setTextAlignment(ColumnLocation, Qt::AlignRight | Qt::AlignVCenter);
}

// Used for failures of the probe and for a chosen device that is gone; both have set the page to
// go to before they call it, since the box waits for the user.
void ShowCommunicationFailure(std::int32_t status) {
    MessageBox::Show(MessageBox::Kind::Error,
                     QStringLiteral("Device communication failure. Error Code %1").arg(status),
                     MessageBox::Buttons::Ok);
}

} // namespace

TSelectDeviceDlg::TSelectDeviceDlg(TDeviceSnapshot& snapshot, bool anyDevice, QWidget* parent)
    : QDialog(parent), FSnapshot(snapshot), FAnyDevice(anyDevice), FFinder(snapshot) {
    setObjectName(QStringLiteral("SelectDeviceDlg"));
    setWindowTitle(QStringLiteral("Select Device"));
    BuildLayout();
    qApp->installEventFilter(this);
    FormCreate();
}

// The order matters: whatever could call back into the dialog is silenced first, because the last
// step runs the event loop while it waits for busy sessions.
TSelectDeviceDlg::~TSelectDeviceDlg() {
    qApp->removeEventFilter(this);
    // The windows keep painting while the last probes end; nothing of this
    // dialog runs meanwhile.
    FRetireTimer->stop();
    FindDevicesTimer->stop();
    // Without the notifier, a device plugged in during the wait below cannot start a list refresh
    // in a half-destroyed dialog.
    delete findChild<Platform::TDeviceChangeNotifier*>();
    ReleaseIdleProbeSessions(true);
}

void TSelectDeviceDlg::BuildLayout() {
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(734, 477);
    setMinimumSize(560, 515);

    auto* band = new QWidget;
    band->setAutoFillBackground(true);
    QPalette white = band->palette();
    white.setColor(QPalette::Window, Qt::white);
    band->setPalette(white);
    WelcomeLabel = Named(new QLabel(QStringLiteral("Select device to work with")), "WelcomeLabel");
    QFont bold = WelcomeLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    WelcomeLabel->setFont(bold);
    LabelConnectDevice =
        Named(new QLabel(QStringLiteral("Connecting Device...")), "LabelConnectDevice");
    LabelConnectDevice->hide();
    auto* bandLayout = new QHBoxLayout(band);
    bandLayout->addWidget(WelcomeLabel, 1);
    bandLayout->addWidget(LabelConnectDevice);

    Wiz = Named(new TWizardPageControl, "Wiz");
    DeviceSheet = Named(new QWidget, "DeviceSheet");
    DeviceList = Named(new QTreeWidget, "DeviceList");
    DeviceList->setAccessibleName(QStringLiteral("Devices"));
    DeviceList->setRootIsDecorated(false);
    DeviceList->setUniformRowHeights(true);
    DeviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    DeviceList->setSelectionBehavior(QAbstractItemView::SelectRows);
    DeviceList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DeviceList->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("S/N"),
                                 QStringLiteral("Location/Hostname"), QStringLiteral("Status")});
    DeviceList->setColumnWidth(ColumnDevice, 200);
    DeviceList->setColumnWidth(ColumnSerial, 60);
    DeviceList->setColumnWidth(ColumnLocation, 120);
    DeviceList->setColumnWidth(ColumnStatus, 140);
    DeviceList->headerItem()->setTextAlignment(ColumnSerial, Qt::AlignRight | Qt::AlignVCenter);
    DeviceList->headerItem()->setTextAlignment(ColumnLocation, Qt::AlignRight | Qt::AlignVCenter);
    DeviceList->setContextMenuPolicy(Qt::CustomContextMenu);
    LabelMoreDevices = Named(new QLabel, "LabelMoreDevices");
    LabelMoreDevices->setWordWrap(true);
    LabelMoreDevices->hide();
    auto* deviceLayout = new QVBoxLayout(DeviceSheet);
    deviceLayout->addWidget(DeviceList);
    deviceLayout->addWidget(LabelMoreDevices);

    LoginSheet = Named(new QWidget, "LoginSheet");
    LoginSheet->setAutoFillBackground(true);
    LoginSheet->setPalette(white);
    auto* loginText = new QLabel(QStringLiteral("Your Norvel product requires a password. "));
    auto* passwordBox = new QGroupBox(QStringLiteral(" Please enter the password "));
    LabelEnterPwd = Named(new QLabel, "LabelEnterPwd");
    EditPassword = Named(new QLineEdit, "EditPassword");
    SetPasswordMask(EditPassword);
    auto* passwordLayout = new QVBoxLayout(passwordBox);
    passwordLayout->addWidget(LabelEnterPwd);
    passwordLayout->addWidget(EditPassword);
    LabelEnterPwd->setBuddy(EditPassword);
    auto* loginLayout = new QVBoxLayout(LoginSheet);
    loginLayout->addWidget(loginText);
    loginLayout->addWidget(passwordBox);
    loginLayout->addStretch(1);

    Wiz->addTab(DeviceSheet, QString());
    Wiz->addTab(LoginSheet, QString());

    auto* search = new QWidget;
    const QString hint = QStringLiteral("Enter hostname for a device and press Search button. (i.e "
                                        "to find a remote device on a different subnet)");
    auto* searchLabel = new QLabel(QStringLiteral("Search Hostname (optional):"));
    searchLabel->setToolTip(hint);
    EditHostname = Named(new QLineEdit, "EditHostname");
    EditHostname->setToolTip(hint);
    Button1 = Named(new QPushButton(QStringLiteral("Search Remote Devices")), "Button1");
    auto* searchLayout = new QVBoxLayout(search);
    searchLayout->addStretch(1);
    searchLayout->addWidget(searchLabel);
    searchLayout->addWidget(EditHostname);
    searchLayout->addWidget(Button1);
    searchLabel->setBuddy(EditHostname);
    search->setFixedWidth(190);

    BackBtn = Named(new QPushButton, "BackBtn");
    NextBtn = Named(new QPushButton, "NextBtn");
    NextBtn->setDefault(true);
    CancelBtn = Named(new QPushButton(QStringLiteral("Cancel")), "CancelBtn");
    HelpBtn = Named(new QPushButton(QStringLiteral("Help")), "HelpBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {BackBtn, NextBtn, CancelBtn, HelpBtn})
        buttons->addWidget(button);

    auto* centre = new QHBoxLayout;
    centre->addWidget(Wiz, 1);
    centre->addWidget(search);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(band);
    layout->addLayout(centre, 1);
    layout->addLayout(buttons);

    FindDevicesTimer = Named(new QTimer(this), "FindDevicesTimer");
    FindDevicesTimer->setInterval(1000);
    FRetireTimer = new QTimer(this);
    FRetireTimer->setInterval(100);
    connect(FRetireTimer, &QTimer::timeout, this, [this] { ReleaseIdleProbeSessions(false); });

    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    MenuLocateHardware = PopupMenu1->addAction(QStringLiteral("Locate Hardware (Flash LEDs)"));

    Wiz->SetBtnNext(NextBtn);
    Wiz->SetBtnBack(BackBtn);
    Wiz->SetLabelWelcome(WelcomeLabel);
    Wiz->OnCalculateNextPage = [this](QObject* sender, int current, int& next) {
        WizCalculateNextPage(sender, current, next);
    };
    Wiz->OnCalculatePrevPage = [this](QObject* sender, int current, int& next) {
        WizCalculatePrevPage(sender, current, next);
    };
    Wiz->OnPageChange = [this](QObject* sender) {
        WizPageChange(sender);
    };
    Wiz->Loaded();

    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, &TSelectDeviceDlg::HelpBtnClick);
    connect(Button1, &QPushButton::clicked, this, [this] { FormShow(true); });
    connect(FindDevicesTimer, &QTimer::timeout, this, &TSelectDeviceDlg::FindDevicesTimerTimer);
    connect(DeviceList, &QTreeWidget::itemSelectionChanged, this,
            &TSelectDeviceDlg::UpdateDeviceListState);
    connect(DeviceList, &QTreeWidget::itemClicked, this, &TSelectDeviceDlg::DeviceListClick);
    connect(DeviceList, &QTreeWidget::itemDoubleClicked, this,
            &TSelectDeviceDlg::DeviceListDblClick);
    connect(DeviceList, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        PopupMenu1Popup();
        PopupMenu1->popup(DeviceList->viewport()->mapToGlobal(position));
    });
    connect(MenuLocateHardware, &QAction::triggered, this,
            &TSelectDeviceDlg::LocateHardwareFlashLEDs);
    // The system tells when devices come and go.
    auto* deviceChanges = new Platform::TDeviceChangeNotifier(this);
    connect(deviceChanges, &Platform::TDeviceChangeNotifier::DeviceChange, this,
            &TSelectDeviceDlg::WMDeviceChange);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TSelectDeviceDlg::FormCreate() {
    LoadBusLibrary();
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. They must not reset the wizard to its first page or drop the search results.
void TSelectDeviceDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow(false);
}

void TSelectDeviceDlg::FormShow(bool fromSearchButton) {
    setProperty("HelpContext", SelectDialogHelpContext);
    Wiz->setCurrentWidget(DeviceSheet);
    if (fromSearchButton) {
        FSnapshot.RemoteDeviceCount = TDeviceSnapshot::DiscoveryRequested;
        ShowHourglass();
    } else {
        FSnapshot.RemoteDeviceCount = 0;
    }
    RefreshDeviceList();
    // The probe runs once the dialog is on the screen, as after a click.
    if (FReturnSerial > 0)
        QTimer::singleShot(0, this, &TSelectDeviceDlg::ChooseReturningDevice);
}

void TSelectDeviceDlg::ReturnToLogin(std::int32_t serial, const QString& password) {
    FReturnSerial = serial;
    FReturnPassword = password;
}

void TSelectDeviceDlg::ChooseReturningDevice() {
    const std::int32_t serial = std::exchange(FReturnSerial, -1);
    const QString password = std::exchange(FReturnPassword, QString());
    if (FClosed || Wiz->currentWidget() != DeviceSheet)
        return;
    // The device by its serial number, on whatever channel it has now; when
    // it is gone the user chooses on the device page.
    QTreeWidgetItem* row = FindChannelRow(std::uint32_t(serial));
    if (!row)
        return;
    DeviceList->setCurrentItem(row);
    RunNextStep();
    if (!FClosed && Wiz->currentWidget() == LoginSheet) {
        EditPassword->setText(password);
        EditPassword->selectAll();
        EditPassword->setFocus();
    }
}

// One number in the row tells both its kind and its index: 3 is the device on channel 3, and 102
// is discovery record 2. This holds as long as channel numbers stay below FirstRecordRow.
bool TSelectDeviceDlg::IsChannelRow(const QTreeWidgetItem* row) {
    return row->data(ColumnDevice, Qt::UserRole).toInt() < FirstRecordRow;
}

int TSelectDeviceDlg::RowChannel(const QTreeWidgetItem* row) {
    return row->data(ColumnDevice, Qt::UserRole).toInt();
}

int TSelectDeviceDlg::RowRecord(const QTreeWidgetItem* row) {
    return row->data(ColumnDevice, Qt::UserRole).toInt() - FirstRecordRow;
}

// The serial number is read back from the visible cell, so that column must hold plain digits;
// other text would give 0.
int TSelectDeviceDlg::RowSerial(const QTreeWidgetItem* row) const {
    return row->text(ColumnSerial).toInt();
}

void TSelectDeviceDlg::RefreshDeviceList() {
    // The rows are built anew; the device that was selected stays selected,
    // found by its serial number, whatever place or channel it now has.
    std::int32_t selectedSerial = -1;
    bool selectedChannelRow = false;
    if (const QList<QTreeWidgetItem*> selected = DeviceList->selectedItems(); !selected.isEmpty()) {
        selectedSerial = RowSerial(selected.first());
        selectedChannelRow = IsChannelRow(selected.first());
    }
    // While the rows are rebuilt the list has no selection for a moment;
    // disabling Next for it would move the focus from Next to Cancel, and
    // the user's Enter would then cancel the wizard.
    std::optional<QSignalBlocker> rebuilding(DeviceList);
    DeviceList->clear();
    if (FSnapshot.Discovering()) {
        // The host named beside the list is asked too; the edit tells what
        // the lookup found.
        TDiscoveryRequest request;
        request.Host = EditHostname->text();
        const TDiscovery found = TDeviceFinder::Discover(request);
        if (!request.Host.isEmpty())
            EditHostname->setText(found.HostAddress ? request.Host + QLatin1Char(' ') +
                                                          AddressText(*found.HostAddress, 64)
                                                    : request.Host + QStringLiteral(" not found"));
        FSnapshot.Keep(found.Devices);
        // Beyond the rows the list has room for, the device at the searched
        // host comes first: the search is how the user reaches it.
        std::vector<int> order(size_t(FSnapshot.Count()));
        std::iota(order.begin(), order.end(), 0);
        const auto answering = std::count_if(
            FSnapshot.RemoteDevices.begin(), FSnapshot.RemoteDevices.begin() + FSnapshot.Count(),
            [](const RemoteDeviceInfo& record) {
                return (record.PresenceFlags() & PRESENCE_ANSWERED) != 0;
            });
        if (found.HostAddress && answering > MaxDiscoveryRows) {
            const QString host = AddressText(*found.HostAddress);
            const auto atHost = [&](int index) {
                return AddressText(FSnapshot.RemoteDevices[size_t(index)].Address()) == host;
            };
            std::stable_partition(order.begin(), order.end(), atHost);
        }
        int shown = 0;
        for (const int index : order) {
            const RemoteDeviceInfo& record = FSnapshot.RemoteDevices[size_t(index)];
            if (!(record.PresenceFlags() & PRESENCE_ANSWERED))
                continue;
            if (++shown > MaxDiscoveryRows)
                break;
            const QString host = QString::fromLatin1(record.HostName());
            auto* row = new QTreeWidgetItem(DeviceList);
            row->setText(ColumnDevice, QString::fromLatin1(record.DeviceName()));
            row->setText(ColumnSerial, QString::number(record.SerialNumber()));
            row->setText(ColumnLocation, host.isEmpty() ? AddressText(record.Address()) : host);
            row->setText(ColumnStatus, UsageStateText(record.UsageState()));
            row->setData(ColumnDevice, Qt::UserRole, FirstRecordRow + index);
            AlignRow(row);
        }
        LabelMoreDevices->setText(
            QStringLiteral("%1 of %2 devices shown; narrow the search with Search Hostname")
                .arg(MaxDiscoveryRows)
                .arg(answering));
        LabelMoreDevices->setVisible(answering > MaxDiscoveryRows);
    } else {
        LabelMoreDevices->hide();
    }
    const std::vector<TChannelFacts> listed = AddChannelRows();

    // An awaited connection is there once its device has a channel row.
    bool timedOut = false;
    if (FFinder.Awaiting()) {
        FFinder.Tick(FSnapshot.Count() > 0 ? listed : std::vector<TChannelFacts>{});
        const TConnectionRequest& request = *FFinder.LastRequest();
        if (request.State == TConnectState::Connected) {
            RestoreCursor();
            LabelConnectDevice->hide();
            DeviceList->setCurrentItem(FindChannelRow(request.Serial));
        }
        timedOut = request.State == TConnectState::TimedOut;
    }
    rebuilding.reset();

    // Still awaited (or given up just now), connected, or none asked for.
    const TConnectionRequest* request = FFinder.LastRequest();
    const bool awaiting = FFinder.Awaiting() || timedOut;
    const bool connected = request && request->State == TConnectState::Connected;
    const int rows = DeviceList->topLevelItemCount();
    if (rows > 0 && !awaiting && !connected) {
        QTreeWidgetItem* keep = nullptr;
        for (int index = 0; index < rows && selectedSerial >= 0 && !keep; ++index) {
            QTreeWidgetItem* row = DeviceList->topLevelItem(index);
            if (IsChannelRow(row) == selectedChannelRow && RowSerial(row) == selectedSerial)
                keep = row;
        }
        DeviceList->setCurrentItem(keep ? keep : DeviceList->topLevelItem(0));
        FindDevicesTimer->stop();
    } else if (rows > 0 && connected) {
        FindDevicesTimer->stop();
        DebugTrace("Device found in : %d ms",
                   int(Platform::Clock().TickCount() - FSnapshot.ConnectStartTick));
        if (!DeviceList->selectedItems().isEmpty())
            RunNextStep();
    } else {
        FindDevicesTimer->start();
        if (timedOut) {
            FindDevicesTimer->stop();
            LabelConnectDevice->hide();
            MessageBox::Show(MessageBox::Kind::Error,
                             QStringLiteral("Failed to connect to Device %1 with Serial Number: %2")
                                 .arg(request->DeviceName)
                                 .arg(request->Serial),
                             MessageBox::Buttons::Ok, this);
        }
    }
    RestoreCursor();
    UpdateDeviceListState();
}

std::vector<TChannelFacts> TSelectDeviceDlg::AddChannelRows() {
    std::vector<TChannelFacts> listed = ListedChannels(FAnyDevice);
    for (const TChannelFacts& channel : listed) {
        const std::uint32_t serial = channel.SerialNumber;
        auto* row = new QTreeWidgetItem(DeviceList);
        QString caption = ProductName(channel.EanLow);
        if (channel.IsRemote()) {
            row->setText(ColumnLocation, channel.RemoteHostName);
            caption += QStringLiteral(" (Remote)");
        } else {
            row->setText(ColumnLocation, QStringLiteral("USB port %1").arg(channel.UsbPort));
        }
        row->setText(ColumnDevice, caption);
        row->setText(ColumnSerial, QString::number(serial));
        row->setData(ColumnDevice, Qt::UserRole, int(channel.Channel));
        row->setData(ColumnDevice, RefusalRole,
                     RefusalText(channel.EanHigh, channel.EanLow, channel.IsRemote(), FAnyDevice)
                         .value_or(QString()));
        row->setData(ColumnDevice, RemoteRole, channel.IsRemote());
        AlignRow(row);

        if (FSnapshot.Count() > 0) {
            if (QTreeWidgetItem* found =
                    FindDiscoveryRow(QString::number(serial), channel.EanLow)) {
                row->setText(ColumnStatus, QStringLiteral("Connected"));
                delete found;
            }
        }
    }
    return listed;
}

// Finds the discovery row of a device that the driver also lists, or null. Serial number and
// product must both match, since devices of different products may share a number.
QTreeWidgetItem* TSelectDeviceDlg::FindDiscoveryRow(const QString& serialText,
                                                    std::uint32_t eanLow) const {
    for (int index = 0; index < DeviceList->topLevelItemCount(); ++index) {
        QTreeWidgetItem* row = DeviceList->topLevelItem(index);
        if (IsChannelRow(row))
            continue;
        if (QString::compare(row->text(ColumnSerial), serialText, Qt::CaseInsensitive) == 0 &&
            FSnapshot.RemoteDevices[RowRecord(row)].EanLow() == eanLow)
            return row;
    }
    return nullptr;
}

QTreeWidgetItem* TSelectDeviceDlg::FindChannelRow(std::uint32_t serial) const {
    for (int index = 0; index < DeviceList->topLevelItemCount(); ++index) {
        QTreeWidgetItem* row = DeviceList->topLevelItem(index);
        if (IsChannelRow(row) && RowSerial(row) == std::int32_t(serial))
            return row;
    }
    return nullptr;
}

// Next follows the selection on the device page only. On the login page the selection must not
// disable it, so the method returns early there.
void TSelectDeviceDlg::UpdateDeviceListState() {
    if (Wiz->currentIndex() != 0)
        return;
    NextBtn->setEnabled(!DeviceList->selectedItems().isEmpty());
    DeviceList->setEnabled(true);
    DeviceList->setFocusPolicy(Qt::StrongFocus);
}

void TSelectDeviceDlg::DeviceListClick() {
    UpdateDeviceListState();
    const QList<QTreeWidgetItem*> selected = DeviceList->selectedItems();
    if (!selected.isEmpty())
        DebugTrace("Device index: %d", DeviceList->indexOfTopLevelItem(selected.first()));
}

void TSelectDeviceDlg::DeviceListDblClick() {
    if (!DeviceList->selectedItems().isEmpty())
        RunNextStep();
}

void TSelectDeviceDlg::RunNextStep() {
    Wiz->RunNextStep(this);
}

void TSelectDeviceDlg::PopupMenu1Popup() {
    MenuLocateHardware->setEnabled(!DeviceList->selectedItems().isEmpty());
}

// Works on channel rows only, as a device known from discovery has no channel to open. Five rounds
// of 300 ms on and 300 ms off keep it busy for about three seconds.
void TSelectDeviceDlg::LocateHardwareFlashLEDs() {
    TBusyCursor busy;
    LoadBusLibrary();
    const QTreeWidgetItem* row = DeviceList->currentItem();
    if (!row || !IsChannelRow(row))
        return;
    const std::int32_t handle = BusLib.busOpenChannel(RowChannel(row), 0);
    // While this is set, the timer, F5 and device changes only note that a refresh is due, so the
    // driver is not refreshed in the middle of the flashing.
    FFlashingLeds = true;
    for (int flash = 0; flash < 5; ++flash) {
        BusLib.nvFlashLeds(handle, BUS_LED_ALL_ON, 300);
        Platform::Pause(300);
        BusLib.nvFlashLeds(handle, BUS_LED_ALL_OFF, 300);
        Platform::Pause(300);
    }
    FFlashingLeds = false;
    // However many refreshes were asked for meanwhile, one makes up for them. The exchange clears
    // the note before the refresh starts.
    if (std::exchange(FRefreshAfterFlash, false))
        RefreshDriverAndList();
}

// A running probe relies on its channel number, and refreshing the driver lists the channels anew.
// The refresh is therefore put off until ProbeSelectedChannel has finished, and several requests
// become one.
void TSelectDeviceDlg::RefreshDriverAndList() {
    if (FProbeRunning) {
        FRefreshPending = true;
        return;
    }
    RefreshBusDriver();
    RefreshDeviceList();
}

void TSelectDeviceDlg::FindDevicesTimerTimer() {
    // A selection that nobody sees lists nothing: enumerating the channels
    // anew would renumber them under the device that the program works with.
    if (!isVisible()) {
        FindDevicesTimer->stop();
        return;
    }
    if (FFlashingLeds) {
        FRefreshAfterFlash = true;
        return;
    }
    RefreshDriverAndList();
}

void TSelectDeviceDlg::WMDeviceChange() {
    if (!isVisible() || FindDevicesTimer->isActive() || FSnapshot.ConnectStartTick != 0)
        return;
    if (FFlashingLeds) {
        FRefreshAfterFlash = true;
        return;
    }
    RefreshDriverAndList();
}

bool TSelectDeviceDlg::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        FindDevicesTimerTimer();
        return true;
    }
    return false;
}

bool TSelectDeviceDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == EditHostname) {
        // Enter in the host name searches for it, as its button beside does;
        // it does not press Next for whatever row is selected.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (Button1->isEnabled())
                Button1->click();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        return FormKeyDown(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

void TSelectDeviceDlg::WizCalculateNextPage(QObject* Sender, int CurrentPageIndex,
                                            int& NextPageIndex) {
    (void)Sender;
    NextBtn->setEnabled(true);
    const QList<QTreeWidgetItem*> selected = DeviceList->selectedItems();
    if (selected.isEmpty())
        return;
    // While a requested connection is awaited, its device's Next comes by
    // itself once the device is listed.
    if (FFinder.Awaiting()) {
        NextPageIndex = CurrentPageIndex;
        return;
    }
    const QTreeWidgetItem* row = selected.first();
    if (!IsChannelRow(row)) {
        NextPageIndex = CurrentPageIndex;
        RemoteDeviceInfo& record = FSnapshot.RemoteDevices[RowRecord(row)];
        // Every device that discovery found may be asked for: the product's
        // own rule meets it on its channel row once it is connected.
        if (const std::optional<QString> refusal =
                RefusalText(MakerEanHigh, record.EanLow(), true, true)) {
            MessageBox::Show(MessageBox::Kind::Error, *refusal, MessageBox::Buttons::Ok, this);
        } else if (record.UsageState() == USAGE_FREE) {
            FFinder.RequestConnections({&record});
            DebugTrace("Device name: %s host: %s.", record.DeviceName().c_str(),
                       record.HostName().c_str());
            FindDevicesTimer->start();
            LabelConnectDevice->show();
            ShowHourglass();
        }
        return;
    }
    if (NextPageIndex == Wiz->indexOf(LoginSheet)) {
        // Leaving the device page chooses the device of the selected row;
        // "&Finish" on the login page probes the device chosen then.
        if (CurrentPageIndex == Wiz->indexOf(DeviceSheet)) {
            FChosenSerial = RowSerial(row);
            FChosenChannel = RowChannel(row);
            FProbedDevice.reset();
        }
        ProbeSelectedChannel(CurrentPageIndex, NextPageIndex);
    }
}

void TSelectDeviceDlg::ProbeSelectedChannel(int CurrentPageIndex, int& NextPageIndex) {
    const QTreeWidgetItem* row = DeviceList->selectedItems().first();
    if (const QString refusal = row->data(ColumnDevice, RefusalRole).toString();
        !refusal.isEmpty()) {
        MessageBox::Show(MessageBox::Kind::Error, refusal, MessageBox::Buttons::Ok, this);
        NextPageIndex = CurrentPageIndex;
        return;
    }
    if (row->data(ColumnDevice, RemoteRole).toBool())
        FSnapshot.TakeDeviceSnapshot();

    std::unique_ptr<TVelmFlash> session;
    const auto finish = [&] {
        // The probe session closes the device and goes away once its worker
        // has finished.
        if (session) {
            session->Close();
            RetireProbeSession(std::move(session));
        }
        RestoreCursor();
        FProbeRunning = false;
        if (std::exchange(FRefreshPending, false) && !FClosed && result() != QDialog::Accepted)
            RefreshDriverAndList();
    };
    try {
        session = std::make_unique<TVelmFlash>(TRemovalNotice::None);
        ShowHourglass();
        // The chosen device, as the driver lists it now. When another device
        // came or went since it was chosen, the driver numbered the channels
        // anew: the chosen device is found by its serial number.
        TVelm device;
        bool listed =
            GetChannelDevice(device, FChosenChannel) && device.SerialNumber == FChosenSerial;
        if (!listed && FProbedDevice) {
            if (const std::optional<std::int32_t> channel =
                    TDeviceFinder::CurrentChannel(FChosenSerial, FProbedDevice->IsRemote != 0)) {
                DebugTrace("S/N %d is on channel %d now", FChosenSerial, *channel);
                FChosenChannel = *channel;
                listed = GetChannelDevice(device, FChosenChannel) &&
                         device.SerialNumber == FChosenSerial;
            }
        }
        if (!listed) {
            ChosenDeviceLost(NextPageIndex);
            finish();
            return;
        }
        FProbedDevice = device;
        FProbeRunning = true;
        LabelEnterPwd->setText(QStringLiteral("Enter Password For Device with S/N ") +
                               QString::number(device.SerialNumber));
        session->Password.clear();
        session->Channel = device.Channel;
        // Whatever answers on the channel must say that it is the chosen
        // device; another one is closed again at once.
        session->ExpectedSerial = std::uint32_t(device.SerialNumber);
        session->Open();
        DebugTrace("Driver Name: %s Serial: %d.", device.DriverName.toUtf8().constData(),
                   device.SerialNumber);
        WaitForSession(*session);
        const std::int32_t status = session->LastStatus();
        if (FClosed) {
            // Cancelled while the probe waited: the dialog's answer stands.
        } else if (status == SessionOtherDevice ||
                   !ChannelHoldsDevice(device.Channel, device.SerialNumber)) {
            // Whatever answered on the channel, it was not the chosen device.
            ChosenDeviceLost(NextPageIndex);
        } else if (status == NVR_OK) {
            EditPassword->clear();
            setResult(QDialog::Accepted);
        } else if (status != NVR_ERR_PASSWORD) {
            NextPageIndex = CurrentPageIndex;
            ShowCommunicationFailure(status);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TSelectDeviceDlg::ChosenDeviceLost(int& NextPageIndex) {
    // Back to the device page, also from "&Finish", whose OK is taken back:
    // the user chooses again.
    FProbedDevice.reset();
    NextPageIndex = Wiz->indexOf(DeviceSheet);
    setResult(0);
    ShowCommunicationFailure(NVR_ERR_NOT_FOUND);
}

// Takes over the session so that the wizard need not wait for its worker. The timer lets it go
// once it is idle.
void TSelectDeviceDlg::RetireProbeSession(std::unique_ptr<TVelmFlash> session) {
    FRetiredSessions.push_back(std::move(session));
    FRetireTimer->start();
}

// The timer passes false and drops the sessions that are idle. The destructor passes true, which
// waits up to five seconds for each busy session and then drops it regardless, so two stuck ones
// can delay closing by about ten seconds.
void TSelectDeviceDlg::ReleaseIdleProbeSessions(bool waitForAll) {
    for (auto it = FRetiredSessions.begin(); it != FRetiredSessions.end();) {
        bool busy = (*it)->IsBusy();
        if (busy && waitForAll) {
            const std::uint64_t start = Platform::Clock().TickCount();
            while (busy && Platform::Clock().TickCount() - start <= 5000) {
                // Running events here is sound only because the destructor has stopped
                // FRetireTimer: a nested call could erase the element that the iterator stands on.
                Platform::ProcessEventsWithoutInput();
                busy = (*it)->IsBusy();
            }
        }
        // A session released while its worker still runs keeps its state
        // until the worker ends.
        if (!busy || waitForAll)
            it = FRetiredSessions.erase(it);
        else
            ++it;
    }
    if (FRetiredSessions.empty())
        FRetireTimer->stop();
}

void TSelectDeviceDlg::WizCalculatePrevPage(QObject* Sender, int CurrentPageIndex,
                                            int& NextPageIndex) {
    (void)Sender;
    (void)CurrentPageIndex;
    NextBtn->setEnabled(true);
    // Back on the device page, the next Next chooses anew.
    if (NextPageIndex == Wiz->indexOf(DeviceSheet))
        FProbedDevice.reset();
}

void TSelectDeviceDlg::WizPageChange(QObject* Sender) {
    (void)Sender;
    if (Wiz->currentWidget() == LoginSheet)
        EditPassword->setFocus();
}

// After a probe it returns the probed device with the password as typed now, without refreshing
// the driver. With no probed device it reads the selected channel row. On false, Device is left
// unchanged.
bool TSelectDeviceDlg::GetSelectedDevice(TVelm& Device) {
    if (FProbedDevice) {
        // Exactly the device that Next probed, on the channel it was probed
        // on; the driver has not enumerated the channels since.
        if (!ChannelHoldsDevice(FProbedDevice->Channel, FProbedDevice->SerialNumber))
            return false;
        Device = *FProbedDevice;
        Device.Password = TypedPassword();
        return true;
    }
    const QList<QTreeWidgetItem*> selected = DeviceList->selectedItems();
    if (selected.size() != 1 || !IsChannelRow(selected.first()))
        return false;
    // This way lists the channels anew, which the branch above avoids so that the probed channel
    // keeps its meaning.
    return GetChannelDevice(Device, RowChannel(selected.first()));
}

// Writes the password back in the form in which it is sent, so the field shows exactly what the
// device gets. The comparison avoids setting the text, and moving the cursor, when nothing
// changes.
QString TSelectDeviceDlg::TypedPassword() {
    if (EditPassword->text() != PasswordToSend(EditPassword->text()))
        EditPassword->setText(PasswordToSend(EditPassword->text()));
    return EditPassword->text();
}

// Refreshes the driver before reading, so channel numbers taken earlier may mean other devices
// afterwards; ProbeSelectedChannel compares the serial number for that reason.
bool TSelectDeviceDlg::GetChannelDevice(TVelm& Device, std::int32_t Channel) {
    RefreshBusDriver();
    std::optional<TVelm> device = ReadChannelDevice(Channel);
    if (!device)
        return false;
    device->Password = TypedPassword();
    Device = *device;
    return true;
}

void TSelectDeviceDlg::HelpBtnClick() {
    const QString helpFile = Platform::ApplicationHelpFile();
    Platform::ShowHelp(helpFile, property("HelpContext").toInt());
}

void TSelectDeviceDlg::FormClose() {
    FindDevicesTimer->stop();
    FFinder.WithdrawAwaited();
}

// Accepting, cancelling and closing the window all end here. FClosed makes the clean-up run once,
// and it also tells a probe that is still waiting further up the call stack to leave the result
// alone.
void TSelectDeviceDlg::done(int result) {
    if (!FClosed) {
        FClosed = true;
        FormClose();
    }
    QDialog::done(result);
}
