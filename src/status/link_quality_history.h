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

// The link's ticks over the last ten minutes, oldest first: what the link
// quality plot draws, its tooltip tells and Ctrl+C copies. No widgets.
class TLinkQualityHistory {
public:
    static constexpr std::int64_t WindowMs = std::int64_t(10) * 60 * 1000;
    // Ticks further apart than this are not joined by a line: the ticks
    // between them never came (the page was not updated meanwhile).
    static constexpr std::int64_t MaxSpacingMs = 3000;
    // Ten minutes of one tick every 100 ms; holds the store bounded also for
    // a clock that stands still.
    static constexpr std::size_t MaxSamples = 6000;

    // Adds the newest tick and drops the ticks more than ten minutes older.
    // A tick older than the newest starts the history anew (another clock).
    void Add(const TLinkSample& sample);
    void Clear();

    bool IsEmpty() const { return FSamples.empty(); }
    std::size_t Size() const { return FSamples.size(); }
    const TLinkSample& At(std::size_t index) const { return FSamples[index]; }
    // The newest tick; the history must not be empty.
    const TLinkSample& Latest() const { return FSamples.back(); }

    // A line joins this tick to the one before it: both exist and lie close
    // enough together.
    bool FollowsClosely(std::size_t index) const;
    // Calls run(first, last) for each run of ticks that one line joins: the
    // ticks from first to last all have the value and follow closely.
    template <class Run> void ForEachRun(TLinkValue value, Run run) const;
    // The state changes within the window, oldest first.
    std::vector<TLinkStateMark> StateMarks() const;
    // The tick nearest to a time, if one lies within half the largest spacing
    // of joined ticks: a time inside a gap has none.
    std::optional<std::size_t> Nearest(std::int64_t timeMs) const;
    // The top of the round-trip axis: a round value above every round trip
    // in the window; one of these, or whole hundreds beyond them. Each
    // divides into the axis' four steps evenly.
    static constexpr std::array<int, 7> RoundTripAxisTops{8, 20, 40, 60, 100, 200, 300};
    int RoundTripAxisMax() const;

    // The time of day at a program time, so that program time can be shown.
    void SetWallClock(std::int64_t timeMs, const QDateTime& wall);
    QDateTime WallTime(std::int64_t timeMs) const;

    // Every tick as tab-separated text with a header line, local time in
    // ISO form, empty cells for what is unknown.
    QString CopyText() const;
    // One tick, one line each: time of day, signal, round trip, state.
    QString Describe(const TLinkSample& sample) const;
    // The newest values and the range over the window, for a screen reader.
    QString Summary() const;

private:
    std::deque<TLinkSample> FSamples;
    std::int64_t FWallClockMs = 0;
    QDateTime FWallClock = QDateTime::fromSecsSinceEpoch(0);
};

template <class Run> void TLinkQualityHistory::ForEachRun(TLinkValue value, Run run) const {
    std::size_t first = 0;
    bool inRun = false;
    for (std::size_t index = 0; index < FSamples.size(); ++index) {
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
