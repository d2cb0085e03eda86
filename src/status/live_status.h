#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct TLinkSample;

// The text of a connection state code; "-" for a code without one.
QString ConnectionStateText(int code);

// The link speed: the larger of the two rates in whole Mbit/s, or "-" when
// both are 0.
QString ConnectionSpeedText(std::int32_t txRateKbps, std::int32_t rxRateKbps);

// How the signal strength bar and its text show a reading in dBm.
struct TSignalDisplay {
    enum TBar { AtMinimum, AtMaximum, AtPosition } Bar = AtMinimum;
    int Position = 0; // with Bar == AtPosition
    QString Text;
};
TSignalDisplay SignalDisplay(int rssi);

// The average of the round-trip samples (ms, 0 = none; the valid ones
// first), rounded as the round-trip text rounds it; none without a sample.
std::optional<int> RoundTripAverage(const std::uint8_t* samples, int count);

// The round-trip text from the samples (ms, 0 = none; the valid ones first),
// keeping the extremes of all samples seen. Empty when the samples give no
// new text (no first sample, or an average of 0).
QString RoundTripText(const std::uint8_t* samples, int count, std::int32_t& rttMax,
                      std::int32_t& rttMin);

// The link quality plot's tick: the state, the signal when the page shows a
// value for it, the round trip when the samples give one.
TLinkSample LinkSample(std::int64_t timeMs, int state, int rssi, const std::uint8_t* rttSamples,
                       int count);
