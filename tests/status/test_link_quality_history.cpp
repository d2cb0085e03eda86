// The link's ticks of the session without a window: what is kept, the spans
// the plot shows, where its lines break, the extremes it draws, the state
// marks, the tooltip's tick and the copied text; and how a live tick becomes
// a sample.

#include "status/link_quality_history.h"
#include "status/live_status.h"

#include <QRandomGenerator>
#include <QTest>

#include <array>
#include <cstdint>

using TTimes = QList<qint64>;
using TRuns = QList<QPair<int, int>>;

namespace {

// In milliseconds, as are all tick times below.
constexpr std::int64_t Minute = 60000;

// A tick with both readings and state 10 unless told otherwise, so a test names only what matters
// to it. Pass std::nullopt for a missing reading; 0 would be a known value.
TLinkSample Sample(std::int64_t timeMs, std::optional<int> signal = -50,
                   std::optional<int> roundTrip = 4, int state = 10) {
    return {timeMs, signal, roundTrip, state};
}

// Reads by index, oldest first, so a comparison with a list checks the order as well as the
// content.
TTimes Times(const TLinkQualityHistory& history) {
    TTimes times;
    for (std::size_t index = 0; index < history.Size(); ++index)
        times << history.At(index).TimeMs;
    return times;
}

// Both ends of a pair are inclusive: three joined ticks give {0, 2}, and a single one at index 1
// gives {1, 1}.
TRuns Runs(const TLinkQualityHistory& history, TLinkValue value) {
    TRuns runs;
    history.ForEachRun(value, [&runs](std::size_t first, std::size_t last) {
        runs.append({int(first), int(last)});
    });
    return runs;
}

// A tick of a busy link: readings that come and go, a state that changes
// every 13 ticks.
TLinkSample Wobble(std::size_t tick, std::int64_t step) {
    // Depends on nothing but its arguments, so a test can compute any tick again and compare it
    // with the one stored.
    TLinkSample sample;
    sample.TimeMs = std::int64_t(tick) * step;
    // Multiples of 7 have no signal and multiples of 5 no round trip, so 35 has neither. The
    // signal stays within -100 to -40: tick 1 gives 7919 % 61 = 50, hence -90.
    if (tick % 7 != 0)
        sample.SignalDbm = -40 - int(tick * 7919 % 61);
    if (tick % 5 != 0)
        sample.RoundTripMs = int(tick * 104729 % 251);
    // Blocks of 13 ticks have the states 4, 10, 10 in turn, so the state changes at ticks 13 and
    // 39 but not at 26.
    sample.State = tick / 13 % 3 == 0 ? 4 : 10;
    return sample;
}

// What the history should answer, from its ticks one by one.
TLinkRange RangeOf(const TLinkQualityHistory& history, TLinkValue value, std::size_t first,
                   std::size_t last) {
    // Plain scan over first to last, both included, as the reference for the faster Extremes().
    // Ticks without the value are skipped. If none has it, Min and Max both stay empty.
    TLinkRange range;
    for (std::size_t index = first; index <= last; ++index) {
        if (const std::optional<int> known = LinkValue(history.At(index), value)) {
            // value_or() lets the first known value stand for the missing minimum, so no start
            // value has to be made up.
            range.Min = std::min(range.Min.value_or(*known), *known);
            range.Max = std::max(range.Max.value_or(*known), *known);
        }
    }
    return range;
}

// A mark needs a tick before it within the range, so the loop starts one after "from" and the
// first tick never gets a mark. An empty history gives no marks.
std::vector<TLinkStateMark> MarksOf(const TLinkQualityHistory& history, std::size_t from) {
    std::vector<TLinkStateMark> marks;
    for (std::size_t index = from + 1; index < history.Size(); ++index)
        if (history.At(index).State != history.At(index - 1).State)
            marks.push_back({history.At(index).TimeMs, history.At(index).State});
    return marks;
}

// A missing value is written as "-" in the tables below.
std::optional<int> Parse(const QString& cell) {
    // The whole cell is compared, so "-50" is still read as a number. Text that is no number
    // becomes 0, not a missing value.
    return cell == QLatin1String("-") ? std::nullopt : std::optional<int>(cell.toInt());
}

} // namespace

// Each test fills a history of its own, so nothing is shared between tests or rows and their order
// doesn't matter. Most tables give tick times and the answer expected; the larger bounded store is
// checked against the plain scans above.
class TestLinkQualityHistory : public QObject {
    Q_OBJECT

private slots:
    void keepsTheSession_data() {
        QTest::addColumn<TTimes>("added");
        QTest::addColumn<TTimes>("kept");
        QTest::newRow("one tick") << TTimes{5} << TTimes{5};
        QTest::newRow("ticks of 1.2 s") << TTimes{0, 1200, 2400} << TTimes{0, 1200, 2400};
        QTest::newRow("older than ten minutes stays")
            << TTimes{0, 1, 10 * Minute + 1} << TTimes{0, 1, 10 * Minute + 1};
        QTest::newRow("a long pause keeps what came before")
            << TTimes{0, 1200, 30 * Minute} << TTimes{0, 1200, 30 * Minute};
        QTest::newRow("a day later") << TTimes{0, Minute * 60 * 24} << TTimes{0, Minute * 60 * 24};
        // An equal time is no step back and both ticks stay. Only a smaller time clears the
        // history, as in the next row, where 3000 after 9000 leaves that one tick.
        QTest::newRow("the same time twice") << TTimes{100, 100} << TTimes{100, 100};
        QTest::newRow("a clock that went back starts anew")
            << TTimes{0, 5000, 9000, 3000} << TTimes{3000};
    }
    void keepsTheSession() {
        QFETCH(TTimes, added);
        TLinkQualityHistory history;
        for (const qint64 time : added)
            history.Add(Sample(time));
        QTEST(Times(history), "kept");
        // Holds after a restart too: the tick that went back in time is then both the first and
        // the latest.
        QCOMPARE(history.Latest().TimeMs, added.last());
    }

    // Each span ends at the newest tick: the first tick within it, and how
    // much time it shows.
    void spans_data() {
        QTest::addColumn<TTimes>("ticks");
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("start");
        QTest::addColumn<qint64>("length");
        // The newest tick is at 80 minutes. Ten minutes reach back to 70, which is index 3 and
        // included; an hour reaches back to 20, so the first tick within it is the one at 30,
        // index 2.
        const TTimes session{0, 5 * Minute, 30 * Minute, 70 * Minute, 75 * Minute, 80 * Minute};
        // The spans travel as int, as the column is declared so, and are turned back into
        // TLinkSpan in the test.
        const int tenMinutes = int(TLinkSpan::TenMinutes);
        const int oneHour = int(TLinkSpan::OneHour);
        const int whole = int(TLinkSpan::Session);
        QTest::newRow("10 minutes: exactly ten minutes old is in")
            << session << tenMinutes << 3 << qint64(10 * Minute);
        QTest::newRow("1 hour") << session << oneHour << 2 << qint64(60 * Minute);
        QTest::newRow("the session") << session << whole << 0 << qint64(80 * Minute);
        // The first tick falls out by one millisecond, yet the span keeps its full hour.
        QTest::newRow("1 hour, a millisecond too old")
            << TTimes{0, 60 * Minute + 1} << oneHour << 1 << qint64(60 * Minute);
        // The session's length is that of its ticks but at least a minute: 2400 ms become 60000.
        // The fixed spans keep their length however few ticks there are.
        QTest::newRow("a short session shows a minute")
            << TTimes{0, 1200, 2400} << whole << 0 << qint64(Minute);
        QTest::newRow("a short session, 10 minutes")
            << TTimes{0, 1200, 2400} << tenMinutes << 0 << qint64(10 * Minute);
        // Without a tick the start is 0, which equals Size(), so a loop from there to the end does
        // nothing.
        QTest::newRow("nothing yet") << TTimes{} << whole << 0 << qint64(Minute);
    }
    void spans() {
        QFETCH(TTimes, ticks);
        QFETCH(int, span);
        TLinkQualityHistory history;
        for (const qint64 time : ticks)
            history.Add(Sample(time));
        QTEST(int(history.SpanStart(TLinkSpan(span))), "start");
        QTEST(qint64(history.SpanMs(TLinkSpan(span))), "length");
    }

    // The search for a time, from a tick on, as the plot walks its pixel
    // columns.
    void firstTickAtOrAfter_data() {
        // The test adds nine ticks, indexes 0 to 8, with 6000 at both 5 and 6. The answer is never
        // below "from", even when an earlier tick would fit, and it is 9, the size, when no tick
        // is late enough.
        QTest::addColumn<qint64>("time");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("index");
        QTest::newRow("before all") << qint64(-5) << 0 << 0;
        QTest::newRow("on a tick") << qint64(3600) << 0 << 3;
        QTest::newRow("between ticks") << qint64(3601) << 0 << 4;
        QTest::newRow("the same time twice: the first") << qint64(6000) << 0 << 5;
        // Index 1 is the tick at 1200, but the search begins at 4 and that tick is late enough
        // already.
        QTest::newRow("from a later tick") << qint64(1200) << 4 << 4;
        QTest::newRow("far beyond from") << qint64(60000) << 1 << 8;
        QTest::newRow("after all") << qint64(60001) << 2 << 9;
        QTest::newRow("from the end") << qint64(0) << 9 << 9;
    }
    void firstTickAtOrAfter() {
        QFETCH(qint64, time);
        QFETCH(int, from);
        TLinkQualityHistory history;
        for (const qint64 at : {0, 1200, 2400, 3600, 4800, 6000, 6000, 7200, 60000})
            history.Add(Sample(at));
        QTEST(int(history.FirstAtOrAfter(time, std::size_t(from))), "index");
    }

    // The store holds MaxSamples ticks: the oldest go with their marks, and
    // the extremes of what stays are those of its ticks, also where the
    // summary of a block of ticks has partly gone.
    void boundedWithTheOldestGoing_data() {
        QTest::addColumn<qint64>("step");
        QTest::newRow("ticks 1.2 s apart") << qint64(1200);
        // All ticks have time 0. That isn't a step back, so nothing is cleared and only the limit
        // on the number of ticks lets old ones go.
        QTest::newRow("a clock that stands still") << qint64(0);
    }
    void boundedWithTheOldestGoing() {
        QFETCH(qint64, step);
        constexpr std::size_t Max = TLinkQualityHistory::MaxSamples;
        // A multiple of no block size; the first tick kept changed the state,
        // which within the history is no change.
        constexpr std::size_t Extra = 1014;
        // 1014 ticks more than the store holds are added, so ticks 0 to 1013 go and tick 1014
        // becomes index 0. It opens block 78 of Wobble() with state 4 after a 10, a change that
        // must not show up as a mark.
        TLinkQualityHistory history;
        for (std::size_t tick = 0; tick < Max + Extra; ++tick)
            history.Add(Wobble(tick, step));
        QCOMPARE(history.Size(), Max);
        QCOMPARE(history.At(0), Wobble(Extra, step));
        QCOMPARE(history.Latest(), Wobble(Max + Extra - 1, step));
        QCOMPARE(history.StateMarks(), MarksOf(history, 0));
        // Asks from the middle of the store: the tick at that index gets no mark even if its state
        // differs from the one before.
        QCOMPARE(history.StateMarks(Max / 2), MarksOf(history, Max / 2));

        const std::size_t last = Max - 1;
        // Chosen by hand: single ticks at both ends, the whole store, close neighbours, and long
        // stretches that start and end at uneven places. Both ends are inclusive.
        QList<QPair<std::size_t, std::size_t>> ranges{
            {0, 0},       {0, last},    {1, 14},      {15, 16},           {3, 3000},
            {4095, 4097}, {777, 70000}, {last, last}, {last - 5000, last}};
        // The fixed seed gives the same ranges on each run, so a failure can be repeated.
        QRandomGenerator random(20240309);
        for (int pair = 0; pair < 200; ++pair) {
            // bounded(n) gives 0 to n - 1. So "first" is at most Max - 1, and the end, at most Max
            // - first - 1 further on, is never before "first" nor past the last tick. For first =
            // Max - 1 the only range left is that single tick.
            const auto first = std::size_t(random.bounded(int(Max)));
            ranges.append({first, first + std::size_t(random.bounded(int(Max - first)))});
        }
        for (const auto& [first, end] : ranges) {
            const TLinkExtremes extremes = history.Extremes(first, end);
            // QVERIFY2 is used for its message: with over two hundred ranges in one row, a failure
            // has to tell which one it was.
            for (const TLinkValue value : {TLinkValue::Signal, TLinkValue::RoundTrip})
                QVERIFY2(extremes.Of(value) == RangeOf(history, value, first, end),
                         qPrintable(QStringLiteral("%1 to %2").arg(first).arg(end)));
        }
        // The marks have to go with the ticks, or they would point to times that the history no
        // longer has.
        history.Clear();
        QVERIFY(history.IsEmpty());
        QVERIFY(history.StateMarks().empty());
    }

    // Each row: the ticks as "time signal roundtrip", "-" for none; the runs
    // of ticks that one line joins, by index, for each value.
    void linesBreakAtUnknownValuesAndMissingTicks_data() {
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<TRuns>("signalRuns");
        QTest::addColumn<TRuns>("roundTripRuns");
        QTest::newRow("steady") << QStringList{"0 -50 4", "1200 -51 5", "2400 -52 6"}
                                << TRuns{{0, 2}} << TRuns{{0, 2}};
        // The signal line breaks around the tick without a reading, while the round trip line runs
        // on through it: the two values are joined independently of each other.
        QTest::newRow("no reading in the middle")
            << QStringList{"0 -50 4", "1200 - 5", "2400 -52 6", "3600 -53 7"}
            << TRuns{{0, 0}, {2, 3}} << TRuns{{0, 3}};
        QTest::newRow("round trips only once the test runs")
            << QStringList{"0 -50 -", "1200 -50 -", "2400 -50 3", "3600 -50 4"} << TRuns{{0, 3}}
            << TRuns{{2, 3}};
        QTest::newRow("nothing known") << QStringList{"0 - -", "1200 - -"} << TRuns{} << TRuns{};
        // 3000 ms is the largest spacing still joined. One millisecond more breaks both lines in
        // the next row, although all values there are known.
        QTest::newRow("ticks 3 s apart are joined")
            << QStringList{"0 -50 4", "3000 -50 4"} << TRuns{{0, 1}} << TRuns{{0, 1}};
        QTest::newRow("ticks further apart are not")
            << QStringList{"0 -50 4", "3001 -50 4", "4201 -50 4"} << TRuns{{0, 0}, {1, 2}}
            << TRuns{{0, 0}, {1, 2}};
        // A reading with unknown neighbours is still reported, as a run that starts and ends at
        // the same tick, so it isn't lost to the caller.
        QTest::newRow("a lone reading")
            << QStringList{"0 - 4", "1200 -60 4", "2400 - 4"} << TRuns{{1, 1}} << TRuns{{0, 2}};
    }
    void linesBreakAtUnknownValuesAndMissingTicks() {
        QFETCH(QStringList, ticks);
        TLinkQualityHistory history;
        for (const QString& tick : ticks) {
            // Each row has to have three cells separated by single spaces, as they are read
            // without a check. The state isn't in the table and stays at the default.
            const QStringList cells = tick.split(QLatin1Char(' '));
            history.Add(Sample(cells[0].toLongLong(), Parse(cells[1]), Parse(cells[2])));
        }
        QTEST(Runs(history, TLinkValue::Signal), "signalRuns");
        QTEST(Runs(history, TLinkValue::RoundTrip), "roundTripRuns");
    }

    // Marks are made only where the state differs from the tick before. The nine states give four
    // marks, and the first state gets none as nothing precedes it.
    void stateChangesAreMarked() {
        TLinkQualityHistory history;
        // Not connected, connecting, the handshake, connected, a failure that
        // the window still holds after older ticks have gone.
        const std::array<int, 9> states{4, 4, 6, 6, 8, 10, 10, 9, 9};
        for (std::size_t tick = 0; tick < states.size(); ++tick)
            history.Add(Sample(std::int64_t(tick) * 1200, -50, 4, states[tick]));
        using TMarks = std::vector<TLinkStateMark>;
        // The extra parentheses keep the commas in the braces from being taken as separate
        // arguments of the macro.
        QCOMPARE(history.StateMarks(), (TMarks{{2400, 6}, {4800, 8}, {6000, 10}, {8400, 9}}));
        // The session keeps every change; within the last ten minutes, a
        // change at its first tick is where the span starts, no change.
        history.Add(Sample(10 * Minute + 4000, -50, 4, 9));
        // The newest tick is at 604000 ms, so the ten minutes begin at 4000 and the first tick
        // within them is the one at 4800. Its change to state 8 happened against a tick outside
        // the span and is left out of the marks.
        const std::size_t from = history.SpanStart(TLinkSpan::TenMinutes);
        QCOMPARE(Times(history).mid(qsizetype(from), 2), (TTimes{4800, 6000}));
        QCOMPARE(history.StateMarks(from), (TMarks{{6000, 10}, {8400, 9}}));
        // The tick added last has the same state 9 as the one before it, so there is no fifth
        // mark.
        QCOMPARE(history.StateMarks().size(), std::size_t(4));
    }

    // The tick under the mouse: the nearest one, none inside a gap.
    void nearestTick_data() {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<qint64>("tolerance");
        QTest::addColumn<int>("index"); // -1: none
        // With half the largest joined spacing, two ticks that a line joins cover all the time
        // between them, and only a real gap leaves a stretch without an answer.
        const qint64 joined = TLinkQualityHistory::MaxSpacingMs / 2;
        QTest::newRow("on a tick") << qint64(1200) << joined << 1;
        // The ticks are at 0, 1200, 2400 and 20000. 1799 is 599 ms from one and 601 ms from the
        // next, so the earlier one wins; at 1801 it is the other way round.
        QTest::newRow("just before the next") << qint64(1799) << joined << 1;
        QTest::newRow("closer to the next") << qint64(1801) << joined << 2;
        // The tolerance is inclusive: 1500 ms off still finds the tick, 1501 doesn't.
        QTest::newRow("before the first, near") << qint64(-1500) << joined << 0;
        QTest::newRow("before the first, far") << qint64(-1501) << joined << -1;
        QTest::newRow("after the last, near") << qint64(3900) << joined << 2;
        QTest::newRow("in the gap") << qint64(10000) << joined << -1;
        QTest::newRow("beside the tick after the gap") << qint64(18600) << joined << 3;
        // A pixel of a long span covers more time than the spacing.
        QTest::newRow("in the gap, a pixel of a minute") << qint64(12000) << qint64(30000) << 3;
        QTest::newRow("in the gap, a pixel of 10 s") << qint64(12000) << qint64(5000) << -1;
    }
    void nearestTick() {
        QFETCH(qint64, time);
        QFETCH(qint64, tolerance);
        QFETCH(int, index);
        TLinkQualityHistory history;
        for (const qint64 at : {0, 1200, 2400, 20000})
            history.Add(Sample(at));
        const std::optional<std::size_t> nearest = history.Nearest(time, tolerance);
        // The table can't hold an empty optional in its int column, so -1 stands for "no tick"; no
        // index can be negative.
        QCOMPARE(nearest ? int(*nearest) : -1, index);
        QVERIFY(!TLinkQualityHistory().Nearest(0));
    }

    void roundTripAxisCoversTheLargest_data() {
        QTest::addColumn<QList<int>>("roundTrips");
        QTest::addColumn<int>("top");
        QTest::newRow("none") << QList<int>{} << 8;
        QTest::newRow("a few ms") << QList<int>{2, 7, 3} << 8;
        // The top lies above the largest round trip, never on it: 7 gives 8, but 8 gives 20, and
        // 300 gives 400.
        QTest::newRow("on the top: the next") << QList<int>{3, 8} << 20;
        QTest::newRow("a retransmission") << QList<int>{4, 37} << 40;
        QTest::newRow("slow") << QList<int>{41, 99} << 100;
        QTest::newRow("the largest sample") << QList<int>{255} << 300;
        QTest::newRow("beyond the steps") << QList<int>{300} << 400;
    }
    void roundTripAxisCoversTheLargest() {
        QFETCH(QList<int>, roundTrips);
        TLinkQualityHistory history;
        // A tick without a round trip comes first, so the row "none" tests a history that has
        // ticks but no values. The others follow from 1200 ms on, which keeps the times rising.
        history.Add(Sample(0, -50, std::nullopt));
        for (qsizetype tick = 0; tick < roundTrips.size(); ++tick)
            history.Add(Sample(1200 * (tick + 1), -50, roundTrips[tick]));
        QTEST(history.RoundTripAxisMax(), "top");
    }

    // What the plot tells of a span is of the ticks within it: the axis'
    // top, the copied ticks and the screen reader's range. The session
    // began with a slow, strong link that was lost for a while.
    void aSpanTellsOfItsOwnTicks_data() {
        // The test adds six ticks. Ten minutes hold the last two, an hour the last four from
        // minute 30 on, and the session all of them, which brings in the 250 ms at the start and
        // raises the top to 300.
        QTest::addColumn<int>("span");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("copied");
        QTest::addColumn<QString>("range");
        QTest::newRow("10 minutes") << int(TLinkSpan::TenMinutes) << 8 << 2
                                    << "Last 1 min: signal -61 to -60 dBm, round trip 4 to 5 ms.";
        // The ticks in this span run from 30 min to 70 min and 1.2 s, which is given as 41 min,
        // rounded up. The one change is from 4 to 10 just after minute 30; the loss of the link
        // before it lies outside.
        QTest::newRow("1 hour") << int(TLinkSpan::OneHour) << 20 << 4
                                << "Last 41 min: signal -70 to -60 dBm, round trip 4 to 12 ms, 1 "
                                   "state change.";
        QTest::newRow("the session")
            << int(TLinkSpan::Session) << 300 << 6
            << "Last 71 min: signal -70 to -30 dBm, round trip 4 to 250 ms, 2 state changes.";
    }
    void aSpanTellsOfItsOwnTicks() {
        QFETCH(int, span);
        TLinkQualityHistory history;
        history.Add(Sample(0, -30, 250));
        history.Add(Sample(1200, std::nullopt, std::nullopt, 4));
        history.Add(Sample(30 * Minute, -70, 12, 4));
        history.Add(Sample(30 * Minute + 1200, -60, 4));
        history.Add(Sample(70 * Minute, -61, 5));
        history.Add(Sample(70 * Minute + 1200, -60, 4));
        const std::size_t from = history.SpanStart(TLinkSpan(span));
        QTEST(history.RoundTripAxisMax(from), "top");
        // The text has one line for the column titles and one per tick, each ended by a line
        // break, so the count less one is the number of ticks.
        QTEST(int(history.CopyText(from).count(QLatin1Char('\n'))) - 1, "copied");
        // The text from the last tick on, without its title line, is just that tick's line. Every
        // span has to end with it, as every span ends at the newest tick.
        QVERIFY(history.CopyText(from).endsWith(
            history.CopyText(history.Size() - 1).section(QLatin1Char('\n'), 1)));
        const QString summary = history.Summary(from);
        // This part is about the newest tick and so is the same for each span. What follows it
        // depends on the span and is cut out for the comparison with the table.
        QVERIFY2(
            summary.startsWith(QStringLiteral("Now: signal -60 dBm, round trip 4 ms, Connected. ")),
            qPrintable(summary));
        QTEST(summary.section(QStringLiteral("Connected. "), 1), "range");
    }

    void copiedTextAndTooltip() {
        TLinkQualityHistory history;
        // Program time 50 s is 10:15:00 on that day, local time.
        const QDateTime wall(QDate(2024, 3, 9), QTime(10, 15, 0));
        // Ties a program time to a date and time; the other ticks are placed by their distance
        // from it, also those before it. 48800 is 1.2 s earlier, 10:14:58.8, and is written as
        // 10:14:58: fractions of a second are cut off, not rounded.
        history.SetWallClock(50000, wall);
        history.Add(Sample(48800, std::nullopt, std::nullopt, 4));
        history.Add(Sample(50000, -61, std::nullopt, 6));
        history.Add(Sample(51200, -58, 12, 10));
        history.Add(Sample(52400, std::nullopt, 7, 42)); // a state code without a text
        // A missing reading leaves its cell empty but keeps the tab, so the columns still line up
        // when pasted. The unknown state code 42 gives an empty cell in the same way.
        QCOMPARE(history.CopyText(), QStringLiteral("Time\tSignal (dBm)\tRound trip (ms)\tState\n"
                                                    "2024-03-09 10:14:58\t\t\tNot connected\n"
                                                    "2024-03-09 10:15:00\t-61\t\tConnecting...\n"
                                                    "2024-03-09 10:15:01\t-58\t12\tConnected\n"
                                                    "2024-03-09 10:15:02\t\t7\t\n"));
        QCOMPARE(history.Describe(history.At(2)),
                 QStringLiteral("10:15:01\nSignal: -58 dBm\nRound trip: 12 ms\nState: Connected"));
        QCOMPARE(history.Describe(history.At(0)),
                 QStringLiteral(
                     "10:14:58\nSignal: no reading\nRound trip: no sample\nState: Not connected"));
        // States 4, 6, 10 and 42 make three changes: a code without a text counts too. The ranges
        // leave out the missing readings, and the 3.6 s of ticks are given as a minute.
        QCOMPARE(history.Summary(),
                 QStringLiteral("Now: signal no reading, round trip 7 ms, state unknown. Last 1 "
                                "min: signal -61 to -58 dBm, round trip 7 to 12 ms, 3 state "
                                "changes."));
        // An empty history still gives the column titles.
        QCOMPARE(TLinkQualityHistory().CopyText(),
                 QStringLiteral("Time\tSignal (dBm)\tRound trip (ms)\tState\n"));
    }

    // A live tick as the plot takes it: the signal when the page shows a
    // value for it, the round trip as the page averages it.
    void sampleOfALiveTick_data() {
        // The expected values are text so that "-" can stand for a missing one; Parse() turns them
        // into optionals. For the signal, 0, 5 and -100 count as no reading, while -99 is one.
        QTest::addColumn<int>("rssi");
        QTest::addColumn<QList<int>>("rttSamples");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("roundTrip");
        QTest::newRow("connected") << -52 << QList<int>{4, 6} << "-52"
                                   << "5";
        QTest::newRow("no reading") << 0 << QList<int>{4} << "-"
                                    << "4";
        QTest::newRow("-100 dBm shows no value") << -100 << QList<int>{} << "-"
                                                 << "-";
        QTest::newRow("-99 dBm") << -99 << QList<int>{} << "-99"
                                 << "-";
        QTest::newRow("above 0") << 5 << QList<int>{} << "-"
                                 << "-";
        // The mean of 5 and 6 is 5.5 and goes to the even 6. In the next row 3.5 goes to 4.
        QTest::newRow("half to the even neighbour") << -70 << QList<int>{5, 6} << "-70"
                                                    << "6";
        // Samples are read up to the first 0: only 3 and 4 count here. With the 200 behind the
        // zero the mean would be far higher.
        QTest::newRow("the valid samples first") << -70 << QList<int>{3, 4, 0, 200} << "-70"
                                                 << "4";
    }
    void sampleOfALiveTick() {
        QFETCH(int, rssi);
        QFETCH(QList<int>, rttSamples);
        QFETCH(QString, signal);
        QFETCH(QString, roundTrip);
        // All 14 start at 0, so a row with fewer samples ends at its first unused one: 4 and 6
        // give 5, not 10 divided by 14. A row may hold 14 samples at most, with values that fit a
        // byte.
        std::uint8_t samples[14] = {};
        for (qsizetype index = 0; index < rttSamples.size(); ++index)
            samples[index] = std::uint8_t(rttSamples[index]);
        const TLinkSample sample = LinkSample(1234, 10, rssi, samples, 14);
        QCOMPARE(sample.TimeMs, std::int64_t(1234));
        QCOMPARE(sample.State, 10);
        QCOMPARE(sample.SignalDbm, Parse(signal));
        QCOMPARE(sample.RoundTripMs, Parse(roundTrip));
        // The page's own text agrees with the plotted round trip.
        std::int32_t rttMax = 0;
        // Minimum and maximum start at the opposite ends of what a byte can hold, so that any
        // sample can replace them.
        std::int32_t rttMin = 255;
        const QString text = RoundTripText(samples, 14, rttMax, rttMin);
        // The text is empty exactly when the sample has no round trip. Otherwise it has to begin
        // with the same rounded number, so page and plot can't drift apart unnoticed.
        QCOMPARE(text.isEmpty(), !sample.RoundTripMs);
        if (sample.RoundTripMs)
            QVERIFY(text.startsWith(QStringLiteral("%1 ms (").arg(*sample.RoundTripMs)));
    }
};

// The history needs no window, so a core application is enough and the test runs without a
// display. Anything that uses widgets belongs in another test.
QTEST_GUILESS_MAIN(TestLinkQualityHistory)
#include "test_link_quality_history.moc"
