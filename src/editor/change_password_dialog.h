#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// Asks twice for a new device password.
class TFormChangePwd : public QDialog {
    Q_OBJECT
public:
    explicit TFormChangePwd(QWidget* parent = nullptr);

    QLineEdit* EditNewPwd1;
    QLineEdit* EditNewPwd2;
    QPushButton* ButtonApply;
    QPushButton* ButtonCancel;

    QString NewPassword() const;

    void accept() override;

private:
    // Whether the dialog may close with OK: the two entries match and the
    // password is short enough; says what is wrong otherwise.
    bool FormCloseQuery();
};
