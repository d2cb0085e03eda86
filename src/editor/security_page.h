#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;

// The Security page: encryption mode, keys and ciphers.
class TSecurityPage : public QWidget {
    Q_OBJECT
public:
    explicit TSecurityPage(QWidget* parent = nullptr);

    QGroupBox* GroupBoxEncryption;
    QComboBox* EncrypComboBox;
};
