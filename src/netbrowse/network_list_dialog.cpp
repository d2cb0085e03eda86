/*
 * Shows the wireless networks a device hears and lets the user take one over. Timer ticks, F5, the
 * menus and the button lead through UpdateNow to a scan cycle, which asks the session for results
 * one by one and merges them into rows that own their network. The cycle handles events as it
 * goes, so clicks arrive in the middle of it; Scanning keeps a second cycle out, and a wish to
 * close waits in FModalResult until the cycle has ended. Selecting a row fills the details and the
 * signal history.
 */
#include "network_list_dialog.h"

#include "core/message_box.h"
#include "device/api/revavi_api.h"
#include "device/session_wait.h"
#include "device/velm_flash.h"
#include "device/wireless_network.h"
#include "netbrowse/signal_sparkline.h"
#include "platform/clock.h"
#include "platform/pause.h"
#include "status/rssi_box_filter.h"
#include "widgets/cut_cell_tooltip.h"
#include "widgets/list_copy.h"
#include "widgets/named_widget.h"
#include "widgets/screen_cursor.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int FirstTickMs = 200;
constexpr int UpdateIntervalMs = 10000;
constexpr int DebugUpdateIntervalMs = 5000;
// One cycle asks for at most this many results and merges at most this many.
constexpr int RequestBudget = 100;
// A result spends one of both budgets, an answer without a result just a request: after 60 such
// answers 40 requests are left, so at most 40 results can still be merged in that cycle.
constexpr int ResultBudget = 48;
constexpr std::uint32_t NoResultPauseMs = 100;
// The band a reading is clamped into before it is shown.
constexpr std::int32_t SignalMax = -35;
constexpr std::int32_t SignalMin = -90;
// The scan start's band parameter: 2.4 GHz, the only band of the devices.
constexpr std::int32_t ScanBand = 2;

enum NetworkColumn { ColumnSsid = 0, ColumnSignal = 1 };

// The signal a row shows, in dBm, for sorting by it.
constexpr int SignalRole = Qt::UserRole + 1;

// A row of the network list; it owns the latest result for its address.
class TNetworkItem : public QTreeWidgetItem {
public:
    // The item adds itself to the list. UserType is the mark by which RowNetwork knows a row that
    // it may cast.
    explicit TNetworkItem(QTreeWidget* list) : QTreeWidgetItem(list, UserType) {}
    // Replacing it destroys the old result, so a pointer got from RowNetwork must not be kept
    // across a merge or the handling of events.
    std::unique_ptr<TWirelessNetwork> Network;

    // By the signal's value, not its text; names without regard to case.
    bool operator<(const QTreeWidgetItem& other) const override {
        // The comparison uses what the cells hold and not Network, because a new row may be
        // compared before MergeNetwork has given it one. Outside a list the name decides.
        const int column = treeWidget() ? treeWidget()->sortColumn() : ColumnSsid;
        // As text "-40 dBm" would come before "-80 dBm"; as numbers -80 is the smaller, so
        // descending order puts the strongest first.
        if (column == ColumnSignal)
            return data(ColumnSignal, SignalRole).toInt() <
                   other.data(ColumnSignal, SignalRole).toInt();
        return QString::localeAwareCompare(text(column).toCaseFolded(),
                                           other.text(column).toCaseFolded()) < 0;
    }
};

// What a row tells under the mouse: its whole name, and what the list has
// no column for.
QString RowTooltip(const TWirelessNetwork& network) {
    return QStringLiteral("%1\nChannel %2, %3\nBSSID %4")
        .arg(network.SSID)
        .arg(network.Channel)
        .arg(network.SecurityText(), network.MacAddressText());
}

// The smoothing of one reading as the list and the details show it.
TRSSIBoxFilter SignalFilter(std::int8_t rssi) {
    // A new filter with a single sample: the result depends on this reading alone, and the row,
    // the history and the details agree on the value shown for it.
    TRSSIBoxFilter filter(1, SignalMax, SignalMin);
    filter.AddSample(rssi);
    return filter;
}

QString Hex(std::uint32_t value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Runs pending events from inside a scan cycle. Ticks, clicks and keys are handled before it
// returns, so the selection, FModalResult and NetworkChosen may have changed afterwards.
void ProcessMessages() {
    QCoreApplication::processEvents();
}

constexpr int ImageSize = 16;

QPixmap BlankImage() {
    QPixmap pixmap(ImageSize, ImageSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// An access point: a box with an antenna sending.
QIcon InfrastructureImage() {
    QPixmap pixmap = BlankImage();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(QColor(70, 110, 170));
    painter.drawRect(QRectF(2.5, 10.5, 11, 4));
    painter.drawLine(QPointF(8, 10), QPointF(8, 5));
    painter.setPen(QPen(QColor(40, 140, 40), 1.2));
    painter.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock: this arc
    // spans 30 to 150 degrees, the outer one 40 to 140.
    painter.drawArc(QRectF(4, 1, 8, 8), 30 * 16, 120 * 16);
    painter.drawArc(QRectF(1, -2, 14, 14), 40 * 16, 100 * 16);
    return QIcon(pixmap);
}

// Two stations talking to each other without an access point.
QIcon AdhocImage() {
    QPixmap pixmap = BlankImage();
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(QColor(200, 150, 60));
    painter.drawRect(QRectF(0.5, 7.5, 5, 4));
    painter.drawRect(QRectF(10.5, 7.5, 5, 4));
    painter.setPen(QPen(QColor(40, 140, 40), 1, Qt::DotLine));
    painter.drawLine(QPointF(6, 9.5), QPointF(10, 9.5));
    return QIcon(pixmap);
}

// Five bars, the first `level` of them filled.
QIcon SignalImage(int level) {
    QPixmap pixmap = BlankImage();
    QPainter painter(&pixmap);
    for (int bar = 0; bar < 5; ++bar) {
        // Heights run 3, 6, 9, 12, 15 and left edges 1, 4, 7, 10, 13. The last bar starts at the
        // top row of the 16 pixels, and one row stays free below the bars. Level 0 leaves the five
        // bars grey.
        const int height = 3 + bar * 3;
        const QRect rect(1 + bar * 3, ImageSize - 1 - height, 2, height);
        painter.fillRect(rect, bar < level ? QColor(40, 150, 40) : QColor(200, 200, 200));
    }
    return QIcon(pixmap);
}

QTreeWidget* ReportList(const char* name, const QStringList& columns) {
    auto* list = Named(new QTreeWidget, name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHeaderLabels(columns);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setIconSize(QSize(ImageSize, ImageSize));
    return list;
}

QAction* NamedAction(QMenu* menu, const QString& text, const char* name) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

TFormNetworkList::TFormNetworkList(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FormNetworkList"));
    setProperty("HelpTopic", QStringLiteral("network-browser.html"));
    setWindowTitle(QStringLiteral("Available Wireless Networks"));
    BuildImages();
    BuildLayout();
    // The window sees the keys before its controls do.
    qApp->installEventFilter(this);
    FormCreate();
}

TFormNetworkList::~TFormNetworkList() {
    qApp->removeEventFilter(this);
}

void TFormNetworkList::BuildImages() {
    // The order is a contract with SignalImageIndex: the two network kinds take places 0 and 1,
    // and the signal levels 0 to 5 take places 2 to 7. An image inserted in between would shift
    // the bars.
    ImageList1 = {InfrastructureImage(), AdhocImage()};
    for (int level = 0; level <= 5; ++level)
        ImageList1.append(SignalImage(level));
}

void TFormNetworkList::BuildLayout() {
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(628, 481);
    setMinimumSize(628, 421);

    ListViewNetworks =
        ReportList("ListViewNetworks", {QStringLiteral("SSID"), QStringLiteral("Signal")});
    ListViewNetworks->setSelectionMode(QAbstractItemView::SingleSelection);
    ListViewNetworks->setColumnWidth(ColumnSsid, 170);
    ListViewNetworks->setColumnWidth(ColumnSignal, 80);
    ListViewDetails =
        ReportList("ListViewDetails", {QStringLiteral("Item"), QStringLiteral("Value")});
    ListViewDetails->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewDetails->setColumnWidth(0, 117);
    ListViewDetails->setColumnWidth(1, 170);
    TCutCellTooltip::Install(ListViewDetails);
    // The list keeps the order of the scans until a click on a column's
    // header sorts it: by name from A, by signal from the strongest; a
    // second click turns the order round.
    ListViewNetworks->header()->setSectionsClickable(true);
    // Once sorting is on, the view reacts to header clicks itself and this handler returns at
    // once.
    connect(ListViewNetworks->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (ListViewNetworks->isSortingEnabled())
            return;
        // The indicator goes first, since setSortingEnabled sorts immediately by the column and
        // order that the header shows.
        ListViewNetworks->header()->setSortIndicator(
            column, column == ColumnSignal ? Qt::DescendingOrder : Qt::AscendingOrder);
        ListViewNetworks->setSortingEnabled(true);
    });
    ListViewNetworks->setAccessibleName(QStringLiteral("Available networks"));
    ListViewDetails->setAccessibleName(QStringLiteral("Details of the selected network"));
    SignalSparkline = Named(new TSignalSparkline, "SignalSparkline");
    SignalSparkline->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* details = new QWidget;
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addWidget(ListViewDetails, 1);
    detailsLayout->addWidget(SignalSparkline);

    GroupBoxNetworks =
        Named(new QGroupBox(QStringLiteral(" Currently Available  Networks")), "GroupBoxNetworks");
    Splitter1 = Named(new QSplitter(Qt::Horizontal), "Splitter1");
    Splitter1->addWidget(ListViewNetworks);
    Splitter1->addWidget(details);
    Splitter1->setChildrenCollapsible(false);
    auto* groupLayout = new QVBoxLayout(GroupBoxNetworks);
    groupLayout->addWidget(Splitter1);

    CheckBoxAutoUpdate =
        Named(new QCheckBox(QStringLiteral("Automatic Update")), "CheckBoxAutoUpdate");
    // Set before toggled is connected and before Timer1 is made, so CheckBoxAutoUpdateClick does
    // not run here.
    CheckBoxAutoUpdate->setChecked(true);
    ButtonUpdate = Named(new QPushButton(QStringLiteral("&Update Now")), "ButtonUpdate");
    ButtonUpdate->setAutoDefault(false);
    CheckBoxActiveScan = Named(new QCheckBox(QStringLiteral("Active Scan")), "CheckBoxActiveScan");
    CheckBoxActiveScan->setChecked(true);
    CheckBoxActiveScan->hide();
    CheckBoxAdvanced = Named(new QCheckBox(QStringLiteral("Advanced Display")), "CheckBoxAdvanced");
    CheckBoxAdvanced->hide();
    auto* options = new QHBoxLayout;
    options->addWidget(CheckBoxAutoUpdate);
    options->addWidget(ButtonUpdate);
    options->addSpacing(12);
    options->addWidget(CheckBoxActiveScan);
    options->addWidget(CheckBoxAdvanced);
    options->addStretch(1);

    ButtonSelect = Named(new QPushButton(QStringLiteral("&Select")), "ButtonSelect");
    ButtonSelect->setDefault(true);
    ButtonSelect->setEnabled(false);
    ButtonCancel = Named(new QPushButton(QStringLiteral("Close")), "ButtonCancel");
    ButtonCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ButtonSelect);
    buttons->addWidget(ButtonCancel);

    StatusBar1 = Named(new QStatusBar, "StatusBar1");
    StatusPanel = Named(new QLabel, "StatusPanel");
    StatusBar1->addWidget(StatusPanel, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->addWidget(GroupBoxNetworks, 1);
    layout->addLayout(options);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    Timer1 = Named(new QTimer(this), "Timer1");
    Timer1->setInterval(FirstTickMs);

    PopupMenuNetwork = Named(new QMenu(this), "PopupMenuNetwork");
    Update1 = NamedAction(PopupMenuNetwork, QStringLiteral("Update"), "Update1");
    PopupMenuDetails = Named(new QMenu(this), "PopupMenuDetails");
    MenuItemCopy = NamedAction(PopupMenuDetails, QStringLiteral("&Copy"), "MenuItemCopy");
    MenuItemCopy->setEnabled(false);
    MenuItemSelectAll =
        NamedAction(PopupMenuDetails, QStringLiteral("Select &All"), "MenuItemSelectAll");
    PopupMenuDetails->addSeparator();
    Update2 = NamedAction(PopupMenuDetails, QStringLiteral("Update"), "Update2");
    PopupMenuSignal = Named(new QMenu(this), "PopupMenuSignal");
    MenuItemCopySignal =
        NamedAction(PopupMenuSignal, QStringLiteral("Copy Data"), "MenuItemCopySignal");

    connect(Timer1, &QTimer::timeout, this, &TFormNetworkList::Timer1Timer);
    // Like the user's click, setting the boxes in code runs their handlers.
    connect(CheckBoxAutoUpdate, &QCheckBox::toggled, this,
            &TFormNetworkList::CheckBoxAutoUpdateClick);
    connect(CheckBoxAdvanced, &QCheckBox::toggled, this, &TFormNetworkList::CheckBoxAdvancedClick);
    connect(ButtonUpdate, &QPushButton::clicked, this, &TFormNetworkList::ButtonUpdateClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormNetworkList::ButtonCancelClick);
    // The button's own result takes effect once its handler has run.
    connect(ButtonSelect, &QPushButton::clicked, this, [this] {
        // NetworkChosen is set before the result. During a scan SetModalResult merely stores mrOk,
        // and NetworkChosen lets the cycle end early at the next answer without a result.
        ButtonSelectClick();
        SetModalResult(mrOk);
    });
    connect(ListViewNetworks, &QTreeWidget::itemClicked, this,
            &TFormNetworkList::ListViewNetworksClick);
    connect(ListViewNetworks, &QTreeWidget::itemDoubleClicked, this,
            &TFormNetworkList::ListViewNetworksDblClick);
    connect(ListViewNetworks, &QTreeWidget::itemSelectionChanged, this,
            &TFormNetworkList::ListViewNetworksSelectItem);
    connect(ListViewDetails, &QTreeWidget::itemSelectionChanged, this,
            &TFormNetworkList::ListViewDetailsSelectItem);
    connect(MenuItemCopy, &QAction::triggered, this, &TFormNetworkList::MenuItemCopyClick);
    connect(MenuItemSelectAll, &QAction::triggered, this,
            &TFormNetworkList::MenuItemSelectAllClick);
    connect(Update1, &QAction::triggered, this, &TFormNetworkList::Update1Click);
    connect(Update2, &QAction::triggered, this, &TFormNetworkList::Update1Click);
    connect(ListViewNetworks, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenuNetwork->popup(ListViewNetworks->viewport()->mapToGlobal(at));
    });
    connect(ListViewDetails, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenuDetails->popup(ListViewDetails->viewport()->mapToGlobal(at));
    });
    connect(MenuItemCopySignal, &QAction::triggered, this,
            &TFormNetworkList::MenuItemCopySignalClick);
    connect(SignalSparkline, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Some systems send both the key and the request for it.
        if (PopupMenuSignal->isVisible())
            return;
        MenuItemCopySignal->setEnabled(RowNetwork(SelectedRow()) != nullptr);
        PopupMenuSignal->popup(SignalSparkline->mapToGlobal(at));
    });
}

void TFormNetworkList::FormCreate() {
    ListViewNetworks->clear();
    ListViewDetails->clear();
    FirstTick = true;
    Scanning = false;
    // Qt draws every widget double-buffered; the merge suspends updates while
    // it changes a row.
}

void TFormNetworkList::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; they must not reset the result or restart the timer.
    if (!event->spontaneous())
        FormShow();
}

void TFormNetworkList::FormShow() {
    // A result left from an earlier showing would close the window at the end of the first scan.
    FModalResult = mrNone;
    if (DebugDisplay) {
        CheckBoxActiveScan->show();
        CheckBoxAdvanced->show();
    }
    // The first scan begins one short tick after the window is shown.
    Timer1->start();
    ShowHourglass();
    NetworkChosen = false;
}

// Gives null for no row, for an item of another type and for a row without a network, so callers
// need to test just one pointer. The row keeps ownership.
const TWirelessNetwork* TFormNetworkList::RowNetwork(const QTreeWidgetItem* row) {
    if (!row || row->type() != QTreeWidgetItem::UserType)
        return nullptr;
    return static_cast<const TNetworkItem*>(row)->Network.get();
}

QTreeWidgetItem* TFormNetworkList::SelectedRow() const {
    const QList<QTreeWidgetItem*> selected = ListViewNetworks->selectedItems();
    return selected.size() == 1 ? selected.first() : nullptr;
}

bool TFormNetworkList::GetSelectedNetwork(TWirelessNetwork& network) const {
    const TWirelessNetwork* chosen = RowNetwork(SelectedRow());
    if (!chosen)
        return false;
    network = *chosen;
    return true;
}

QString TFormNetworkList::StatusPanelText() const {
    return StatusPanel->text();
}

void TFormNetworkList::UpdateNow() {
    // ScanNetworks checks for a session but not for its handle, so this test has to come first.
    if (BrowserSession && BrowserSession->HasHandle())
        ScanNetworks();
    else
        RestoreCursor(); // nothing to wait for: no hourglass from the showing stays
}

// Runs one whole cycle before it returns. A call that arrives while events are handled inside a
// cycle returns at once, and nothing is queued for later.
void TFormNetworkList::ScanNetworks() {
    if (Scanning || !BrowserSession)
        return;
    Scanning = true;
    {
        // The guard runs on each way out of RunScanCycle, early returns included. The inner block
        // ends before the result is looked at, so the cursor is restored and Scanning is false by
        // the time FormCloseQuery may ask its question.
        const auto endOfCycle = qScopeGuard([this] {
            RestoreCursor();
            StatusPanel->clear();
            Scanning = false;
            // A scan that did not hear the selected network shows its gap.
            ShowSignalHistory();
        });
        RunScanCycle(*BrowserSession);
    }
    // A result set while the cycle ran closes the window now.
    if (FModalResult != mrNone)
        CloseModal();
}

// Starts the device's scan, then fetches the results singly: a request is issued, waited for and
// judged by LastStatus. What was merged before an early return stays in the list.
void TFormNetworkList::RunScanCycle(TVelmFlash& session) {
    StatusPanel->setText(QStringLiteral("Scanning for Networks..."));
    session.StartScan(ScanBand, RegionCode, CheckBoxActiveScan->isChecked() ? 1 : 0);
    // A start that did not finish in time has no status of its own to go on
    // with.
    if (!WaitForSession(session))
        return;
    const std::int32_t started = session.LastStatus();
    if (started != NVR_OK && started != NVR_ERR_NO_RESULT)
        return;
    // Comes after the status test, so a failed start does not count as a scan in the history, and
    // before the first MergeNetwork, which reports what was heard.
    SignalHistory.BeginScan(QDateTime::currentDateTime());

    int requests = RequestBudget;
    int results = ResultBudget;
    while (requests > 0 && results > 0) {
        --requests;
        StatusPanel->setText(QStringLiteral("Updating Network info..."));
        ProcessMessages();
        // Only "Close" ends the cycle here. A chosen network leaves mrOk, which takes effect at
        // the next answer without a result or when the cycle ends otherwise.
        if (FModalResult == mrCancel)
            return;
        auto network = std::make_unique<TWirelessNetwork>();
        session.GetScanResult(network.get());
        // A request given up on brings nothing, whatever status the session
        // still holds from the request before.
        if (!WaitForSession(session))
            return;
        const std::int32_t status = session.LastStatus();
        if (status == NVR_OK) {
            MergeNetwork(std::move(network));
            // A network already listed counts as well, since the budget goes by results and not by
            // new rows.
            --results;
        } else if (status == NVR_ERR_NO_RESULT) {
            network.reset();
            ProcessMessages();
            Platform::Pause(NoResultPauseMs);
            ProcessMessages();
            // Events are handled before and after the pause, so a choice made meanwhile is noticed
            // here. The flag is used up, while mrOk stays in FModalResult and makes ScanNetworks
            // close the window.
            if (NetworkChosen) {
                NetworkChosen = false;
                return;
            }
        } else {
            return; // also the end of the list
        }
    }
}

// Maps a percentage to a place in ImageList1, which is the number of filled bars plus 2: 60
// percent gives 5, the image with three bars. The ranges join without gaps for whole numbers, and
// a value outside 0 to 100 gets the image without filled bars.
int TFormNetworkList::SignalImageIndex(int percent) {
    if (percent >= 0 && percent <= 15)
        return 2;
    if (percent >= 16 && percent <= 34)
        return 3;
    if (percent >= 35 && percent <= 52)
        return 4;
    if (percent >= 53 && percent <= 70)
        return 5;
    if (percent >= 71 && percent <= 85)
        return 6;
    if (percent >= 86 && percent <= 100)
        return 7;
    return 2;
}

void TFormNetworkList::SetRowImage(QTreeWidgetItem* row, int column, int image) {
    row->setData(column, ImageIndexRole, image);
    row->setIcon(column, ImageList1.value(image));
}

void TFormNetworkList::SetSignal(QTreeWidgetItem* row, std::int8_t rssi) {
    const TRSSIBoxFilter filter = SignalFilter(rssi);
    row->setText(ColumnSignal, QStringLiteral("%1 dBm").arg(filter.GetAverage()));
    row->setData(ColumnSignal, SignalRole, filter.GetAverage());
    SetRowImage(row, ColumnSignal, SignalImageIndex(filter.GetPercent()));
}

// Takes over the result and either refreshes the row that SameBss matches or adds a new one. The
// history is written first, because refreshing the selected row draws the sparkline from it.
void TFormNetworkList::MergeNetwork(std::unique_ptr<TWirelessNetwork> network) {
    // A reading of 0 is none; the others as the list shows them.
    SignalHistory.Heard(network->MacAddressText(),
                        network->Rssi == 0
                            ? std::nullopt
                            : std::optional<int>(SignalFilter(network->Rssi).GetAverage()));
    TNetworkItem* found = nullptr;
    // The loop stops at the first match. The cast and the dereference rely on rows being added in
    // this method alone, and on each row having its network before the method returns.
    for (int index = 0; index < ListViewNetworks->topLevelItemCount() && !found; ++index) {
        auto* row = static_cast<TNetworkItem*>(ListViewNetworks->topLevelItem(index));
        if (TWirelessNetwork::SameBss(*row->Network, *network))
            found = row;
    }

    if (found) {
        // The row keeps its caption and its image; only the signal follows.
        ListViewNetworks->setUpdatesEnabled(false);
        const std::int8_t rssi = network->Rssi;
        found->Network = std::move(network);
        SetSignal(found, rssi);
        SetRowTooltip(found, *found->Network);
        ListViewNetworks->setUpdatesEnabled(true);
        // The current item can be set while nothing is selected, so both are tested. A merge into
        // another row leaves the details as they are.
        if (ListViewNetworks->selectedItems().size() == 1 &&
            ListViewNetworks->currentItem() == found)
            ListViewNetworksClick();
        return;
    }

    auto* row = new TNetworkItem(ListViewNetworks);
    row->setText(ColumnSsid, network->SSID);
    SetRowImage(row, ColumnSsid, network->IsAdhoc() ? ImageAdhoc : ImageInfrastructure);
    SetSignal(row, network->Rssi);
    SetRowTooltip(row, *network);
    // Moved last, since the calls above still read from it.
    row->Network = std::move(network);
}

void TFormNetworkList::SetRowTooltip(QTreeWidgetItem* row, const TWirelessNetwork& network) {
    const QString tooltip = RowTooltip(network);
    row->setToolTip(ColumnSsid, tooltip);
    row->setToolTip(ColumnSignal, tooltip);
}

void TFormNetworkList::AddDetail(const QString& item, const QString& value) {
    new QTreeWidgetItem(ListViewDetails, {item, value});
}

// Brings what depends on the selection up to date by building it from scratch, so it may be called
// repeatedly. Clicks, selection changes, the advanced box and a merge into the selected row lead
// here. With no selection the details are emptied and ButtonSelect is disabled.
void TFormNetworkList::ListViewNetworksClick() {
    ShowSignalHistory();
    const TWirelessNetwork* network = RowNetwork(SelectedRow());
    if (!network) {
        ListViewDetails->clear();
        ButtonSelect->setEnabled(false);
        return;
    }
    const TWirelessNetwork& n = *network;
    ListViewDetails->setUpdatesEnabled(false);
    ListViewDetails->clear();
    AddDetail(QStringLiteral("SSID"), n.SSID);
    AddDetail(QStringLiteral("Signal Strength"),
              QString::number(SignalFilter(n.Rssi).GetAverage()) + QStringLiteral(" dBm"));
    // The trailing blanks of some items are the texts users know.
    AddDetail(QStringLiteral("Channel "), QString::number(n.Channel));
    AddDetail(QStringLiteral("MAC Address "), n.MacAddressText());
    AddDetail(QStringLiteral("Operational Mode"), n.OperationalModeText());
    AddDetail(QStringLiteral("Security"), n.SecurityText());
    if (DebugDisplay && CheckBoxAdvanced->isChecked()) {
        AddDetail(QStringLiteral("typeWPA"), Hex(std::uint32_t(n.TypeWpa), 2));
        AddDetail(QStringLiteral("groupCipherWPA"), Hex(n.WpaInfo.GroupCipher, 2));
        AddDetail(QStringLiteral("groupCipherRSN"), Hex(n.RsnInfo.GroupCipher, 2));
        AddDetail(QStringLiteral("listCipherAuthWPA"), Hex(n.WpaInfo.ListCipherAuth, 8));
        AddDetail(QStringLiteral("listCipherAuthRSN"), Hex(n.RsnInfo.ListCipherAuth, 8));
        AddDetail(QStringLiteral("bssType"), Hex(n.BssType, 2));
        AddDetail(QStringLiteral("capabilityWPA"), Hex(n.WpaInfo.InfoCapability, 4));
        AddDetail(QStringLiteral("capabilityRSN"), Hex(n.RsnInfo.InfoCapability, 4));
        AddDetail(QStringLiteral("Privacy "), n.PrivacyText());
        AddDetail(QStringLiteral("Capability "), QStringLiteral("0x") + Hex(n.Capability, 4));
    }
    ListViewDetails->setUpdatesEnabled(true);
    ButtonSelect->setEnabled(true);
}

// Runs with a change of selection and also after each cycle, because a network that was not heard
// gets no merge that would renew its picture.
void TFormNetworkList::ShowSignalHistory() {
    const TWirelessNetwork* network = RowNetwork(SelectedRow());
    if (!network) {
        SignalSparkline->SetSignals({}, QStringLiteral("No network selected."));
        return;
    }
    const QString address = network->MacAddressText();
    SignalSparkline->SetSignals(SignalHistory.Signals(address), SignalHistory.Summary(address));
}

void TFormNetworkList::ListViewNetworksSelectItem() {
    ListViewNetworksClick();
}

void TFormNetworkList::CheckBoxAdvancedClick() {
    ListViewNetworksClick();
}

void TFormNetworkList::ListViewDetailsSelectItem() {
    MenuItemCopy->setEnabled(!ListViewDetails->selectedItems().isEmpty());
}

void TFormNetworkList::MenuItemCopyClick() {
    CopyListViewSelection(ListViewDetails);
}

void TFormNetworkList::MenuItemSelectAllClick() {
    ListViewDetails->selectAll();
}

void TFormNetworkList::MenuItemCopySignalClick() {
    if (const TWirelessNetwork* network = RowNetwork(SelectedRow()))
        QGuiApplication::clipboard()->setText(SignalHistory.CopyText(network->MacAddressText()));
}

void TFormNetworkList::Timer1Timer() {
    // A tick during a cycle is dropped, and FirstTick stays set: if F5 is pressed within the first
    // 200 ms, the timer goes on at the short interval until the cycle is over, and the next tick
    // makes the switch.
    if (Scanning)
        return;
    if (FirstTick) {
        Timer1->setInterval(DebugDisplay ? DebugUpdateIntervalMs : UpdateIntervalMs);
        FirstTick = false;
        if (CheckBoxAutoUpdate->isChecked())
            Timer1->start();
        else
            Timer1->stop();
    }
    // Reached on the first tick even with the box unticked: the timer is stopped by then, but one
    // scan still runs.
    UpdateNow();
}

void TFormNetworkList::CheckBoxAutoUpdateClick() {
    if (CheckBoxAutoUpdate->isChecked())
        Timer1->start();
    else
        Timer1->stop();
}

void TFormNetworkList::ButtonUpdateClick() {
    ShowHourglass();
    // Events are handled during the cycle, so an enabled button would take further clicks.
    ButtonUpdate->setEnabled(false);
    UpdateNow();
    ButtonUpdate->setEnabled(true);
    RestoreCursor();
}

void TFormNetworkList::Update1Click() {
    UpdateNow();
}

void TFormNetworkList::ButtonSelectClick() {
    if (SelectedRow())
        NetworkChosen = true;
}

void TFormNetworkList::ListViewNetworksDblClick() {
    if (!SelectedRow())
        return;
    NetworkChosen = true;
    SetModalResult(mrOk);
}

void TFormNetworkList::ButtonCancelClick() {
    // No new cycle may begin. One that is running ends when it next finds mrCancel, and
    // ScanNetworks then closes the window.
    Timer1->stop();
    SetModalResult(mrCancel);
}

// Returns true for a key it has used up. F5 runs a whole cycle before returning; the Ctrl keys act
// on the details list wherever the focus is in the window, and with further modifiers held too.
bool TFormNetworkList::FormKeyDown(QKeyEvent* event) {
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (event->key() == Qt::Key_F5) {
        UpdateNow();
        return true;
    }
    if (control && event->key() == Qt::Key_C) {
        CopyListViewSelection(ListViewDetails);
        return true;
    }
    if (control && event->key() == Qt::Key_A) {
        ListViewDetails->selectAll();
        return true;
    }
    return false;
}

// The filter sits on the application and so sees the events of other windows; comparing window()
// leaves their keys alone. The widget test must precede the cast, as events also pass through
// objects that are not widgets.
bool TFormNetworkList::eventFilter(QObject* watched, QEvent* event) {
    // A key that nobody takes travels up to the parents, through this filter
    // again; the keys of the window are taken here, so each acts once.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this)
        return FormKeyDown(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

// With a cycle running the result is just stored, and ScanNetworks acts on it afterwards;
// otherwise the window would close under a loop that still fills its list. mrNone closes nothing.
void TFormNetworkList::SetModalResult(TModalResult result) {
    FModalResult = result;
    if (result != mrNone && !Scanning)
        CloseModal();
}

void TFormNetworkList::CloseModal() {
    if (!FormCloseQuery()) {
        // Without this the refused result would bring the question up again at the end of the next
        // cycle.
        FModalResult = mrNone;
        return;
    }
    FormClose();
    // The base class is called by name: this class's own done() would lead back through
    // SetModalResult to here.
    QDialog::done(FModalResult == mrOk ? Accepted : Rejected);
}

// Asks just for mrOk with a network selected; other closings pass without a question. If mrOk
// comes with no selection, the window closes as accepted and GetSelectedNetwork returns false.
bool TFormNetworkList::FormCloseQuery() {
    if (FModalResult != mrOk)
        return true;
    const TWirelessNetwork* network = RowNetwork(SelectedRow());
    if (!network)
        return true;
    // Events are handled while the question is open, and a tick would start a scan behind it.
    Timer1->stop();
    const QString question =
        QStringLiteral("You have selected the network \"%1\". \n\r\n\rSome of its network "
                       "properties will now be copied to the configuration settings.")
            .arg(network->SSID);
    if (MessageBox::Show(MessageBox::Kind::Plain, question, MessageBox::Buttons::OkCancel, this) ==
        MessageBox::Result::Ok)
        return true;
    Timer1->start();
    NetworkChosen = false;
    return false;
}

void TFormNetworkList::FormClose() {
    Timer1->stop();
    RestoreCursor();
}

// accept() and callers of done() arrive here, so their wish also waits for a running cycle and
// meets the same question. A code other than Accepted counts as "Close".
void TFormNetworkList::done(int result) {
    SetModalResult(result == Accepted ? mrOk : mrCancel);
}

void TFormNetworkList::reject() {
    // Escape and the window's close button act like "Close".
    ButtonCancelClick();
}
