#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// Each network's signal over the scans of one browser window: per scan the
// reading it was heard with, nothing where the scan did not hear it. Keeps
// the last MaxScans scans. No widgets.
class TScanSignalHistory {
public:
    // Ten minutes of automatic scans.
    static constexpr int MaxScans = 60;

    // A new scan, begun at that time of day (none: not known): no network is
    // heard in it yet.
    void BeginScan(const QDateTime& time = QDateTime());
    // The network (its address) was heard in the current scan; a reading of
    // none is a network heard without a reading. A network heard before any
    // scan began opens one.
    void Heard(const QString& network, std::optional<int> signalDbm);

    // The scans kept, the current one included.
    int ScanCount() const;
    // The network's reading in each scan kept, oldest first.
    QList<std::optional<int>> Signals(const QString& network) const;
    // The newest reading and the range, for a screen reader.
    QString Summary(const QString& network) const;
    // The network's scans as tab-separated text with a header line: the
    // local time in ISO form, the reading; empty cells for what is unknown.
    QString CopyText(const QString& network) const;

private:
    struct THeard {
        std::int64_t Scan = 0;
        std::optional<int> SignalDbm;
    };
    std::int64_t FirstKept() const;

    std::int64_t FScans = 0;     // scans begun; the current one is FScans
    QList<QDateTime> FScanTimes; // of the scans kept, oldest first
    QHash<QString, QList<THeard>> FHeard;
};
