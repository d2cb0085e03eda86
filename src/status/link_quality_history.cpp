/*
 * Stores link samples in time order and answers questions about them: which ones a line joins,
 * where the state changed, which lies nearest a time, how tall an axis they need and how they read
 * as text. Add keeps the deque sorted and bounded, and the binary search in Nearest relies on that
 * order. Times are program milliseconds; SetWallClock pairs one of them with a time of day, and
 * the text methods reach clock time through that pair.
 */
#include "link_quality_history.h"

#include "status/live_status.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The state's text; empty for a code without one.
QString StateCell(int state) {
    const QString text = ConnectionStateText(state);
    // A dash stands for a code without a text; it becomes empty so that copied cells stay blank
    // and Describe and Summary can put their own word for it.
    return text == QLatin1String("-") ? QString() : text;
}

QString Cell(const std::optional<int>& value) {
    return value ? QString::number(*value) : QString();
}

} // namespace

std::optional<int> LinkValue(const TLinkSample& sample, TLinkValue value) {
    return value == TLinkValue::Signal ? sample.SignalDbm : sample.RoundTripMs;
}

void TLinkQualityHistory::Add(const TLinkSample& sample) {
    // Going back in time would break the sorted order, so the old ticks go; equal times are kept.
    if (!FSamples.empty() && sample.TimeMs < FSamples.back().TimeMs)
        FSamples.clear();
    FSamples.push_back(sample);
    // The new sample is never older than the window and one sample is within MaxSamples, so the
    // loop stops before the deque runs empty. With the newest tick at 700000, ticks before 100000
    // go and one at exactly 100000 stays.
    while (FSamples.front().TimeMs < sample.TimeMs - WindowMs || FSamples.size() > MaxSamples)
        FSamples.pop_front();
}

void TLinkQualityHistory::Clear() {
    FSamples.clear();
}

bool TLinkQualityHistory::FollowsClosely(std::size_t index) const {
    // The index check comes first, as index - 1 would wrap around at 0.
    return index > 0 && index < FSamples.size() &&
           FSamples[index].TimeMs - FSamples[index - 1].TimeMs <= MaxSpacingMs;
}

std::vector<TLinkStateMark> TLinkQualityHistory::StateMarks() const {
    std::vector<TLinkStateMark> marks;
    // The oldest tick has no predecessor to differ from, so a change drops out of the list once
    // the tick before it has left the window.
    for (std::size_t index = 1; index < FSamples.size(); ++index)
        if (FSamples[index].State != FSamples[index - 1].State)
            marks.push_back({FSamples[index].TimeMs, FSamples[index].State});
    return marks;
}

std::optional<std::size_t> TLinkQualityHistory::Nearest(std::int64_t timeMs) const {
    if (FSamples.empty())
        return std::nullopt;
    const auto later = std::lower_bound(
        FSamples.begin(), FSamples.end(), timeMs,
        [](const TLinkSample& sample, std::int64_t time) { return sample.TimeMs < time; });
    auto nearest = later;
    // With no tick at or after the time, the last one is taken; halfway between two the later
    // wins, as for 1100 between 1000 and 1200.
    if (later == FSamples.end() ||
        (later != FSamples.begin() && timeMs - std::prev(later)->TimeMs < later->TimeMs - timeMs))
        nearest = std::prev(later);
    if (std::abs(nearest->TimeMs - timeMs) > MaxSpacingMs / 2)
        return std::nullopt;
    return std::size_t(nearest - FSamples.begin());
}

int TLinkQualityHistory::RoundTripAxisMax() const {
    int largest = 0;
    for (const TLinkSample& sample : FSamples)
        if (sample.RoundTripMs)
            largest = std::max(largest, *sample.RoundTripMs);
    // Above the largest, so that its line does not run along the frame.
    for (const int top : RoundTripAxisTops)
        if (largest < top)
            return top;
    // Reached from 300 on: 300 and 345 both give 400. An empty history gives 8 above, so the
    // result is never zero and can be divided by.
    return largest / 100 * 100 + 100;
}

void TLinkQualityHistory::SetWallClock(std::int64_t timeMs, const QDateTime& wall) {
    FWallClockMs = timeMs;
    FWallClock = wall;
}

QDateTime TLinkQualityHistory::WallTime(std::int64_t timeMs) const {
    // Ticks before the anchor get a negative offset and so an earlier time.
    return FWallClock.addMSecs(timeMs - FWallClockMs);
}

QString TLinkQualityHistory::CopyText() const {
    QString text = QStringLiteral("Time\tSignal (dBm)\tRound trip (ms)\tState\n");
    for (const TLinkSample& sample : FSamples)
        text += WallTime(sample.TimeMs).toString(TimeFormat) + QLatin1Char('\t') +
                Cell(sample.SignalDbm) + QLatin1Char('\t') + Cell(sample.RoundTripMs) +
                QLatin1Char('\t') + StateCell(sample.State) + QLatin1Char('\n');
    return text;
}

QString TLinkQualityHistory::Describe(const TLinkSample& sample) const {
    const QString state = StateCell(sample.State);
    return QStringList{
        WallTime(sample.TimeMs).toString(QStringLiteral("HH:mm:ss")),
        QStringLiteral("Signal: %1")
            .arg(sample.SignalDbm ? QStringLiteral("%1 dBm").arg(*sample.SignalDbm)
                                  : QStringLiteral("no reading")),
        QStringLiteral("Round trip: %1")
            .arg(sample.RoundTripMs ? QStringLiteral("%1 ms").arg(*sample.RoundTripMs)
                                    : QStringLiteral("no sample")),
        QStringLiteral("State: %1").arg(state.isEmpty() ? QStringLiteral("unknown") : state)}
        .join(QLatin1Char('\n'));
}

QString TLinkQualityHistory::Summary() const {
    if (FSamples.empty())
        return QStringLiteral("No values yet.");
    const TLinkSample& latest = FSamples.back();
    std::optional<int> signalMin, signalMax, tripMin, tripMax;
    const auto widen = [](std::optional<int>& low, std::optional<int>& high, int value) {
        // The first value sets both ends, so a minimum that is set implies a maximum.
        low = low ? std::min(*low, value) : value;
        high = high ? std::max(*high, value) : value;
    };
    for (const TLinkSample& sample : FSamples) {
        if (sample.SignalDbm)
            widen(signalMin, signalMax, *sample.SignalDbm);
        if (sample.RoundTripMs)
            widen(tripMin, tripMax, *sample.RoundTripMs);
    }
    const QString state = StateCell(latest.State);
    QString summary = QStringLiteral("Now: signal %1, round trip %2, %3.")
                          .arg(latest.SignalDbm ? QStringLiteral("%1 dBm").arg(*latest.SignalDbm)
                                                : QStringLiteral("no reading"),
                               latest.RoundTripMs ? QStringLiteral("%1 ms").arg(*latest.RoundTripMs)
                                                  : QStringLiteral("no sample"),
                               state.isEmpty() ? QStringLiteral("state unknown") : state);
    QStringList range;
    if (signalMin)
        range << QStringLiteral("signal %1 to %2 dBm").arg(*signalMin).arg(*signalMax);
    if (tripMin)
        range << QStringLiteral("round trip %1 to %2 ms").arg(*tripMin).arg(*tripMax);
    const std::size_t changes = StateMarks().size();
    if (changes > 0)
        range << (changes == 1 ? QStringLiteral("1 state change")
                               : QStringLiteral("%1 state changes").arg(changes));
    if (!range.isEmpty()) {
        // Rounds up to whole minutes: 61000 ms give 2. A single tick spans 0 ms and is raised to 1
        // below.
        const std::int64_t minutes = (latest.TimeMs - FSamples.front().TimeMs + 59999) / 60000;
        summary += QStringLiteral(" Last %1 min: %2.")
                       .arg(std::max<std::int64_t>(minutes, 1))
                       .arg(range.join(QStringLiteral(", ")));
    }
    return summary;
}
