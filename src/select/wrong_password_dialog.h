#pragma once

#include <QDialog>

class QPushButton;

// Tells that the device refused the password and offers the factory reset:
// OK for "Reset Device", TryAgain for "Try Again" (offered when the password
// can be typed once more), Cancel otherwise.
class TWrongPasswordDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int TryAgain = 2;

    explicit TWrongPasswordDlg(bool canTryAgain, QWidget* parent = nullptr);

    QPushButton* BtnTryAgain;
    QPushButton* BtnReset;
    QPushButton* CancelButton;

private:
    void BtnTryAgainClick();
    void BtnResetClick();
    void CancelButtonClick();
};
