#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// One live tick of the device's link, with the values the Status page shows.
struct TLinkSample {
    std::int64_t TimeMs = 0;        // program time: the tick count of Platform::Clock()
    std::optional<int> SignalDbm;   // none: the device gave no reading
    std::optional<int> RoundTripMs; // none: no round-trip samples at this tick
    int State = -1;                 // connection state code (ConnectionStateText)

    bool operator==(const TLinkSample&) const = default;
};

// The two values of a tick that the plot draws.
enum class TLinkValue { Signal, RoundTrip };
std::optional<int> LinkValue(const TLinkSample& sample, TLinkValue value);

// A tick whose connection state differs from the tick before it.
struct TLinkStateMark {
    std::int64_t TimeMs = 0;
    int State = -1;

    bool operator==(const TLinkStateMark&) const = default;
};

// The smallest and largest value of some ticks; none when none has one.
struct TLinkRange {
    std::optional<int> Min;
    std::optional<int> Max;

    bool operator==(const TLinkRange&) const = default;
};

// The ranges of both values of some ticks.
struct TLinkExtremes {
    TLinkRange Signal;
    TLinkRange RoundTrip;

    const TLinkRange& Of(TLinkValue value) const {
        return value == TLinkValue::Signal ? Signal : RoundTrip;
    }
};

// How far back the plot looks: each span ends at the newest tick.
enum class TLinkSpan { TenMinutes, OneHour, Session };

// The link's ticks since the session began, oldest first: what the link
// quality plot draws, its tooltip tells and Copy Data copies, for any of its
// spans. No widgets.
//
// Asking about a span costs a binary search; the extremes of any run of
// ticks come from summaries of fixed blocks of ticks, so a long session
// costs a repaint little more than a short one.
class TLinkQualityHistory {
public:
    static constexpr std::int64_t TenMinutesMs = std::int64_t(10) * 60 * 1000;
    static constexpr std::int64_t OneHourMs = std::int64_t(60) * 60 * 1000;
    // The whole session shows at least this much, so that its first ticks
    // are not spread over the whole width.
    static constexpr std::int64_t ShortestSessionMs = std::int64_t(60) * 1000;
    // Ticks further apart than this are not joined by a line: the ticks
    // between them never came (the page was not updated meanwhile).
    static constexpr std::int64_t MaxSpacingMs = 3000;
    // A day of the Status page's tick every 1.2 s, about 2.3 MB: beyond it
    // the oldest ticks go, and the whole session shows the last day. Holds
    // the store bounded also for a clock that stands still.
    static constexpr std::size_t MaxSamples = 72000;

    // Adds the newest tick, dropping the oldest beyond MaxSamples. A tick
    // older than the newest starts the history anew (another clock).
    void Add(const TLinkSample& sample);
    void Clear();

    bool IsEmpty() const { return FSamples.empty(); }
    std::size_t Size() const { return FSamples.size(); }
    const TLinkSample& At(std::size_t index) const { return FSamples[index]; }
    // The newest tick; the history must not be empty.
    const TLinkSample& Latest() const { return FSamples.back(); }

    // How much time the span shows: its fixed length, or for the session
    // from its first tick to the newest (at least ShortestSessionMs).
    std::int64_t SpanMs(TLinkSpan span) const;
    // The index of the oldest tick within the span; Size() when empty.
    std::size_t SpanStart(TLinkSpan span) const;
    // The index of the first tick at or after a time, looking from the
    // index `from` on; Size() when none. The search gallops from `from`, so
    // that walking a history forward in small steps costs little.
    std::size_t FirstAtOrAfter(std::int64_t timeMs, std::size_t from = 0) const;

    // A line joins this tick to the one before it: both exist and lie close
    // enough together.
    bool FollowsClosely(std::size_t index) const;
    // Calls run(first, last) for each run of ticks from `from` on that one
    // line joins: the ticks from first to last all have the value and follow
    // closely.
    template <class Run> void ForEachRun(TLinkValue value, Run run, std::size_t from = 0) const;
    // The extremes of the values over the ticks first to last.
    TLinkExtremes Extremes(std::size_t first, std::size_t last) const;
    // The state changes after the tick `from`, oldest first: a change at
    // `from` itself is where the span starts, not a change within it.
    std::vector<TLinkStateMark> StateMarks(std::size_t from = 0) const;
    template <class Mark> void ForEachStateMark(std::size_t from, Mark mark) const;
    // The tick nearest to a time, if one lies within the tolerance (by
    // default half the largest spacing of joined ticks): a time inside a gap
    // has none.
    std::optional<std::size_t> Nearest(std::int64_t timeMs,
                                       std::int64_t toleranceMs = MaxSpacingMs / 2) const;
    // The top of the round-trip axis: a round value above every round trip
    // from the tick `from` on; one of these, or whole hundreds beyond them.
    // Each divides into the axis' four steps evenly.
    static constexpr std::array<int, 7> RoundTripAxisTops{8, 20, 40, 60, 100, 200, 300};
    int RoundTripAxisMax(std::size_t from = 0) const;

    // The time of day at a program time, so that program time can be shown.
    void SetWallClock(std::int64_t timeMs, const QDateTime& wall);
    QDateTime WallTime(std::int64_t timeMs) const;

    // The ticks from `from` on as tab-separated text with a header line,
    // local time in ISO form, empty cells for what is unknown.
    QString CopyText(std::size_t from = 0) const;
    // One tick, one line each: time of day, signal, round trip, state.
    QString Describe(const TLinkSample& sample) const;
    // The newest values and the range from the tick `from` on, for a screen
    // reader.
    QString Summary(std::size_t from = 0) const;

private:
    // The extremes of both values over blocks of ticks, by their sequence
    // number: block k of a level holds the ticks k * Size to (k + 1) * Size
    // - 1. Small blocks serve the few ticks of a pixel column, large ones a
    // whole session.
    struct TLevel {
        std::int64_t Size = 0;
        // The block of Blocks.front(); it may hold ticks that have gone.
        std::int64_t First = 0;
        std::deque<TLinkExtremes> Blocks;
    };
    struct TMark {
        std::int64_t Sequence = 0;
        TLinkStateMark Mark;
    };
    void DropOldest();
    std::deque<TMark>::const_iterator FirstMarkAfter(std::size_t from) const;

    std::deque<TLinkSample> FSamples;
    // The sequence number of FSamples.front(); it counts on while ticks go.
    std::int64_t FFirstSequence = 0;
    // The largest level first.
    std::array<TLevel, 3> FLevels{{{4096, 0, {}}, {256, 0, {}}, {16, 0, {}}}};
    std::deque<TMark> FMarks;
    std::int64_t FWallClockMs = 0;
    QDateTime FWallClock = QDateTime::fromSecsSinceEpoch(0);
};

template <class Run>
void TLinkQualityHistory::ForEachRun(TLinkValue value, Run run, std::size_t from) const {
    std::size_t first = 0;
    bool inRun = false;
    for (std::size_t index = from; index < FSamples.size(); ++index) {
        const bool known = LinkValue(FSamples[index], value).has_value();
        if (inRun && (!known || !FollowsClosely(index))) {
            run(first, index - 1);
            inRun = false;
        }
        if (known && !inRun) {
            first = index;
            inRun = true;
        }
    }
    if (inRun)
        run(first, FSamples.size() - 1);
}

template <class Mark>
void TLinkQualityHistory::ForEachStateMark(std::size_t from, Mark mark) const {
    for (auto it = FirstMarkAfter(from); it != FMarks.end(); ++it)
        mark(it->Mark);
}
