#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class TProgressBar;

// The Status page: the settings the device uses and the live link quality.
class TStatusPage : public QWidget {
    Q_OBJECT
public:
    explicit TStatusPage(QWidget* parent = nullptr);

    QGroupBox* GroupBoxCurrentSettings;
    QLineEdit* FPConnectEdit;
    QLineEdit* FPnetmode;
    QLineEdit* FPchannelEdit;
    QLineEdit* FPencryptionEdit;
    QLabel* LabelMACAddr;
    QLineEdit* EditMACAddr;
    QGroupBox* GroupBoxConnection;
    QLabel* StaticConnStatus;
    QLineEdit* EditConnSpeed;
    QLabel* StaticTextRoundtripTime;
    TProgressBar* ProgressBarSigStrength;
    QLabel* SignalStLabel2;
};
