#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class TIPEdit;

// The Network page: IP settings, device name, MTU and port.
class TNetworkPage : public QWidget {
    Q_OBJECT
public:
    explicit TNetworkPage(QWidget* parent = nullptr);

    QRadioButton* RBDHCP;
    QRadioButton* RBSTatic;
    QWidget* PanelStaticIp;
    QLabel* LabelIp;
    TIPEdit* IPEdit;
    QLabel* LabelMask;
    TIPEdit* NetMaskEdit;
    QLabel* Labelgw;
    TIPEdit* GatewayEdit;
    QGroupBox* GroupBoxDeviceName;
    QLineEdit* EditDeviceName;
    QLineEdit* EditHostName;
    QGroupBox* TcpIpGroupBox;
    QLineEdit* MTUEdit;
    QLineEdit* IpPortNumber;

    // Enables the address controls as the checked address mode wants them,
    // as choosing the mode does: after the editor was filled.
    void FollowAddressMode();
    // The defaults a new connection starts from: MTU 1492, the address
    // controls as DHCP wants them.
    void ResetToDefaults();
    // With "-debug" the TCP/IP group and the host name are offered.
    void SetDiagnosisShown(bool shown);

signals:
    void ConfigChange(QObject* Sender);

private:
    // Static addresses are in use: the three address edits take them.
    void RBIPClick(QObject* Sender);
};
