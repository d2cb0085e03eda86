// The live connection status of the Status page and the information list.

#include "status/live_status.h"

#include "app/main_form.h"
#include "core/startup_options.h"
#include "device/velm_flash.h"
#include "status/info_list.h"
#include "status/info_page.h"
#include "status/status_page.h"
#include "widgets/progress_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

void TMainForm::BuildInfoList() {
    TInfoSource source;
    source.Device = &Device;
    source.Channel = Session ? Session->Channel : Device.Channel;
    source.Pages = EditorPages();
    source.AddressInfo = &AddressInfo;
    source.LiveInfo = &LiveInfo;
    source.RoundtripTime = StatusPage->StaticTextRoundtripTime->text();
    source.ProfileName = ProfileName;
    source.Debug = FOptions.TraceEnabled;
    InfoPage->ListViewConfigInfo->setUpdatesEnabled(false);
    ::BuildInfoList(InfoPage, source);
    InfoPage->ListViewConfigInfo->setUpdatesEnabled(true);
}

void TMainForm::RefreshStatusPage() {
    StatusPage->FPConnectEdit->setText(InfoPage->FindInfoValue(QStringLiteral("SSID")));
    StatusPage->FPnetmode->setText(InfoPage->FindInfoValue(QStringLiteral("Operational Mode")));
    StatusPage->FPchannelEdit->setText(InfoPage->FindInfoValue(QStringLiteral("Using Channel")));
    StatusPage->FPencryptionEdit->setText(InfoPage->FindInfoValue(QStringLiteral("Encryption")));
}

void TMainForm::TimerLiveInfoTimer() {
    // The worker fills LiveInfo between ticks; it is read only once the worker is done.
    if (!Session || Session->IsBusy())
        return;
    const QString state = ConnectionStateText(LiveInfo.NetworkState);
    StatusPage->StaticConnStatus->setText(state);
    SetStatusPanelText(0, QLatin1Char(' ') + state);
    if (state == QLatin1String("Connected")) {
        StatusPage->EditConnSpeed->setText(ConnectionSpeedText(LiveInfo.TxRate, LiveInfo.RxRate));
        ChannelText = QString::number(LiveInfo.RadioChannel);
        if (ChannelText != StatusPage->FPchannelEdit->text())
            RefreshStatusPage();
    } else {
        ChannelText = QStringLiteral("-");
        StatusPage->EditConnSpeed->setText(QStringLiteral("-"));
    }

    // The list shows the round-trip text of the tick before.
    QTreeWidget* list = InfoPage->ListViewConfigInfo;
    list->setUpdatesEnabled(false);
    TInfoSource source;
    source.Device = &Device;
    source.LiveInfo = &LiveInfo;
    source.RoundtripTime = StatusPage->StaticTextRoundtripTime->text();
    UpdateInfoList(InfoPage, source);
    list->setUpdatesEnabled(true);

    const TSignalDisplay signal = SignalDisplay(LiveInfo.Rssi);
    TProgressBar* bar = StatusPage->ProgressBarSigStrength;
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
    StatusPage->SignalStLabel2->setText(signal.Text);

    const QString roundTrip =
        RoundTripText(LiveInfo.RttSamples, LiveLinkInfo::SampleCount, RttMax, RttMin);
    if (!roundTrip.isEmpty())
        StatusPage->StaticTextRoundtripTime->setText(roundTrip);

    if (!Session->IsBusy())
        Session->ReadLiveInfo(&LiveInfo);
}
