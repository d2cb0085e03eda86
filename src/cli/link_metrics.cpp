/*
 * Writes device readings as Prometheus exposition text. MetricsText goes family by family and runs
 * through all devices within each, because the format wants a family's samples together under one
 * header. A sample line is made of the base labels, sometimes one label more, and the number from
 * SampleValue. A device that is down appears only in norvel_device_up, with its reason; the other
 * families leave it out instead of showing a stale or zero value.
 */
#include "link_metrics.h"

#include "status/live_status.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace {

// The connection state codes the devices report: each is one series of
// norvel_link_state, 1 for the device's present state and 0 for the others.
constexpr int StateCodes = 12;

// Returns the labels without braces, so that a caller can append another one before AppendSample
// closes the set. The two texts go into a single arg call, which fills both places in one pass:
// with chained calls, a product name containing %3 would swallow the host.
QString BaseLabels(const TDeviceMetrics& device) {
    return QStringLiteral("serial=\"%1\",product=\"%2\",host=\"%3\"")
        .arg(device.Serial)
        .arg(EscapedLabelValue(device.Product), EscapedLabelValue(device.Host));
}

// A sample's value as the format writes it: whole numbers without a
// fraction, the others in the fewest digits that read back as the same value.
QString SampleValue(double value) {
    // Whole numbers as such (a rate of 6000000, not 6e+06).
    if (std::abs(value) < 1e15 && value == std::trunc(value))
        return QString::number(static_cast<qint64>(value));
    // Fractions come here, so 0.012 is written as 0.012, and so do values from 1e15 up, which
    // keeps the cast above within qint64's range. NaN fails the comparison above and is never cast
    // either.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

struct TFamily {
    const char* Name;
    const char* Type;
    const char* Help;
};

// %1 stands twice and arg fills both, so HELP and TYPE name the same family. The help text is not
// escaped here: it must hold no backslash or line feed.
void AppendHeader(QString& text, const TFamily& family) {
    text += QStringLiteral("# HELP %1 %2\n# TYPE %1 %3\n")
                .arg(QLatin1String(family.Name), QLatin1String(family.Help),
                     QLatin1String(family.Type));
}

// Expects labels whose values are already escaped; nothing is checked or changed here.
void AppendSample(QString& text, const char* name, const QString& labels, double value) {
    text += QLatin1String(name) + QLatin1Char('{') + labels + QStringLiteral("} ") +
            SampleValue(value) + QLatin1Char('\n');
}

// One gauge family with the devices that have a value for it.
template <typename Value>
void AppendGauge(QString& text, const TFamily& family, const std::vector<TDeviceMetrics>& devices,
                 Value value) {
    // The header is written even when no device has a value, so the set of families in the output
    // stays the same.
    AppendHeader(text, family);
    for (const TDeviceMetrics& device : devices) {
        if (!device.Up)
            continue;
        // Tests whether there is a value, not whether it is zero: a rate of 0 gives a sample, a
        // missing one gives no line.
        if (const std::optional<double> sample = value(device))
            AppendSample(text, family.Name, BaseLabels(device), *sample);
    }
}

} // namespace

QString EscapedLabelValue(const QString& value) {
    QString escaped;
    escaped.reserve(value.size());
    // One pass over the source characters, so a backslash that was added is never escaped again:
    // a"b becomes a\"b.
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            escaped += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else
            escaped += c;
    }
    return escaped;
}

QByteArray MetricsText(const std::vector<TDeviceMetrics>& devices) {
    QString text;
    text.reserve(int(devices.size()) * 1600 + 1024);

    AppendHeader(text, {"norvel_device_up", "gauge",
                        "Whether the device was opened and its link read at the last reading."});
    for (const TDeviceMetrics& device : devices) {
        QString labels = BaseLabels(device);
        // The reason label exists only while the device is down. Prometheus tells series apart by
        // their labels, so a device that goes down continues in another series; a query over both
        // states has to match on the serial number.
        if (!device.Up)
            labels += QStringLiteral(",reason=\"%1\"").arg(EscapedLabelValue(device.Reason));
        AppendSample(text, "norvel_device_up", labels, device.Up ? 1 : 0);
    }

    // Brings optional integers and optional doubles to the one type that AppendGauge takes,
    // keeping "no value" apart from 0.
    const auto optionalDouble = [](const auto& value) -> std::optional<double> {
        if (value)
            return double(*value);
        return std::nullopt;
    };
    AppendGauge(text, {"norvel_link_signal_dbm", "gauge", "The wireless signal strength in dBm."},
                devices, [&](const TDeviceMetrics& d) { return optionalDouble(d.SignalDbm); });
    AppendGauge(text,
                {"norvel_link_round_trip_seconds", "gauge",
                 "The average round trip of the device's last link samples, in seconds."},
                devices,
                [&](const TDeviceMetrics& d) { return optionalDouble(d.RoundTripSeconds); });
    AppendGauge(text,
                {"norvel_link_receive_bytes_per_second", "gauge",
                 "The rate at which the device receives, in bytes per second."},
                devices,
                [&](const TDeviceMetrics& d) { return optionalDouble(d.ReceiveBytesPerSecond); });
    AppendGauge(text,
                {"norvel_link_transmit_bytes_per_second", "gauge",
                 "The rate at which the device transmits, in bytes per second."},
                devices,
                [&](const TDeviceMetrics& d) { return optionalDouble(d.TransmitBytesPerSecond); });

    AppendHeader(text, {"norvel_link_state", "gauge",
                        "The device's connection state: 1 for the state it is in, 0 for the "
                        "others."});
    for (const TDeviceMetrics& device : devices) {
        if (!device.Up || !device.StateCode)
            continue;
        const QString labels = BaseLabels(device);
        // Twelve samples per device: with state code 3, the sample for code 3 is 1 and the other
        // eleven are 0. A code outside 0 to 11 gives twelve zeros. The series stay distinct only
        // as long as ConnectionStateText gives each code its own text.
        for (int code = 0; code < StateCodes; ++code)
            AppendSample(text, "norvel_link_state",
                         labels + QStringLiteral(",state=\"%1\"")
                                      .arg(EscapedLabelValue(ConnectionStateText(code))),
                         code == *device.StateCode ? 1 : 0);
    }
    return text.toUtf8();
}
