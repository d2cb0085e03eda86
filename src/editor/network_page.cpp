#include "network_page.h"

#include "widgets/field_text.h"
#include "widgets/ip_edit.h"
#include "widgets/named_widget.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>

namespace {

// The decimal digits "0" to "9" and nothing else. A plain check rather than a
// regular expression: the window sets these fields while it starts, and the
// expression engine would be loaded and compiled for them then.
class TDigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    // An empty text passes, since all_of is true for an empty range, so a field can be cleared
    // while editing. There is no intermediate state: "1492" is accepted, while a key that would
    // give "14a" is refused at once.
    State validate(QString& input, int& /*position*/) const override {
        const bool digits = std::all_of(input.cbegin(), input.cend(),
                                        [](QChar c) { return c >= u'0' && c <= u'9'; });
        return digits ? Acceptable : Invalid;
    }
};

} // namespace

TNetworkPage::TNetworkPage(QWidget* parent) : QWidget(parent) {
    auto* addressBox = new QGroupBox(QStringLiteral(" IP Address "));
    RBDHCP = Named(new QRadioButton(QStringLiteral("Use DHCP")), "RBDHCP");
    // Checked before the toggled signal is connected below, so building the page neither runs
    // RBIPClick nor emits ConfigChange.
    RBDHCP->setChecked(true);
    RBSTatic = Named(new QRadioButton(QStringLiteral("Use Static IP")), "RBSTatic");
    PanelStaticIp = Named(new QWidget, "PanelStaticIp");
    LabelIp = Named(new QLabel(QStringLiteral("IP")), "LabelIp");
    IPEdit = Named(new TIPEdit, "IPEdit");
    LabelMask = Named(new QLabel(QStringLiteral("Mask")), "LabelMask");
    NetMaskEdit = Named(new TIPEdit, "NetMaskEdit");
    Labelgw = Named(new QLabel(QStringLiteral("Gateway")), "Labelgw");
    GatewayEdit = Named(new TIPEdit, "GatewayEdit");
    auto* addresses = new QGridLayout(PanelStaticIp);
    addresses->setContentsMargins(16, 0, 0, 0);
    addresses->addWidget(LabelIp, 0, 0);
    addresses->addWidget(IPEdit, 0, 1);
    addresses->addWidget(LabelMask, 1, 0);
    addresses->addWidget(NetMaskEdit, 1, 1);
    addresses->addWidget(Labelgw, 2, 0);
    addresses->addWidget(GatewayEdit, 2, 1);
    addresses->setColumnStretch(2, 1);
    IPEdit->SetAccessibleCaption(QStringLiteral("IP address"));
    NetMaskEdit->SetAccessibleCaption(QStringLiteral("Network mask"));
    GatewayEdit->SetAccessibleCaption(QStringLiteral("Gateway"));
    auto* addressLayout = new QVBoxLayout(addressBox);
    addressLayout->addWidget(RBDHCP);
    addressLayout->addWidget(RBSTatic);
    addressLayout->addWidget(PanelStaticIp);

    GroupBoxDeviceName = new QGroupBox(QStringLiteral(" Device Name "));
    EditDeviceName = Named(new QLineEdit, "EditDeviceName");
    SetFieldLimit(EditDeviceName, 31);
    EditHostName = Named(new QLineEdit, "EditHostName");
    SetFieldLimit(EditHostName, 31);
    auto* nameForm = new QFormLayout(GroupBoxDeviceName);
    nameForm->addRow(QStringLiteral("Device Name"), EditDeviceName);
    // The row has no caption of its own, so SetDiagnosisShown can hide the edit without leaving a
    // label behind.
    nameForm->addRow(QString(), EditHostName);
    EditHostName->setAccessibleName(QStringLiteral("Host name"));

    TcpIpGroupBox = Named(new QGroupBox(QStringLiteral(" TCP/IP ")), "TcpIpGroupBox");
    MTUEdit = Named(new QLineEdit, "MTUEdit");
    IpPortNumber = Named(new QLineEdit, "IpPortNumber");
    // A port and an MTU are numbers of at most five digits: a longer text
    // only makes the document larger than the device can read back.
    for (QLineEdit* number : {MTUEdit, IpPortNumber}) {
        SetFieldLimit(number, 5);
        number->setValidator(new TDigitsValidator(number));
    }
    auto* tcpForm = new QFormLayout(TcpIpGroupBox);
    tcpForm->addRow(QStringLiteral("MTU"), MTUEdit);
    tcpForm->addRow(QStringLiteral("Port Number"), IpPortNumber);

    for (QLineEdit* edit : {EditDeviceName, EditHostName, MTUEdit, IpPortNumber})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { emit ConfigChange(edit); });
    for (TIPEdit* edit : {IPEdit, NetMaskEdit, GatewayEdit})
        connect(edit, &TIPEdit::Change, this, [this, edit] { emit ConfigChange(edit); });
    for (QRadioButton* mode : {RBDHCP, RBSTatic})
        connect(mode, &QRadioButton::toggled, this, [this, mode](bool checked) {
            // A switch makes both buttons emit toggled, one with false and one with true. Taking
            // the checked one gives a single RBIPClick per switch.
            if (checked)
                RBIPClick(mode);
        });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(addressBox);
    layout->addWidget(GroupBoxDeviceName);
    layout->addWidget(TcpIpGroupBox);
    layout->addStretch(1);
}

void TNetworkPage::RBIPClick(QObject* Sender) {
    const bool isStatic = RBSTatic->isChecked();
    for (QLabel* label : {LabelIp, LabelMask, Labelgw})
        label->setEnabled(isStatic);
    for (TIPEdit* edit : {IPEdit, NetMaskEdit, GatewayEdit}) {
        // The addresses stay in place, greyed as disabled text is, while
        // DHCP is chosen.
        QPalette palette = edit->palette();
        // setColor without a group sets all colour groups. Both colours come from a fresh
        // QPalette, the application's, so switching back does not depend on the colour set here
        // before.
        palette.setColor(QPalette::Text,
                         isStatic ? QPalette().color(QPalette::Active, QPalette::WindowText)
                                  : QPalette().color(QPalette::Disabled, QPalette::Text));
        edit->setPalette(palette);
        edit->SetEnabled(isStatic);
    }
    // Disabling the panel also disables its children. On enabling, a child that was disabled by
    // its own call stays so, which is why the controls are switched one by one above.
    PanelStaticIp->setEnabled(isStatic);
    emit ConfigChange(Sender);
}

void TNetworkPage::FollowAddressMode() {
    RBIPClick(RBSTatic->isChecked() ? RBSTatic : RBDHCP);
}

void TNetworkPage::ResetToDefaults() {
    // An MTU that already reads 1492 emits nothing here; the ConfigChange of a reset then comes
    // from RBIPClick alone.
    MTUEdit->setText(QStringLiteral("1492"));
    RBIPClick(RBDHCP);
}

void TNetworkPage::SetDiagnosisShown(bool shown) {
    TcpIpGroupBox->setVisible(shown);
    EditHostName->setVisible(shown);
}
