#pragma once

#include <QWidget>

class QGroupBox;
class QLineEdit;
class QRadioButton;

// The Network page: IP settings, device name, MTU and port.
class TNetworkPage : public QWidget {
    Q_OBJECT
public:
    explicit TNetworkPage(QWidget* parent = nullptr);

    QRadioButton* RBDHCP;
    QRadioButton* RBSTatic;
    QWidget* PanelStaticIp;
    QGroupBox* GroupBoxDeviceName;
    QLineEdit* EditDeviceName;
    QLineEdit* EditHostName;
    QGroupBox* TcpIpGroupBox;
    QLineEdit* MTUEdit;
    QLineEdit* IpPortNumber;

signals:
    void ConfigChange(QObject* Sender);
};
