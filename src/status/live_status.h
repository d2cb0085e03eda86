#pragma once

#include <QString>

#include <cstdint>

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

// The round-trip text from the samples (ms, 0 = none; the valid ones first),
// keeping the extremes of all samples seen. Empty when the samples give no
// new text (no first sample, or an average of 0).
QString RoundTripText(const std::uint8_t* samples, int count, std::int32_t& rttMax,
                      std::int32_t& rttMin);
