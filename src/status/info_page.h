#pragma once

#include <QWidget>

class QAction;
struct TInfoSource;
class QGroupBox;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// The Info page: the device's facts, the edited settings and its addresses.
class TInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit TInfoPage(QWidget* parent = nullptr);

    QGroupBox* GroupBoxInformation;
    QTreeWidget* ListViewConfigInfo;
    QMenu* PopupMenuInfo;
    QAction* MenuItemCopy;
    QAction* MenuItemSelectAll;

    // Appends a row: the setting, its value and the type of the row.
    QTreeWidgetItem* AddInfoRow(const QString& setting, const QString& value, const QString& type);
    // The value of the last row of that setting; empty when there is none.
    QString FindInfoValue(const QString& setting) const;

    // The list built anew, or its live rows refreshed, without repainting
    // it in between.
    void Rebuild(const TInfoSource& source);
    void Refresh(const TInfoSource& source);
    void SelectAll();
    void CopySelection();

private:
    void ListViewConfigInfoSelectItem();
    void MenuItemCopyClick();
    void MenuItemSelectAllClick();
};
