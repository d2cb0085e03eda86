#pragma once

// The link quality of many devices in the Prometheus text exposition format,
// as norvelctl's monitor serves it on /metrics.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One device's reading. A device that is not up carries the reason only.
struct TDeviceMetrics {
    std::uint32_t Serial = 0;
    QString Product; // the product's name
    QString Host;    // the device's host name; empty for one by USB only
    bool Up = false;
    QString Reason; // why it is not up, in a few words
    std::optional<int> StateCode;
    std::optional<int> SignalDbm; // none for a device without a radio
    std::optional<double> RoundTripSeconds;
    std::optional<double> ReceiveBytesPerSecond;
    std::optional<double> TransmitBytesPerSecond;
};

// The exposition of the readings: each metric family once, with its HELP and
// TYPE lines, one series per device (and per state for the link state).
QByteArray MetricsText(const std::vector<TDeviceMetrics>& devices);

// A label value as the format writes it: backslash, double quote and line
// feed escaped.
QString EscapedLabelValue(const QString& value);

// The Content-Type of the exposition.
inline constexpr char MetricsContentType[] = "text/plain; version=0.0.4; charset=utf-8";
