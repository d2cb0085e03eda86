/*
 * Stores ticks in time order together with two things derived from them: value ranges over blocks
 * of ticks, and marks where the state changed. Blocks and marks are keyed by a sequence number
 * that keeps counting when old ticks are dropped, so nothing is renumbered; callers use indices
 * from the oldest tick, and FFirstSequence converts between the two. Add feeds all three stores,
 * and DropOldest and Clear trim them together. An index from SpanStart is what the extremes, marks
 * and texts take as their start, and it shifts once a later Add drops a tick.
 */
#include "link_quality_history.h"

#include "status/live_status.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The state's text; empty for a code without one.
QString StateCell(int state) {
    const QString text = ConnectionStateText(state);
    return text == QLatin1String("-") ? QString() : text;
}

QString Cell(const std::optional<int>& value) {
    return value ? QString::number(*value) : QString();
}

// A missing value changes nothing, and the first known one sets both ends, so Min and Max are
// either both set or both empty. Values -60 and then -72 give -72 to -60.
void Widen(TLinkRange& range, const std::optional<int>& value) {
    if (!value)
        return;
    range.Min = range.Min ? std::min(*range.Min, *value) : *value;
    range.Max = range.Max ? std::max(*range.Max, *value) : *value;
}

} // namespace

std::optional<int> LinkValue(const TLinkSample& sample, TLinkValue value) {
    return value == TLinkValue::Signal ? sample.SignalDbm : sample.RoundTripMs;
}

void TLinkQualityHistory::Add(const TLinkSample& sample) {
    // Equal times are accepted, so times never decrease from front to back, which the binary
    // searches rely on.
    if (!FSamples.empty() && sample.TimeMs < FSamples.back().TimeMs)
        Clear();
    // The number the new tick will get, so it is taken after a possible Clear and before the push:
    // with 50 ticks held from 100 on, it is 150.
    const std::int64_t sequence = FFirstSequence + std::int64_t(FSamples.size());
    // Compared before the push, while back() is still the previous tick. The very first tick
    // leaves no mark.
    if (!FSamples.empty() && FSamples.back().State != sample.State)
        FMarks.push_back({sequence, {sample.TimeMs, sample.State}});
    FSamples.push_back(sample);

    for (TLevel& level : FLevels) {
        if (level.Blocks.empty())
            level.First = sequence / level.Size;
        // Sequence numbers rise by one, so at most one block is lacking and back() is then the
        // tick's own block. With Size 16, First 0 and one block, tick 15 still fits and tick 16
        // opens the second.
        if (sequence / level.Size >= level.First + std::int64_t(level.Blocks.size()))
            level.Blocks.emplace_back();
        Widen(level.Blocks.back().Signal, sample.SignalDbm);
        Widen(level.Blocks.back().RoundTrip, sample.RoundTripMs);
    }

    // One tick came in, so dropping one is enough to return to the limit.
    if (FSamples.size() > MaxSamples)
        DropOldest();
}

void TLinkQualityHistory::DropOldest() {
    FSamples.pop_front();
    ++FFirstSequence;
    // A first block may still hold some of the ticks that went: only whole
    // blocks within what is asked for are read from their summary.
    for (TLevel& level : FLevels) {
        // A block goes only when its last tick has gone: with Size 16, block 0 stays while
        // FFirstSequence is 15 and goes at 16.
        while (!level.Blocks.empty() && (level.First + 1) * level.Size <= FFirstSequence) {
            level.Blocks.pop_front();
            ++level.First;
        }
    }
    // The state of the first tick kept is no change within the history.
    while (!FMarks.empty() && FMarks.front().Sequence <= FFirstSequence)
        FMarks.pop_front();
}

void TLinkQualityHistory::Clear() {
    FSamples.clear();
    for (TLevel& level : FLevels)
        level.Blocks.clear();
    FMarks.clear();
    // Numbering may restart only because the blocks and marks that used the old numbers are gone
    // too. The wall clock pair is kept.
    FFirstSequence = 0;
}

std::int64_t TLinkQualityHistory::SpanMs(TLinkSpan span) const {
    switch (span) {
    case TLinkSpan::TenMinutes:
        return TenMinutesMs;
    case TLinkSpan::OneHour:
        return OneHourMs;
    case TLinkSpan::Session:
        break;
    }
    // An empty history counts as length 0 and so yields ShortestSessionMs, which keeps the result
    // above zero for callers that divide by it.
    const std::int64_t length =
        FSamples.empty() ? 0 : FSamples.back().TimeMs - FSamples.front().TimeMs;
    return std::max(length, ShortestSessionMs);
}

std::size_t TLinkQualityHistory::FirstAtOrAfter(std::int64_t timeMs, std::size_t from) const {
    const auto before = [](const TLinkSample& sample, std::int64_t time) {
        return sample.TimeMs < time;
    };
    const std::size_t size = FSamples.size();
    // The tick at `from` already qualifies, or `from` is past the end and is cut to Size().
    if (from >= size || !before(FSamples[from], timeMs))
        return std::min(from, size);
    // FSamples[low] lies before the time; find a step beyond which it does
    // not, then search between.
    std::size_t low = from;
    // The step doubles while the tick it reaches is still too early. Starting at 0 with the answer
    // at 10, low goes 1, 3, 7; tick 15 is late enough, so ticks 8 to 14 are searched.
    std::size_t step = 1;
    while (low + step < size && before(FSamples[low + step], timeMs)) {
        low += step;
        step *= 2;
    }
    // Either the end or a tick known to be late enough, so a search that finds nothing before it
    // correctly returns this index.
    const std::size_t high = std::min(size, low + step);
    return std::size_t(std::lower_bound(FSamples.begin() + std::ptrdiff_t(low) + 1,
                                        FSamples.begin() + std::ptrdiff_t(high), timeMs, before) -
                       FSamples.begin());
}

std::size_t TLinkQualityHistory::SpanStart(TLinkSpan span) const {
    if (FSamples.empty() || span == TLinkSpan::Session)
        return 0;
    // A tick exactly one span old still counts. The newest tick always qualifies, so the result is
    // a valid index.
    return FirstAtOrAfter(FSamples.back().TimeMs - SpanMs(span));
}

bool TLinkQualityHistory::FollowsClosely(std::size_t index) const {
    return index > 0 && index < FSamples.size() &&
           FSamples[index].TimeMs - FSamples[index - 1].TimeMs <= MaxSpacingMs;
}

// Both ends are inclusive; a reversed range or one past the newest tick gives empty ranges.
TLinkExtremes TLinkQualityHistory::Extremes(std::size_t first, std::size_t last) const {
    TLinkExtremes extremes;
    if (first > last || last >= FSamples.size())
        return extremes;
    const std::int64_t end = FFirstSequence + std::int64_t(last) + 1;
    std::int64_t sequence = FFirstSequence + std::int64_t(first);
    auto sample = FSamples.begin() + std::ptrdiff_t(first);
    // Each step takes the largest whole block that starts here and ends in
    // time, else one tick.
    while (sequence < end) {
        const TLevel* whole = nullptr;
        // The levels run from large to small, so the first fit is the largest. For ticks 10 to
        // 299: six single ticks up to 15, seventeen blocks of 16 up to 287, then twelve single
        // ticks, 35 steps instead of 290.
        for (const TLevel& level : FLevels) {
            if (sequence % level.Size == 0 && sequence + level.Size <= end) {
                whole = &level;
                break;
            }
        }
        if (whole) {
            // The block starts at or after the oldest kept tick and ends by the newest, so it has
            // not been dropped and is complete.
            const TLinkExtremes& block =
                whole->Blocks[std::size_t(sequence / whole->Size - whole->First)];
            for (const auto& [to, part] : {std::pair{&extremes.Signal, &block.Signal},
                                           std::pair{&extremes.RoundTrip, &block.RoundTrip}}) {
                // Feeding in both ends merges the block's range; a block without values changes
                // nothing.
                Widen(*to, part->Min);
                Widen(*to, part->Max);
            }
            sequence += whole->Size;
            // Moves in step with the sequence number, so that a following single tick is read from
            // the right place.
            sample += std::ptrdiff_t(whole->Size);
            continue;
        }
        Widen(extremes.Signal, sample->SignalDbm);
        Widen(extremes.RoundTrip, sample->RoundTripMs);
        ++sequence;
        ++sample;
    }
    return extremes;
}

std::deque<TLinkQualityHistory::TMark>::const_iterator
TLinkQualityHistory::FirstMarkAfter(std::size_t from) const {
    // upper_bound leaves out a mark on this very tick and finds the first one beyond it.
    const std::int64_t after = FFirstSequence + std::int64_t(from);
    return std::upper_bound(
        FMarks.begin(), FMarks.end(), after,
        [](std::int64_t sequence, const TMark& entry) { return sequence < entry.Sequence; });
}

std::vector<TLinkStateMark> TLinkQualityHistory::StateMarks(std::size_t from) const {
    std::vector<TLinkStateMark> marks;
    ForEachStateMark(from, [&marks](const TLinkStateMark& mark) { marks.push_back(mark); });
    return marks;
}

std::optional<std::size_t> TLinkQualityHistory::Nearest(std::int64_t timeMs,
                                                        std::int64_t toleranceMs) const {
    if (FSamples.empty())
        return std::nullopt;
    const auto later = FSamples.begin() + std::ptrdiff_t(FirstAtOrAfter(timeMs));
    auto nearest = later;
    // With no later tick the last one is taken. Otherwise the earlier tick wins only if strictly
    // closer: for time 1000 between ticks at 400 and 1600, the later is chosen.
    if (later == FSamples.end() ||
        (later != FSamples.begin() && timeMs - std::prev(later)->TimeMs < later->TimeMs - timeMs))
        nearest = std::prev(later);
    if (std::abs(nearest->TimeMs - timeMs) > toleranceMs)
        return std::nullopt;
    return std::size_t(nearest - FSamples.begin());
}

int TLinkQualityHistory::RoundTripAxisMax(std::size_t from) const {
    // The empty case is kept apart because Size() - 1 would wrap around. No known round trip
    // counts as 0 and gives the lowest top, 8.
    const int largest =
        FSamples.empty() ? 0 : Extremes(from, FSamples.size() - 1).RoundTrip.Max.value_or(0);
    // Above the largest, so that its line does not run along the frame.
    for (const int top : RoundTripAxisTops)
        if (largest < top)
            return top;
    // Reached from 300 up; integer division drops the remainder, so both 300 and 345 give 400.
    return largest / 100 * 100 + 100;
}

void TLinkQualityHistory::SetWallClock(std::int64_t timeMs, const QDateTime& wall) {
    // The two belong together as one anchor. Times of day are worked out from it on request, so a
    // new anchor also moves those of ticks already stored: with 12:00:00 at 5000, a tick at 3000
    // reads 11:59:58.
    FWallClockMs = timeMs;
    FWallClock = wall;
}

QDateTime TLinkQualityHistory::WallTime(std::int64_t timeMs) const {
    return FWallClock.addMSecs(timeMs - FWallClockMs);
}

QString TLinkQualityHistory::CopyText(std::size_t from) const {
    QString text = QStringLiteral("Time\tSignal (dBm)\tRound trip (ms)\tState\n");
    for (std::size_t index = from; index < FSamples.size(); ++index) {
        const TLinkSample& sample = FSamples[index];
        // The cells must keep the order of the header line above.
        text += WallTime(sample.TimeMs).toString(TimeFormat) + QLatin1Char('\t') +
                Cell(sample.SignalDbm) + QLatin1Char('\t') + Cell(sample.RoundTripMs) +
                QLatin1Char('\t') + StateCell(sample.State) + QLatin1Char('\n');
    }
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

QString TLinkQualityHistory::Summary(std::size_t from) const {
    if (FSamples.empty())
        return QStringLiteral("No values yet.");
    // Must follow the empty check, as the subtraction would wrap; it keeps a start past the end on
    // the newest tick.
    from = std::min(from, FSamples.size() - 1);
    const TLinkSample& latest = FSamples.back();
    const TLinkExtremes extremes = Extremes(from, FSamples.size() - 1);
    const TLinkRange& signal = extremes.Signal;
    const TLinkRange& trip = extremes.RoundTrip;
    const QString state = StateCell(latest.State);
    // One call with all three texts fills the places in a single pass, so a percent sign inside a
    // text is not taken for a place.
    QString summary = QStringLiteral("Now: signal %1, round trip %2, %3.")
                          .arg(latest.SignalDbm ? QStringLiteral("%1 dBm").arg(*latest.SignalDbm)
                                                : QStringLiteral("no reading"),
                               latest.RoundTripMs ? QStringLiteral("%1 ms").arg(*latest.RoundTripMs)
                                                  : QStringLiteral("no sample"),
                               state.isEmpty() ? QStringLiteral("state unknown") : state);
    QStringList range;
    // Testing Min is enough, since Widen sets both ends together.
    if (signal.Min)
        range << QStringLiteral("signal %1 to %2 dBm").arg(*signal.Min).arg(*signal.Max);
    if (trip.Min)
        range << QStringLiteral("round trip %1 to %2 ms").arg(*trip.Min).arg(*trip.Max);
    const auto changes = std::size_t(FMarks.end() - FirstMarkAfter(from));
    if (changes > 0)
        range << (changes == 1 ? QStringLiteral("1 state change")
                               : QStringLiteral("%1 state changes").arg(changes));
    if (!range.isEmpty()) {
        // Rounds up to whole minutes: 61000 ms gives 2. A single tick gives 0, which is raised to
        // 1 below.
        const std::int64_t minutes = (latest.TimeMs - FSamples[from].TimeMs + 59999) / 60000;
        summary += QStringLiteral(" Last %1 min: %2.")
                       .arg(std::max<std::int64_t>(minutes, 1))
                       .arg(range.join(QStringLiteral(", ")));
    }
    return summary;
}
