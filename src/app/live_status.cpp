// The live connection status of the Status page and the information list.

#include "status/live_status.h"

#include "app/main_form.h"
#include "platform/clock.h"
#include "status/info_list.h"
#include "status/info_page.h"
#include "status/link_quality_history.h"
#include "status/status_page.h"

// Gathers the settings from the pages, so edits not yet written are included. The device, address
// and live data are passed as pointers into the service.
void TMainForm::BuildInfoList() {
    TInfoSource source;
    source.Device = &FService.Device();
    source.Channel = FService.Channel();
    source.Settings = GatherSettings(EditorPages(), ProfileName);
    source.AddressInfo = &FService.AddressInfo();
    source.LiveInfo = &FService.LiveInfo();
    source.RoundtripTime = StatusPage->RoundTripTime();
    source.ProfileName = ProfileName;
    source.Debug = FOptions.TraceEnabled;
    InfoPage->Rebuild(source);
}

// Looks the values up by their captions in the information list, so the list has to be built
// before and those captions have to stay as they are.
void TMainForm::RefreshStatusPage() {
    StatusPage->ShowCurrentSettings(InfoPage->FindInfoValue(QStringLiteral("SSID")),
                                    InfoPage->FindInfoValue(QStringLiteral("Operational Mode")),
                                    InfoPage->FindInfoValue(QStringLiteral("Using Channel")),
                                    InfoPage->FindInfoValue(QStringLiteral("Encryption")));
}

void TMainForm::TimerLiveInfoTimer() {
    // The worker fills the live block between ticks; it is read only once the
    // worker is done. Inside another device operation the session is the
    // operation's.
    if (!FService.HasSession() || OperationRunning() || FService.LiveReadRunning())
        return;
    const LiveLinkInfo& live = FService.LiveInfo();
    const QString state = ConnectionStateText(live.NetworkState);
    StatusPage->SetConnectionStatus(state);
    SetStatusPanelText(0, QLatin1Char(' ') + state);
    // Speed and channel are shown only while connected; in any other state both become "-", so no
    // old value stays on display.
    if (state == QLatin1String("Connected")) {
        StatusPage->SetConnectionSpeed(ConnectionSpeedText(live.TxRate, live.RxRate));
        ChannelText = QString::number(live.RadioChannel);
        if (ChannelText != StatusPage->CurrentChannel())
            RefreshStatusPage();
    } else {
        ChannelText = QStringLiteral("-");
        StatusPage->SetConnectionSpeed(QStringLiteral("-"));
    }

    // The list shows the round-trip text of the tick before.
    TInfoSource source;
    source.Device = &FService.Device();
    source.LiveInfo = &live;
    source.RoundtripTime = StatusPage->RoundTripTime();
    // Unlike BuildInfoList(), this passes only the device, the live data and the round-trip text.
    InfoPage->Refresh(source);

    StatusPage->ShowSignal(SignalDisplay(live.Rssi));

    const QString roundTrip =
        RoundTripText(live.RttSamples, LiveLinkInfo::SampleCount, RttMax, RttMin);
    // Without a new text the last round-trip time stays on display.
    if (!roundTrip.isEmpty())
        StatusPage->SetRoundTripTime(roundTrip);
    // Added in each state, not only when connected, so the history also covers the time without a
    // link.
    StatusPage->AddLinkSample(LinkSample(std::int64_t(Platform::Clock().TickCount()),
                                         live.NetworkState, live.Rssi, live.RttSamples,
                                         LiveLinkInfo::SampleCount));

    // Started last: everything above reads the live block through a reference, and the worker
    // would be filling it at the same time.
    if (!FService.LiveReadRunning())
        FService.StartLiveRead();
}
