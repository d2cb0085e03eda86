/*
 * Lays out one three-column list with a context menu and wires the two together, so that the
 * list's selection decides whether Copy can be used. The rows come from outside: Rebuild and
 * Refresh pass the page itself to BuildInfoList and UpdateInfoList, with painting of the list held
 * off around the call. The menu's handlers and the public SelectAll and CopySelection act on the
 * same list in the same way.
 */
#include "info_page.h"

#include "status/info_list.h"
#include "widgets/cut_cell_tooltip.h"
#include "widgets/list_copy.h"
#include "widgets/named_widget.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

TInfoPage::TInfoPage(QWidget* parent) : QWidget(parent) {
    // The box and the list start without a parent; adding them to the layouts below gives them
    // one, which then deletes them.
    GroupBoxInformation = new QGroupBox(QStringLiteral(" Information "));
    ListViewConfigInfo = Named(new QTreeWidget, "ListViewConfigInfo");
    ListViewConfigInfo->setAccessibleName(QStringLiteral("Device information"));
    ListViewConfigInfo->setRootIsDecorated(false);
    ListViewConfigInfo->setUniformRowHeights(true);
    ListViewConfigInfo->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewConfigInfo->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewConfigInfo->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewConfigInfo->setHeaderLabels(
        {QStringLiteral("Setting "), QStringLiteral("Value"), QStringLiteral("Type")});
    ListViewConfigInfo->setColumnWidth(0, 120);
    ListViewConfigInfo->setColumnWidth(1, 141);
    ListViewConfigInfo->setColumnWidth(2, 85);
    // The widths are fixed: a longer value shows whole under the mouse.
    TCutCellTooltip::Install(ListViewConfigInfo);
    // Makes the list emit customContextMenuRequested; without this policy the popup connection
    // below would never fire.
    ListViewConfigInfo->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenuInfo = Named(new QMenu(this), "PopupMenuInfo");
    MenuItemCopy = PopupMenuInfo->addAction(QStringLiteral("&Copy"));
    MenuItemCopy->setObjectName(QStringLiteral("MenuItemCopy"));
    // Nothing is selected yet; ListViewConfigInfoSelectItem enables the action once a row is.
    MenuItemCopy->setEnabled(false);
    MenuItemSelectAll = PopupMenuInfo->addAction(QStringLiteral("Select &All"));
    MenuItemSelectAll->setObjectName(QStringLiteral("MenuItemSelectAll"));

    auto* box = new QVBoxLayout(GroupBoxInformation);
    box->addWidget(ListViewConfigInfo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxInformation);

    connect(ListViewConfigInfo, &QTreeWidget::itemSelectionChanged, this,
            &TInfoPage::ListViewConfigInfoSelectItem);
    connect(MenuItemCopy, &QAction::triggered, this, &TInfoPage::MenuItemCopyClick);
    connect(MenuItemSelectAll, &QAction::triggered, this, &TInfoPage::MenuItemSelectAllClick);
    connect(ListViewConfigInfo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) {
                // The signal's position is in viewport coordinates; mapping it from the list
                // itself would put the menu off by the header's height.
                PopupMenuInfo->popup(ListViewConfigInfo->viewport()->mapToGlobal(at));
            });
}

QTreeWidgetItem* TInfoPage::AddInfoRow(const QString& setting, const QString& value,
                                       const QString& type) {
    // The list as parent appends the row at the end and takes ownership of it.
    return new QTreeWidgetItem(ListViewConfigInfo, {setting, value, type});
}

QString TInfoPage::FindInfoValue(const QString& setting) const {
    QString value;
    // Runs on past a match, so with rows "A" = 1 and "A" = 2 the result is 2. The name must match
    // exactly, case and spaces included.
    for (int row = 0; row < ListViewConfigInfo->topLevelItemCount(); ++row)
        if (ListViewConfigInfo->topLevelItem(row)->text(0) == setting)
            value = ListViewConfigInfo->topLevelItem(row)->text(1);
    return value;
}

void TInfoPage::ListViewConfigInfoSelectItem() {
    MenuItemCopy->setEnabled(!ListViewConfigInfo->selectedItems().isEmpty());
}

void TInfoPage::MenuItemCopyClick() {
    CopyListViewSelection(ListViewConfigInfo);
}

void TInfoPage::MenuItemSelectAllClick() {
    ListViewConfigInfo->selectAll();
}

void TInfoPage::Rebuild(const TInfoSource& source) {
    // Must be paired with the enabling call below: a return between them would leave the list
    // frozen on screen.
    ListViewConfigInfo->setUpdatesEnabled(false);
    BuildInfoList(this, source);
    ListViewConfigInfo->setUpdatesEnabled(true);
}

void TInfoPage::Refresh(const TInfoSource& source) {
    ListViewConfigInfo->setUpdatesEnabled(false);
    UpdateInfoList(this, source);
    ListViewConfigInfo->setUpdatesEnabled(true);
}

void TInfoPage::SelectAll() {
    ListViewConfigInfo->selectAll();
}

void TInfoPage::CopySelection() {
    CopyListViewSelection(ListViewConfigInfo);
}
