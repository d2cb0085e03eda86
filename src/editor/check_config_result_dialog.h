#pragma once

#include <QDialog>

// Lists the problems that the configuration check found.
class TCheckConfigResultDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCheckConfigResultDlg(QWidget* parent = nullptr);
};
