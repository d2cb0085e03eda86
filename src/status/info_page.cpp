#include "info_page.h"

#include "widgets/named_widget.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

TInfoPage::TInfoPage(QWidget* parent) : QWidget(parent) {
    GroupBoxInformation = new QGroupBox(QStringLiteral(" Information "));
    ListViewConfigInfo = Named(new QTreeWidget, "ListViewConfigInfo");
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
    auto* box = new QVBoxLayout(GroupBoxInformation);
    box->addWidget(ListViewConfigInfo);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxInformation);
}
