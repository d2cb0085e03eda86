#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The Accessibility page: who may see and connect to the device, CAN traffic
// encryption, and the password that protects the device's parameters.
class TAccessibilityPage : public QWidget {
    Q_OBJECT
public:
    explicit TAccessibilityPage(QWidget* parent = nullptr);

    QGroupBox* GroupBoxNetworkAccessibility;
    QRadioButton* RBPublic;
    QRadioButton* RBProtected;
    QRadioButton* RBPrivate;
    QLabel* LabelConnectionPwd;
    QLineEdit* EditConnectionPwd;
    QGroupBox* GroupBox6;
    QCheckBox* CheckBoxEncryptTraffic;
    QLabel* LabelEncryptionPassword;
    QLineEdit* EditCanEncryptionPwd;
    QGroupBox* GroupBoxFlashPassword;
    QRadioButton* RadioButtonNoPassword;
    QRadioButton* RadioButtonProtectPwd;
    QPushButton* BitBtnChangePwd;

    // The device password this page clears or replaces: the chosen device's,
    // which outlives the page.
    void SetDevicePassword(QString* password) { FDevicePassword = password; }

    // 1 public, 2 protected, 3 private.
    int AccessLevel() const;
    // The defaults a new connection starts from: no device password.
    void ResetToDefaults();
    // The CAN encryption password is offered for the products that encrypt
    // CAN traffic.
    void SetCanEncryptionShown(bool shown);

signals:
    void ConfigChange(QObject* Sender);

private:
    void RBPrivateToggle(QObject* Sender);
    void EncryptTrafficCheck();
    void RadioButtonProtectPwdClick(QObject* Sender);
    void BitBtnChangePwdClick();

    QString* FDevicePassword = nullptr;
};
