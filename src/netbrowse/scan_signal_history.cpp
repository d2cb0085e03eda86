#include "scan_signal_history.h"

#include <algorithm>

void TScanSignalHistory::BeginScan(const QDateTime& time) {
    ++FScans;
    FScanTimes.append(time);
    while (FScanTimes.size() > ScanCount())
        FScanTimes.removeFirst();
    // Forget what fell out of the kept scans, and networks not heard since.
    const std::int64_t first = FirstKept();
    for (auto it = FHeard.begin(); it != FHeard.end();) {
        QList<THeard>& heard = it.value();
        heard.removeIf([first](const THeard& entry) { return entry.Scan < first; });
        it = heard.isEmpty() ? FHeard.erase(it) : std::next(it);
    }
}

void TScanSignalHistory::Heard(const QString& network, std::optional<int> signalDbm) {
    if (FScans == 0)
        BeginScan();
    QList<THeard>& heard = FHeard[network];
    // Heard twice in one scan: the later reading counts.
    if (!heard.isEmpty() && heard.last().Scan == FScans)
        heard.last().SignalDbm = signalDbm;
    else
        heard.append({FScans, signalDbm});
}

std::int64_t TScanSignalHistory::FirstKept() const {
    // Scan 61 with 60 kept gives 2, so scans 2 to 61 remain. Before any scan this gives 1, which
    // makes ScanCount 0.
    return std::max<std::int64_t>(1, FScans - MaxScans + 1);
}

int TScanSignalHistory::ScanCount() const {
    return int(FScans - FirstKept() + 1);
}

QList<std::optional<int>> TScanSignalHistory::Signals(const QString& network) const {
    // Starts with an empty reading per kept scan; scans without an entry, or a network not in the
    // hash, stay empty.
    QList<std::optional<int>> readings(ScanCount());
    const std::int64_t first = FirstKept();
    for (const THeard& entry : FHeard.value(network))
        if (entry.Scan >= first)
            readings[qsizetype(entry.Scan - first)] = entry.SignalDbm;
    return readings;
}

QString TScanSignalHistory::Summary(const QString& network) const {
    const QList<std::optional<int>> readings = Signals(network);
    std::optional<int> low, high;
    int missed = 0;
    for (const std::optional<int>& signal : readings) {
        if (!signal) {
            ++missed;
            continue;
        }
        low = low ? std::min(*low, *signal) : *signal;
        high = high ? std::max(*high, *signal) : *signal;
    }
    if (readings.isEmpty())
        return QStringLiteral("No scan yet.");
    if (!low)
        return QStringLiteral("No reading in %1 scans.").arg(readings.size());
    // Readings of -60, none and -72 give "Last scan -72 dBm. Over 3 scans: -72 to -60 dBm, no
    // reading in 1."
    QString summary = readings.last() ? QStringLiteral("Last scan %1 dBm.").arg(*readings.last())
                                      : QStringLiteral("No reading in the last scan.");
    summary +=
        QStringLiteral(" Over %1 scans: %2 to %3 dBm").arg(readings.size()).arg(*low).arg(*high);
    if (missed > 0)
        summary += QStringLiteral(", no reading in %1").arg(missed);
    return summary + QLatin1Char('.');
}

QString TScanSignalHistory::CopyText(const QString& network) const {
    QString text = QStringLiteral("Time\tSignal (dBm)\n");
    const QList<std::optional<int>> readings = Signals(network);
    for (qsizetype scan = 0; scan < readings.size(); ++scan) {
        const QDateTime time = FScanTimes.value(scan);
        text +=
            (time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()) +
            QLatin1Char('\t') + (readings[scan] ? QString::number(*readings[scan]) : QString()) +
            QLatin1Char('\n');
    }
    return text;
}
