#include "configure_page.h"

#include "widgets/named_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TConfigurePage::TConfigurePage(QWidget* parent) : QWidget(parent) {
    GroupBoxConfigurationSettings = new QGroupBox(QStringLiteral(" Configuration Settings "));
    SSIDEdit = Named(new QLineEdit, "SSIDEdit");
    SSIDEdit->setMaxLength(32);
    OpModeComboBox = Named(new QComboBox, "OpModeComboBox");
    OpModeComboBox->addItems({QStringLiteral("Infrastructure"), QStringLiteral("AdHoc")});
    CheckBoxSearchAllChannels =
        Named(new QCheckBox(QStringLiteral("Search All Channels")), "CheckBoxSearchAllChannels");
    CheckBoxSearchAllChannels->setChecked(true);
    ChannelComboBox = Named(new QComboBox, "ChannelComboBox");
    for (int channel = 1; channel <= 14; ++channel)
        ChannelComboBox->addItem(QString::number(channel));
    ChannelComboBox->setMaxVisibleItems(16);
    RegDomainComboBox = Named(new QComboBox, "RegDomainComboBox");
    RegDomainComboBox->setMaxVisibleItems(16);
    ButtonBrowseNetworks =
        Named(new QPushButton(QStringLiteral("&Browse Networks...")), "ButtonBrowseNetworks");
    // Kept for the document's sake; never shown.
    MaxPComboBox = Named(new QComboBox(this), "MaxPComboBox");
    MaxPComboBox->addItems({QStringLiteral("-9"), QStringLiteral("+128")});
    DataRComboBox = Named(new QComboBox(this), "DataRComboBox");
    LinkAdComboBox = Named(new QComboBox(this), "LinkAdComboBox");
    LinkAdComboBox->addItems({QStringLiteral("On"), QStringLiteral("Off")});
    for (QComboBox* hidden : {MaxPComboBox, DataRComboBox, LinkAdComboBox})
        hidden->hide();

    auto* form = new QFormLayout(GroupBoxConfigurationSettings);
    form->addRow(QStringLiteral("SSID"), SSIDEdit);
    form->addRow(QStringLiteral("Operational Mode"), OpModeComboBox);
    form->addRow(QString(), CheckBoxSearchAllChannels);
    form->addRow(QStringLiteral("Channel"), ChannelComboBox);
    form->addRow(QStringLiteral("Geographical Region*"), RegDomainComboBox);
    form->addRow(QString(), ButtonBrowseNetworks);

    auto* note = new QLabel(
        QStringLiteral("It might not be legal to select a different region than the region of "
                       "operation.  If your country isn't listed in the combobox, plase check "
                       "with your local government. "));
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxConfigurationSettings);
    layout->addWidget(new QLabel(QStringLiteral("*")));
    layout->addWidget(note);
    layout->addStretch(1);
}
