// The link's ticks of the last ten minutes without a window: what is kept,
// where the plot's lines break, the state marks, the tooltip's tick and the
// copied text; and how a live tick becomes a sample.

#include "status/link_quality_history.h"
#include "status/live_status.h"

#include <QTest>

#include <array>
#include <cstdint>

using TTimes = QList<qint64>;
using TRuns = QList<QPair<int, int>>;

namespace {

constexpr std::int64_t Minute = 60000;

// An argument left out gives a known value, -50 dBm or 4 ms, in state 10. Only std::nullopt makes
// a tick without a reading, so the tests that are about time alone still get ticks that both lines
// can join.
TLinkSample Sample(std::int64_t timeMs, std::optional<int> signal = -50,
                   std::optional<int> roundTrip = 4, int state = 10) {
    return {timeMs, signal, roundTrip, state};
}

// Reads by index from 0 up to Size(), so comparing the result checks the order, oldest first, as
// well as which ticks were kept.
TTimes Times(const TLinkQualityHistory& history) {
    TTimes times;
    for (std::size_t index = 0; index < history.Size(); ++index)
        times << history.At(index).TimeMs;
    return times;
}

// Both ends of a run are inclusive: {0, 2} is three ticks and {1, 1} is a single one. The pairs
// stand in the order in which ForEachRun reports them.
TRuns Runs(const TLinkQualityHistory& history, TLinkValue value) {
    TRuns runs;
    history.ForEachRun(value, [&runs](std::size_t first, std::size_t last) {
        runs.append({int(first), int(last)});
    });
    return runs;
}

// A missing value is written as "-" in the tables below.
std::optional<int> Parse(const QString& cell) {
    // Any cell but "-" goes through toInt(), which gives 0 for text that is no number, so a slip
    // in a table reads as the value 0 and not as a missing one.
    return cell == QLatin1String("-") ? std::nullopt : std::optional<int>(cell.toInt());
}

} // namespace

// A slot whose name ends in _data fills a table for the slot of the same name, which Qt Test then
// runs once for each row. QFETCH and QTEST find a column by its name as a string, so a column
// renamed in one place fails only when the test runs.
class TestLinkQualityHistory : public QObject {
    Q_OBJECT

private slots:
    void keepsTheLastTenMinutes_data() {
        QTest::addColumn<TTimes>("added");
        QTest::addColumn<TTimes>("kept");
        QTest::newRow("one tick") << TTimes{5} << TTimes{5};
        QTest::newRow("ticks of 1.2 s") << TTimes{0, 1200, 2400} << TTimes{0, 1200, 2400};
        QTest::newRow("exactly ten minutes old stays")
            << TTimes{0, 10 * Minute} << TTimes{0, 10 * Minute};
        // The newest tick is at 600001 ms. The tick at 0 is 600001 ms older and goes; the one at 1
        // is exactly 600000 ms older and stays.
        QTest::newRow("a millisecond older goes")
            << TTimes{0, 1, 10 * Minute + 1} << TTimes{1, 10 * Minute + 1};
        QTest::newRow("a long pause drops everything before it")
            << TTimes{0, 1200, 30 * Minute} << TTimes{30 * Minute};
        // Equal times are no step back of the clock: both ticks stay, and neither replaces the
        // other.
        QTest::newRow("the same time twice") << TTimes{100, 100} << TTimes{100, 100};
        // 3000 comes after 9000, so all the earlier ticks go, even the one at 0, which would still
        // be in order before 3000.
        QTest::newRow("a clock that went back starts anew")
            << TTimes{0, 5000, 9000, 3000} << TTimes{3000};
    }
    void keepsTheLastTenMinutes() {
        QFETCH(TTimes, added);
        TLinkQualityHistory history;
        for (const qint64 time : added)
            history.Add(Sample(time));
        QTEST(Times(history), "kept");
        QCOMPARE(history.Latest().TimeMs, added.last());
    }

    // When the time never advances, no tick grows old enough to leave the window, so only the
    // count limit MaxSamples keeps the history from growing.
    void aClockThatStandsStillIsBounded() {
        TLinkQualityHistory history;
        // The signal runs from -40 to -89 and starts over every 50 ticks, so the value of the
        // latest tick shows which end was dropped. The subtraction is done in the unsigned
        // std::size_t and wraps around; the conversion to int brings back the negative number.
        for (std::size_t tick = 0; tick < TLinkQualityHistory::MaxSamples + 10; ++tick)
            history.Add(Sample(7, int(-40 - tick % 50)));
        QCOMPARE(history.Size(), TLinkQualityHistory::MaxSamples);
        // The newest stay.
        QCOMPARE(history.Latest().SignalDbm,
                 std::optional<int>(-40 - int((TLinkQualityHistory::MaxSamples + 9) % 50)));
        history.Clear();
        QVERIFY(history.IsEmpty());
    }

    // Each row: the ticks as "time signal roundtrip", "-" for none; the runs
    // of ticks that one line joins, by index, for each value.
    void linesBreakAtUnknownValuesAndMissingTicks_data() {
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<TRuns>("signalRuns");
        QTest::addColumn<TRuns>("roundTripRuns");
        QTest::newRow("steady") << QStringList{"0 -50 4", "1200 -51 5", "2400 -52 6"}
                                << TRuns{{0, 2}} << TRuns{{0, 2}};
        // Each value breaks its line on its own: the tick at index 1 has no signal, which splits
        // the signal into {0, 0} and {2, 3}, while its round trip of 5 ms keeps that line whole.
        QTest::newRow("no reading in the middle")
            << QStringList{"0 -50 4", "1200 - 5", "2400 -52 6", "3600 -53 7"}
            << TRuns{{0, 0}, {2, 3}} << TRuns{{0, 3}};
        QTest::newRow("round trips only once the test runs")
            << QStringList{"0 -50 -", "1200 -50 -", "2400 -50 3", "3600 -50 4"} << TRuns{{0, 3}}
            << TRuns{{2, 3}};
        QTest::newRow("nothing known") << QStringList{"0 - -", "1200 - -"} << TRuns{} << TRuns{};
        // 3000 ms is the largest distance that still joins two ticks. In the next row 3001 ms
        // breaks both lines, and the 1200 ms from 3001 to 4201 start a joined run again.
        QTest::newRow("ticks 3 s apart are joined")
            << QStringList{"0 -50 4", "3000 -50 4"} << TRuns{{0, 1}} << TRuns{{0, 1}};
        QTest::newRow("ticks further apart are not")
            << QStringList{"0 -50 4", "3001 -50 4", "4201 -50 4"} << TRuns{{0, 0}, {1, 2}}
            << TRuns{{0, 0}, {1, 2}};
        // A reading with unknown neighbours is still reported, as a run whose first and last index
        // are the same. A caller that draws lines between ticks has to handle this run of one.
        QTest::newRow("a lone reading")
            << QStringList{"0 - 4", "1200 -60 4", "2400 - 4"} << TRuns{{1, 1}} << TRuns{{0, 2}};
    }
    void linesBreakAtUnknownValuesAndMissingTicks() {
        QFETCH(QStringList, ticks);
        TLinkQualityHistory history;
        for (const QString& tick : ticks) {
            const QStringList cells = tick.split(QLatin1Char(' '));
            history.Add(Sample(cells[0].toLongLong(), Parse(cells[1]), Parse(cells[2])));
        }
        QTEST(Runs(history, TLinkValue::Signal), "signalRuns");
        QTEST(Runs(history, TLinkValue::RoundTrip), "roundTripRuns");
    }

    void stateChangesAreMarked() {
        TLinkQualityHistory history;
        // Not connected, connecting, the handshake, connected, a failure that
        // the window still holds after older ticks have gone.
        const std::array<int, 9> states{4, 4, 6, 6, 8, 10, 10, 9, 9};
        for (std::size_t tick = 0; tick < states.size(); ++tick)
            history.Add(Sample(std::int64_t(tick) * 1200, -50, 4, states[tick]));
        using TMarks = std::vector<TLinkStateMark>;
        // A mark carries the time of the first tick with the new state. The state differs from the
        // one before at the indexes 2, 4, 5 and 7, which times 1200 ms gives 2400, 4800, 6000 and
        // 8400. The state 4 at index 0 gets no mark.
        QCOMPARE(history.StateMarks(), (TMarks{{2400, 6}, {4800, 8}, {6000, 10}, {8400, 9}}));
        // The first kept tick's state is where the window starts, no change.
        history.Add(Sample(10 * Minute + 4000, -50, 4, 9));
        // The new tick at 604000 ms moves the start of the window to 4000, so the ticks up to 3600
        // go and 4800 is the oldest left. Its own state 9 equals that of the tick before it and
        // adds no mark.
        QCOMPARE(Times(history).mid(0, 2), (TTimes{4800, 6000}));
        QCOMPARE(history.StateMarks(), (TMarks{{6000, 10}, {8400, 9}}));
    }

    // The tick under the mouse: the nearest one, none inside a gap.
    void nearestTick_data() {
        QTest::addColumn<qint64>("time");
        QTest::addColumn<int>("index"); // -1: none
        // The ticks lie at 0, 1200, 2400 and 20000. A tick counts as near up to 1500 ms away, the
        // limit included: -1500 still finds the first one, -1501 finds none.
        QTest::newRow("on a tick") << qint64(1200) << 1;
        // 1799 is 599 ms from the tick at 1200 and 601 ms from the one at 2400; 1801 turns this
        // round.
        QTest::newRow("just before the next") << qint64(1799) << 1;
        QTest::newRow("closer to the next") << qint64(1801) << 2;
        QTest::newRow("before the first, near") << qint64(-1500) << 0;
        QTest::newRow("before the first, far") << qint64(-1501) << -1;
        QTest::newRow("after the last, near") << qint64(3900) << 2;
        // 7600 ms after one tick and 10000 ms before the next, so neither is near enough. 18600 is
        // only 1400 ms before the tick at 20000 and finds it.
        QTest::newRow("in the gap") << qint64(10000) << -1;
        QTest::newRow("beside the tick after the gap") << qint64(18600) << 3;
    }
    void nearestTick() {
        QFETCH(qint64, time);
        QFETCH(int, index);
        TLinkQualityHistory history;
        for (const qint64 at : {0, 1200, 2400, 20000})
            history.Add(Sample(at));
        const std::optional<std::size_t> nearest = history.Nearest(time);
        QCOMPARE(nearest ? int(*nearest) : -1, index);
        // An empty history has no nearest tick for any time, 0 included.
        QVERIFY(!TLinkQualityHistory().Nearest(0));
    }

    void roundTripAxisCoversTheLargest_data() {
        QTest::addColumn<QList<int>>("roundTrips");
        QTest::addColumn<int>("top");
        QTest::newRow("none") << QList<int>{} << 8;
        QTest::newRow("a few ms") << QList<int>{2, 7, 3} << 8;
        // The axis top must lie above the largest value, not on it: 8 moves the top from 8 to 20,
        // just as 300 moves it to 400 in the last row.
        QTest::newRow("on the top: the next") << QList<int>{3, 8} << 20;
        QTest::newRow("a retransmission") << QList<int>{4, 37} << 40;
        QTest::newRow("slow") << QList<int>{41, 99} << 100;
        QTest::newRow("the largest sample") << QList<int>{255} << 300;
        QTest::newRow("beyond the steps") << QList<int>{300} << 400;
    }
    void roundTripAxisCoversTheLargest() {
        QFETCH(QList<int>, roundTrips);
        TLinkQualityHistory history;
        // This tick has no round trip, so the row "none" tests a history that holds a tick but no
        // value, for which the axis keeps its smallest top of 8.
        history.Add(Sample(0, -50, std::nullopt));
        for (qsizetype tick = 0; tick < roundTrips.size(); ++tick)
            history.Add(Sample(1200 * (tick + 1), -50, roundTrips[tick]));
        QTEST(history.RoundTripAxisMax(), "top");
    }

    void copiedTextAndTooltip() {
        TLinkQualityHistory history;
        // Program time 50 s is 10:15:00 on that day, local time.
        const QDateTime wall(QDate(2024, 3, 9), QTime(10, 15, 0));
        // Ties one program time to one wall-clock time; the other ticks are placed by their
        // distance from it. 48800 is 1.2 s earlier, 10:14:58.8, and is printed as 10:14:58 because
        // the fraction is cut off, not rounded.
        history.SetWallClock(50000, wall);
        history.Add(Sample(48800, std::nullopt, std::nullopt, 4));
        history.Add(Sample(50000, -61, std::nullopt, 6));
        history.Add(Sample(51200, -58, 12, 10));
        history.Add(Sample(52400, std::nullopt, 7, 42)); // a state code without a text
        // An unknown value leaves its cell empty but keeps the tab, so the columns still line up
        // when pasted into a table. State 42 has no text and leaves the last cell empty in the
        // same way.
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
        // "Now" is the newest tick alone, while the ranges skip ticks without a value. The ticks
        // span only 3.6 s, yet the text says 1 min. The states 4, 6, 10 and 42 make three changes.
        QCOMPARE(history.Summary(),
                 QStringLiteral("Now: signal no reading, round trip 7 ms, state unknown. Last 1 "
                                "min: signal -61 to -58 dBm, round trip 7 to 12 ms, 3 state "
                                "changes."));
        // The heading line is there even without ticks.
        QCOMPARE(TLinkQualityHistory().CopyText(),
                 QStringLiteral("Time\tSignal (dBm)\tRound trip (ms)\tState\n"));
    }

    // A live tick as the plot takes it: the signal when the page shows a
    // value for it, the round trip as the page averages it.
    void sampleOfALiveTick_data() {
        QTest::addColumn<int>("rssi");
        QTest::addColumn<QList<int>>("rttSamples");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("roundTrip");
        QTest::newRow("connected") << -52 << QList<int>{4, 6} << "-52"
                                   << "5";
        // An RSSI of 0 stands for no reading, not for a very strong signal.
        QTest::newRow("no reading") << 0 << QList<int>{4} << "-"
                                    << "4";
        // The signal is known only strictly above -100 and below 0, as this row and its neighbours
        // with -99, 0 and 5 show.
        QTest::newRow("-100 dBm shows no value") << -100 << QList<int>{} << "-"
                                                 << "-";
        QTest::newRow("-99 dBm") << -99 << QList<int>{} << "-99"
                                 << "-";
        QTest::newRow("above 0") << 5 << QList<int>{} << "-"
                                 << "-";
        // (5 + 6) / 2 is 5.5 and goes to 6, the even one.
        QTest::newRow("half to the even neighbour") << -70 << QList<int>{5, 6} << "-70"
                                                    << "6";
        // The 0 ends the valid samples, so the 200 behind it does not count: (3 + 4) / 2 is 3.5,
        // which goes to 4. With the 200 the average would be 69.
        QTest::newRow("the valid samples first") << -70 << QList<int>{3, 4, 0, 200} << "-70"
                                                 << "4";
    }
    void sampleOfALiveTick() {
        QFETCH(int, rssi);
        QFETCH(QList<int>, rttSamples);
        QFETCH(QString, signal);
        QFETCH(QString, roundTrip);
        // The slots after the row's samples stay 0, which means no sample. The full length of 14
        // is passed each time, so averaging over all slots would give 10 / 14 for the samples 4
        // and 6 instead of 5.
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
        std::int32_t rttMin = 255;
        const QString text = RoundTripText(samples, 14, rttMax, rttMin);
        // The text has to be empty exactly when the plot has no round trip, or the page and the
        // plot would disagree about the same tick.
        QCOMPARE(text.isEmpty(), !sample.RoundTripMs);
        if (sample.RoundTripMs)
            QVERIFY(text.startsWith(QStringLiteral("%1 ms (").arg(*sample.RoundTripMs)));
    }
};

// Starts a QCoreApplication only, so this test needs no display; code that needs widgets cannot be
// tested here.
QTEST_GUILESS_MAIN(TestLinkQualityHistory)
#include "test_link_quality_history.moc"
