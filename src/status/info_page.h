#pragma once

#include <QWidget>

class QGroupBox;
class QTreeWidget;

// The Info page: the device's facts, the edited settings and its addresses.
class TInfoPage : public QWidget {
    Q_OBJECT
public:
    explicit TInfoPage(QWidget* parent = nullptr);

    QGroupBox* GroupBoxInformation;
    QTreeWidget* ListViewConfigInfo;
};
