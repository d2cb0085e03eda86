#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class TLinkQualityPlot;
class TProgressBar;
struct TLinkSample;
struct TSignalDisplay;

// The Status page: the settings the device uses and the live link quality.
class TStatusPage : public QWidget {
    Q_OBJECT
public:
    explicit TStatusPage(QWidget* parent = nullptr);

    // As the main window starts: no current settings, "-" for the connection
    // fields, the signal bar at its low end.
    void Reset();
    // The "Current Settings" group.
    void ShowCurrentSettings(const QString& ssid, const QString& mode, const QString& channel,
                             const QString& encryption);
    QString CurrentChannel() const;
    QString ConnectionStatus() const;
    void SetConnectionStatus(const QString& status);
    void SetConnectionSpeed(const QString& speed);
    QString RoundTripTime() const;
    void SetRoundTripTime(const QString& text);
    // The signal strength bar and its text.
    void ShowSignal(const TSignalDisplay& signal);
    // A live tick for the link quality plot.
    void AddLinkSample(const TLinkSample& sample);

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
    QGroupBox* GroupBoxLinkQuality;
    TLinkQualityPlot* LinkQualityPlot;
};
