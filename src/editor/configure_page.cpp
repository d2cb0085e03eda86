#include "configure_page.h"

#include "config/config_document.h"
#include "core/message_box.h"
#include "settings/region_channels.h"
#include "widgets/field_text.h"
#include "widgets/named_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

const QStringList TConfigurePage::OperationModeItems = {QStringLiteral("Infrastructure"),
                                                        QStringLiteral("AdHoc")};

TConfigurePage::TConfigurePage(QWidget* parent) : QWidget(parent) {
    GroupBoxConfigurationSettings = new QGroupBox(QStringLiteral(" Configuration Settings "));
    SSIDEdit = Named(new QLineEdit, "SSIDEdit");
    SetFieldLimit(SSIDEdit, 32);
    OpModeComboBox = Named(new QComboBox, "OpModeComboBox");
    OpModeComboBox->addItems(OperationModeItems);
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
    connect(SSIDEdit, &QLineEdit::textChanged, this, [this] { emit ConfigChange(SSIDEdit); });
    // Combo boxes report the user's choices; a selection made in code is not
    // an edit.
    connect(ChannelComboBox, &QComboBox::activated, this,
            [this] { emit ConfigChange(ChannelComboBox); });
    for (QComboBox* hidden : {MaxPComboBox, DataRComboBox, LinkAdComboBox})
        connect(hidden, &QComboBox::activated, this, [this, hidden] { emit ConfigChange(hidden); });
    connect(RegDomainComboBox, &QComboBox::activated, this,
            &TConfigurePage::RegDomainComboBoxChange);
    connect(OpModeComboBox, &QComboBox::activated, this, &TConfigurePage::OpModeComboBoxChange);
    connect(CheckBoxSearchAllChannels, &QCheckBox::toggled, this,
            &TConfigurePage::CheckBoxSearchAllChannelsClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxConfigurationSettings);
    layout->addWidget(new QLabel(QStringLiteral("*")));
    layout->addWidget(note);
    layout->addStretch(1);
    connect(ButtonBrowseNetworks, &QPushButton::clicked, this,
            &TConfigurePage::BrowseNetworksRequested);
}

// Clearing first keeps a repeated call from adding the regions twice. The code travels as item
// data, so lookups do not depend on the wording, but World has to stay first: FillEditor falls
// back to index 0 for a code it cannot find.
void TConfigurePage::FillItems() {
    namespace Region = ConfigDocument::Region;
    RegDomainComboBox->clear();
    RegDomainComboBox->addItem(QStringLiteral("World"), int(Region::World));
    RegDomainComboBox->addItem(QStringLiteral("North America (FCC)"), int(Region::NorthAmericaFcc));
    RegDomainComboBox->addItem(QStringLiteral("Europe (ETSI)"), int(Region::EuropeEtsi));
    RegDomainComboBox->addItem(QStringLiteral("Japan (TELEC)"), int(Region::JapanTelec));
    RegDomainComboBox->addItem(QStringLiteral("China (MII)"), int(Region::ChinaMii));
    // Qt selects the first item added to an empty list, so that selection is taken back here.
    RegDomainComboBox->setCurrentIndex(-1);
}

void TConfigurePage::ResetToDefaults() {
    for (QComboBox* box :
         {OpModeComboBox, ChannelComboBox, LinkAdComboBox, DataRComboBox, MaxPComboBox})
        box->setCurrentIndex(0);
}

void TConfigurePage::SetSsidEditable(bool editable) {
    SSIDEdit->setEnabled(editable);
}

void TConfigurePage::AdoptNetwork(const QString& ssid, int channel, int operationModeIndex) {
    SSIDEdit->setText(ssid);
    // A channel outside the list, such as 36, gives -1. The earlier selection then stays, as
    // passing -1 on would clear it.
    const int item = ChannelComboBox->findText(QString::number(channel));
    if (item >= 0)
        ChannelComboBox->setCurrentIndex(item);
    CheckBoxSearchAllChannels->setChecked(true);
    OpModeComboBox->setCurrentIndex(operationModeIndex);
}

int TConfigurePage::SelectedRegionCode() const {
    return RegDomainComboBox->currentIndex() < 0 ? 1 : RegDomainComboBox->currentData().toInt();
}

// Index 5 gives channel 6; no selection is index -1 and gives 0.
int TConfigurePage::SelectedChannel() const {
    return ChannelComboBox->currentIndex() + 1;
}

void TConfigurePage::RegDomainComboBoxChange() {
    if (!ChannelAllowed(SelectedRegionCode(), SelectedChannel())) {
        MessageBox::Show(MessageBox::Kind::Warning,
                         QStringLiteral("You have selected a Geographical Region that doesn") +
                             QChar(0x60) +
                             QStringLiteral("t support the selected channel.\rThe channel will be "
                                            "set to default. "),
                         MessageBox::Buttons::Ok, this);
        // Index 0 is channel 1. Both corrections come before the emit below, so a handler of the
        // region's ConfigChange already reads the new channel. If the search box was clear,
        // ticking it raises its own ConfigChange signals first.
        ChannelComboBox->setCurrentIndex(0);
        CheckBoxSearchAllChannels->setChecked(true);
    }
    emit ConfigChange(RegDomainComboBox);
}

void TConfigurePage::CheckBoxSearchAllChannelsClick() {
    // Ticking the box reports two changes, the operation mode and then the box; clearing it
    // reports the box alone.
    if (CheckBoxSearchAllChannels->isChecked())
        OpModeComboBoxChange();
    emit ConfigChange(CheckBoxSearchAllChannels);
}

void TConfigurePage::OpModeComboBoxChange() {
    emit ConfigChange(OpModeComboBox);
}
