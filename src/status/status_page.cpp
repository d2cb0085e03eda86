/*
 * Builds the page's three groups once and from then on only moves values between callers and
 * widgets. The class keeps no second copy of the texts: CurrentChannel, ConnectionStatus and
 * RoundTripTime read back what the widgets show. Reset gives the signal bar the range that
 * ShowSignal relies on, so it has to run before the first signal is shown. Link ticks go straight
 * on to the plot, which holds their history.
 */
#include "status_page.h"

#include "status/link_quality_plot.h"
#include "status/live_status.h"
#include "widgets/named_widget.h"
#include "widgets/progress_bar.h"
#include "widgets/text_color.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The edit starts without a parent; adding it to a group box's form layout makes the box its
// parent, which then deletes it.
QLineEdit* ReadOnlyEdit(const char* name) {
    auto* edit = Named(new QLineEdit, name);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

TStatusPage::TStatusPage(QWidget* parent) : QWidget(parent) {
    GroupBoxCurrentSettings = new QGroupBox(QStringLiteral(" Current Settings "));
    FPConnectEdit = ReadOnlyEdit("FPConnectEdit");
    FPnetmode = ReadOnlyEdit("FPnetmode");
    FPchannelEdit = ReadOnlyEdit("FPchannelEdit");
    FPencryptionEdit = ReadOnlyEdit("FPencryptionEdit");
    EditMACAddr = ReadOnlyEdit("EditMACAddr");
    // A label widget of its own instead of a plain row text, so that it can be hidden together
    // with its field.
    LabelMACAddr = new QLabel(QStringLiteral("MAC address"));
    auto* current = new QFormLayout(GroupBoxCurrentSettings);
    current->addRow(QStringLiteral("Network Name (SSID)"), FPConnectEdit);
    current->addRow(QStringLiteral("Network Mode"), FPnetmode);
    current->addRow(QStringLiteral("Channel"), FPchannelEdit);
    current->addRow(QStringLiteral("Encryption"), FPencryptionEdit);
    current->addRow(LabelMACAddr, EditMACAddr);
    // The MAC address field is never filled.
    LabelMACAddr->hide();
    EditMACAddr->hide();

    GroupBoxConnection = new QGroupBox(QStringLiteral(" Connection "));
    StaticConnStatus = Named(new QLabel, "StaticConnStatus");
    SetTextColor(StaticConnStatus, Qt::red);
    EditConnSpeed = ReadOnlyEdit("EditConnSpeed");
    StaticTextRoundtripTime = Named(new QLabel, "StaticTextRoundtripTime");
    ProgressBarSigStrength = Named(new TProgressBar, "ProgressBarSigStrength");
    ProgressBarSigStrength->setTextVisible(false);
    SignalStLabel2 = Named(new QLabel, "SignalStLabel2");
    SignalStLabel2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The room is reserved even while the label is empty, so a short reading that comes or goes
    // does not change the bar's width.
    SignalStLabel2->setMinimumWidth(60);
    auto* signalRow = new QHBoxLayout;
    signalRow->addWidget(ProgressBarSigStrength, 1);
    signalRow->addWidget(SignalStLabel2);
    auto* connection = new QFormLayout(GroupBoxConnection);
    connection->addRow(QStringLiteral("Connection Status"), StaticConnStatus);
    connection->addRow(QStringLiteral("Connection Speed"), EditConnSpeed);
    connection->addRow(QStringLiteral("Roundtrip Time"), StaticTextRoundtripTime);
    connection->addRow(QStringLiteral("Signal Strength"), signalRow);

    GroupBoxLinkQuality =
        Named(new QGroupBox(QStringLiteral(" Link Quality ")), "GroupBoxLinkQuality");
    LinkQualityPlot = Named(new TLinkQualityPlot, "LinkQualityPlot");
    auto* linkQuality = new QVBoxLayout(GroupBoxLinkQuality);
    linkQuality->addWidget(LinkQualityPlot);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBoxCurrentSettings);
    layout->addWidget(GroupBoxConnection);
    // The plot takes the room the page has left.
    layout->addWidget(GroupBoxLinkQuality, 1);
}

// Needed once after construction, which sets neither the "-" texts nor the bar's range, and usable
// again at any later time. The red of the status label comes from the constructor and stays.
void TStatusPage::Reset() {
    for (QLineEdit* field :
         {FPConnectEdit, FPnetmode, FPchannelEdit, FPencryptionEdit, EditMACAddr})
        field->clear();
    StaticConnStatus->setText(QStringLiteral("-"));
    EditConnSpeed->setText(QStringLiteral("-"));
    StaticTextRoundtripTime->setText(QStringLiteral("-"));
    SignalStLabel2->clear();
    // The range comes before the value, so that -80 already lies inside it. It is narrower than
    // the -89 to -20 that SignalDisplay gives as positions, hence the clamp in ShowSignal.
    ProgressBarSigStrength->setRange(-80, -35);
    ProgressBarSigStrength->setValue(-80);
    LinkQualityPlot->Clear();
}

void TStatusPage::ShowCurrentSettings(const QString& ssid, const QString& mode,
                                      const QString& channel, const QString& encryption) {
    FPConnectEdit->setText(ssid);
    FPnetmode->setText(mode);
    FPchannelEdit->setText(channel);
    FPencryptionEdit->setText(encryption);
}

// Empty after Reset until ShowCurrentSettings fills the field.
QString TStatusPage::CurrentChannel() const {
    return FPchannelEdit->text();
}

QString TStatusPage::ConnectionStatus() const {
    return StaticConnStatus->text();
}

void TStatusPage::SetConnectionStatus(const QString& status) {
    StaticConnStatus->setText(status);
}

void TStatusPage::SetConnectionSpeed(const QString& speed) {
    EditConnSpeed->setText(speed);
}

// After Reset this is "-", not an empty text, so a caller can't test for "no value yet" with
// isEmpty().
QString TStatusPage::RoundTripTime() const {
    return StaticTextRoundtripTime->text();
}

void TStatusPage::SetRoundTripTime(const QString& text) {
    StaticTextRoundtripTime->setText(text);
}

// With the range from Reset, a reading of -85 leaves the bar at -80 while the label still says
// "-85 dBm", and -30 shows as a full bar at -35.
void TStatusPage::ShowSignal(const TSignalDisplay& signal) {
    TProgressBar* bar = ProgressBarSigStrength;
    switch (signal.Bar) {
    case TSignalDisplay::AtMinimum:
        bar->setValue(bar->minimum());
        break;
    case TSignalDisplay::AtMaximum:
        bar->setValue(bar->maximum());
        break;
    case TSignalDisplay::AtPosition:
        // The bar's own range limits what it shows.
        bar->setValue(std::clamp(signal.Position, bar->minimum(), bar->maximum()));
        break;
    }
    // Set in all three cases: an empty text wipes the previous reading, which would otherwise stay
    // beside a bar at its minimum.
    SignalStLabel2->setText(signal.Text);
}

void TStatusPage::AddLinkSample(const TLinkSample& sample) {
    LinkQualityPlot->AddSample(sample);
}
