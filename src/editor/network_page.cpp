#include "network_page.h"

#include "widgets/named_widget.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TNetworkPage::TNetworkPage(QWidget* parent) : QWidget(parent) {
    auto* addressBox = new QGroupBox(QStringLiteral(" IP Address "));
    RBDHCP = Named(new QRadioButton(QStringLiteral("Use DHCP")), "RBDHCP");
    RBDHCP->setChecked(true);
    RBSTatic = Named(new QRadioButton(QStringLiteral("Use Static IP")), "RBSTatic");
    PanelStaticIp = Named(new QWidget, "PanelStaticIp");
    auto* addressLayout = new QVBoxLayout(addressBox);
    addressLayout->addWidget(RBDHCP);
    addressLayout->addWidget(RBSTatic);
    addressLayout->addWidget(PanelStaticIp);

    GroupBoxDeviceName = new QGroupBox(QStringLiteral(" Device Name "));
    EditDeviceName = Named(new QLineEdit, "EditDeviceName");
    EditDeviceName->setMaxLength(31);
    EditHostName = Named(new QLineEdit, "EditHostName");
    EditHostName->setMaxLength(31);
    auto* nameForm = new QFormLayout(GroupBoxDeviceName);
    nameForm->addRow(QStringLiteral("Device Name"), EditDeviceName);
    nameForm->addRow(QString(), EditHostName);

    TcpIpGroupBox = Named(new QGroupBox(QStringLiteral(" TCP/IP ")), "TcpIpGroupBox");
    MTUEdit = Named(new QLineEdit, "MTUEdit");
    IpPortNumber = Named(new QLineEdit, "IpPortNumber");
    auto* tcpForm = new QFormLayout(TcpIpGroupBox);
    tcpForm->addRow(QStringLiteral("MTU"), MTUEdit);
    tcpForm->addRow(QStringLiteral("Port Number"), IpPortNumber);

    for (QLineEdit* edit : {EditDeviceName, EditHostName, MTUEdit, IpPortNumber})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { emit ConfigChange(edit); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(addressBox);
    layout->addWidget(GroupBoxDeviceName);
    layout->addWidget(TcpIpGroupBox);
    layout->addStretch(1);
}
