/*
 * Turns raw readings of the live link into the texts the page prints and the tick the plot stores.
 * The functions keep no state of their own: the running round-trip extremes belong to the caller
 * and come in by reference. LinkSample builds on SignalDisplay and RoundTripAverage, so a tick has
 * a signal or a round trip by the same rules as the texts.
 */
#include "live_status.h"

#include "status/link_quality_history.h"

#include <algorithm>
#include <cmath>

QString ConnectionStateText(int code) {
    static const char* const Texts[] = {"Unknown state",
                                        "Bad state",
                                        "Starting up",
                                        "Started, waiting for initialization",
                                        "Not connected",
                                        "Connecting (ad-hoc)",
                                        "Connecting...",
                                        "Network is reached",
                                        "EAPOL handshake ongoing",
                                        "Authentication have failed",
                                        "Connected",
                                        "MIC verification (EAPOL-key) failed"};
    if (code < 0 || code >= int(std::size(Texts)))
        return QStringLiteral("-");
    return QString::fromLatin1(Texts[code]);
}

QString ConnectionSpeedText(std::int32_t txRateKbps, std::int32_t rxRateKbps) {
    // Only two zero rates give "-". Each rate is cut to whole Mbit/s, so 54000 and 48000 give 54,
    // while 500 and 0 give "0 Mbit/s".
    if (txRateKbps == 0 && rxRateKbps == 0)
        return QStringLiteral("-");
    return QStringLiteral("%1 Mbit/s").arg(std::max(txRateKbps / 1000, rxRateKbps / 1000));
}

TSignalDisplay SignalDisplay(int rssi) {
    TSignalDisplay display;
    const QString text = QString::asprintf("%d dBm", rssi);
    if (rssi <= -100 || rssi >= 0)
        return display; // the bar at its minimum, no text
    // From -99 to -90 the text appears while the bar stays at its minimum; -89 to -20 moves the
    // bar, and -19 to -1 fills it.
    if (rssi <= -90) {
        display.Text = text;
    } else if (rssi <= -20) {
        display.Bar = TSignalDisplay::AtPosition;
        display.Position = rssi;
        display.Text = text;
    } else {
        display.Bar = TSignalDisplay::AtMaximum;
        display.Text = text;
    }
    return display;
}

std::optional<int> RoundTripAverage(const std::uint8_t* samples, int count) {
    int sum = 0;
    int valid = 0;
    // The first 0 ends the samples: 4, 5, 0, 9 averages only 4 and 5, and the 4.5 then rounds to
    // 4.
    while (valid < count && samples[valid] != 0) {
        sum += samples[valid];
        ++valid;
    }
    if (valid == 0)
        return std::nullopt;
    // Halves go to the even neighbour.
    const long average = std::lrint(double(sum) / valid);
    if (average == 0)
        return std::nullopt;
    return int(average);
}

QString RoundTripText(const std::uint8_t* samples, int count, std::int32_t& rttMax,
                      std::int32_t& rttMin) {
    // The extremes outlive the call, so rttMin has to start high: std::min never raises it, and a
    // start of 0 would stay 0.
    for (int index = 0; index < count && samples[index] != 0; ++index) {
        rttMax = std::max<std::int32_t>(rttMax, samples[index]);
        rttMin = std::min<std::int32_t>(rttMin, samples[index]);
    }
    const std::optional<int> average = RoundTripAverage(samples, count);
    if (!average)
        return QString();
    return QStringLiteral("%1 ms (%2/%3) (max/min)").arg(*average).arg(rttMax).arg(rttMin);
}

TLinkSample LinkSample(std::int64_t timeMs, int state, int rssi, const std::uint8_t* rttSamples,
                       int count) {
    TLinkSample sample;
    sample.TimeMs = timeMs;
    sample.State = state;
    // Readings of -100 and below or of 0 and above have no text and leave the signal unset.
    if (!SignalDisplay(rssi).Text.isEmpty())
        sample.SignalDbm = rssi;
    sample.RoundTripMs = RoundTripAverage(rttSamples, count);
    return sample;
}
