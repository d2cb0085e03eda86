#pragma once

#include <QDialog>

// Derives the encryption keys from a passphrase.
class TGenerateKeysDlg : public QDialog {
    Q_OBJECT
public:
    explicit TGenerateKeysDlg(QWidget* parent = nullptr);
};
