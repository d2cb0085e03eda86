#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// Asks twice for the passphrase that the keys are derived from, lets the user
// correct the SSID that the WPA keys depend on, and which key kinds to make.
class TGenerateKeysDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGenerateKeysDlg(QWidget* parent = nullptr);

    QCheckBox* CBShowClearText;
    QLineEdit* Passphrase1;
    QLineEdit* PassPhrase2;
    QLineEdit* SSIDEdit;
    QGroupBox* KeyGB;
    QCheckBox* CBWep;
    QCheckBox* CBWpa;
    QCheckBox* CBWpa2;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

    // The SSID: set by the caller before showing, the edited one after OK.
    QString SSIDText;

    QString GetPassphrase() const;

    // Cancel is never refused; OK only when the close query agrees.
    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    void CBShowClearTextClick();
    void Passphrase1Change();
    // Whether the dialog may close with OK; says what is wrong otherwise.
    bool FormCloseQuery();
    void FormClose();

    void SetPassphrasesMasked(bool masked);
};
