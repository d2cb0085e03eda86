#pragma once

#include <QDialog>

class QPushButton;

// Tells that the device refused the password and offers the factory reset:
// OK for "Reset Device", Cancel otherwise.
class TWrongPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TWrongPasswordDlg(QWidget* parent = nullptr);

    QPushButton* BtnReset;
    QPushButton* CancelButton;

    void BtnResetClick();
    void CancelButtonClick();
};
