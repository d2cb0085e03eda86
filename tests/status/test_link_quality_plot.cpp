// The link quality plot over its spans, offscreen: a span with more ticks
// than pixels draws each column's extremes and still every tick within
// them, gaps and state marks show in every span, the tooltip names the
// nearest tick, the time axis follows the span, and the span chosen in the
// menu stays.

#include "status/link_quality_plot.h"

#include <QAction>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <functional>
#include <map>

namespace {

constexpr std::int64_t Second = 1000;
constexpr std::int64_t Minute = 60 * Second;
constexpr std::int64_t Hour = 60 * Minute;
constexpr int Connected = 10;
constexpr int NotConnected = 4;

// A signal that drifts over the session and a round trip that jumps.
TLinkSample Tick(std::int64_t timeMs, int state = Connected) {
    TLinkSample sample;
    sample.TimeMs = timeMs;
    sample.State = state;
    if (state == Connected) {
        sample.SignalDbm =
            int(-60 + 15 * std::sin(double(timeMs) / 1e6) + double(timeMs / 1200 % 7) - 3);
        sample.RoundTripMs = int(3 + timeMs / 1200 % 13 * (timeMs / 1200 % 29 == 0 ? 9 : 1));
    }
    return sample;
}

// A plot of the size it has on the Status page, on the screen.
struct TShownPlot {
    TLinkQualityPlot Plot;
    TShownPlot() {
        Plot.resize(432, 220);
        Plot.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Plot));
    }
    // Ticks from `from` to `to` at this spacing, each as `make` gives it.
    void Fill(
        std::int64_t from, std::int64_t to, std::int64_t step,
        const std::function<TLinkSample(std::int64_t)>& make = [](std::int64_t time) {
            return Tick(time);
        }) {
        for (std::int64_t time = from; time <= to; time += step)
            Plot.AddSample(make(time));
    }
    void Choose(TLinkSpan span) {
        QAction* item = span == TLinkSpan::TenMinutes ? Plot.MenuItemSpanTenMinutes
                        : span == TLinkSpan::OneHour  ? Plot.MenuItemSpanOneHour
                                                      : Plot.MenuItemSpanSession;
        item->trigger();
        QCOMPARE(Plot.Span(), span);
    }
    // The time a point of the time axis stands for.
    std::int64_t TimeAt(double x) const {
        const QRectF area = Plot.PlotArea();
        const TLinkQualityHistory& history = Plot.History();
        const std::int64_t span = history.SpanMs(Plot.Span());
        return history.Latest().TimeMs - span +
               std::int64_t((x - area.left()) * double(span) / area.width());
    }
    double X(std::int64_t timeMs) const {
        const QRectF area = Plot.PlotArea();
        const TLinkQualityHistory& history = Plot.History();
        const std::int64_t span = history.SpanMs(Plot.Span());
        return area.left() +
               double(timeMs - history.Latest().TimeMs + span) * area.width() / double(span);
    }
};

double SignalY(const QRectF& area, int dbm) {
    const int clamped =
        std::clamp(dbm, TLinkQualityPlot::SignalAxisMin, TLinkQualityPlot::SignalAxisMax);
    return area.bottom() - double(clamped - TLinkQualityPlot::SignalAxisMin) * area.height() /
                               (TLinkQualityPlot::SignalAxisMax - TLinkQualityPlot::SignalAxisMin);
}

int Points(const QList<QPolygonF>& lines) {
    int points = 0;
    for (const QPolygonF& line : lines)
        points += int(line.size());
    return points;
}

// A line is drawn over that stretch of the time axis.
bool LineCrosses(const QList<QPolygonF>& lines, double from, double to) {
    for (const QPolygonF& line : lines)
        for (qsizetype point = 1; point < line.size(); ++point)
            if (line[point - 1].x() <= from && line[point].x() >= to)
                return true;
    return false;
}

} // namespace

Q_DECLARE_METATYPE(TLinkSpan)

class TestLinkQualityPlot : public QObject {
    Q_OBJECT

private slots:
    // Each row: the span, how long the session ran and its tick spacing;
    // whether each tick is drawn as a point of its own.
    void everyTickLiesWithinWhatIsDrawn_data() {
        QTest::addColumn<TLinkSpan>("span");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<bool>("tickByTick");
        QTest::newRow("10 minutes of 1.2 s ticks")
            << TLinkSpan::TenMinutes << qint64(10 * Minute) << qint64(1200) << true;
        QTest::newRow("10 minutes of 100 ms ticks")
            << TLinkSpan::TenMinutes << qint64(10 * Minute) << qint64(100) << false;
        QTest::newRow("1 hour out of 3")
            << TLinkSpan::OneHour << qint64(3 * Hour) << qint64(1200) << false;
        QTest::newRow("a session of 8 hours")
            << TLinkSpan::Session << qint64(8 * Hour) << qint64(1200) << false;
    }
    void everyTickLiesWithinWhatIsDrawn() {
        QFETCH(TLinkSpan, span);
        QFETCH(qint64, length);
        QFETCH(qint64, step);
        QFETCH(bool, tickByTick);
        TShownPlot shown;
        shown.Choose(span);
        shown.Fill(0, length, step);
        const TLinkQualityPlot& plot = shown.Plot;
        const TLinkQualityHistory& history = plot.History();
        const QRectF area = plot.PlotArea();
        const QList<QPolygonF> lines = plot.Lines(TLinkValue::Signal);
        const std::size_t shownTicks = history.Size() - plot.ShownFrom();
        if (tickByTick)
            QCOMPARE(std::size_t(Points(lines)), shownTicks);
        else
            QVERIFY2(Points(lines) <= 2 * int(std::ceil(area.width())),
                     qPrintable(QString::number(Points(lines))));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.last().last().x() >= area.right() - 1);
        QVERIFY(lines.first().first().x() <= area.left() + 1);

        // The stroke drawn at each pixel: what each tick of it must lie in.
        std::map<int, std::pair<double, double>> strokes;
        for (const QPolygonF& line : lines) {
            for (const QPointF& point : line) {
                auto [stroke, added] =
                    strokes.try_emplace(int(std::floor(point.x())), point.y(), point.y());
                stroke->second.first = std::min(stroke->second.first, point.y());
                stroke->second.second = std::max(stroke->second.second, point.y());
            }
        }
        for (std::size_t index = plot.ShownFrom(); index < history.Size(); ++index) {
            const TLinkSample& sample = history.At(index);
            const double y = SignalY(area, *sample.SignalDbm);
            const int column = int(std::floor(shown.X(sample.TimeMs)));
            // A tick on a column's edge may count to the column beside it.
            bool inside = false;
            for (const int near : {column - 1, column, column + 1}) {
                const auto stroke = strokes.find(near);
                inside = inside || (stroke != strokes.end() && y >= stroke->second.first - 0.01 &&
                                    y <= stroke->second.second + 0.01);
            }
            QVERIFY2(inside, qPrintable(QStringLiteral("tick %1 at %2").arg(index).arg(column)));
        }
    }

    // Each row: the span, the session's length and tick spacing, a stretch
    // in its middle without ticks (or without a signal reading), and
    // whether the line breaks there.
    void gapsShowInEverySpan_data() {
        QTest::addColumn<TLinkSpan>("span");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<qint64>("gap");
        QTest::addColumn<bool>("noReading");
        QTest::addColumn<bool>("breaks");
        QTest::newRow("10 minutes, 4 s without ticks")
            << TLinkSpan::TenMinutes << qint64(10 * Minute) << qint64(1200) << qint64(4 * Second)
            << false << true;
        QTest::newRow("10 minutes, 3 s are joined")
            << TLinkSpan::TenMinutes << qint64(10 * Minute) << qint64(1000) << qint64(3 * Second)
            << false << false;
        QTest::newRow("1 hour of 100 ms ticks, 30 s without ticks")
            << TLinkSpan::OneHour << qint64(Hour) << qint64(100) << qint64(30 * Second) << false
            << true;
        QTest::newRow("1 hour of 100 ms ticks, 5 s narrower than a pixel")
            << TLinkSpan::OneHour << qint64(Hour) << qint64(100) << qint64(5 * Second) << false
            << false;
        QTest::newRow("8 hours, 10 minutes without ticks")
            << TLinkSpan::Session << qint64(8 * Hour) << qint64(1200) << qint64(10 * Minute)
            << false << true;
        QTest::newRow("8 hours, 10 minutes without a reading")
            << TLinkSpan::Session << qint64(8 * Hour) << qint64(1200) << qint64(10 * Minute) << true
            << true;
        QTest::newRow("8 hours, 20 s without ticks")
            << TLinkSpan::Session << qint64(8 * Hour) << qint64(1200) << qint64(20 * Second)
            << false << false;
    }
    void gapsShowInEverySpan() {
        QFETCH(TLinkSpan, span);
        QFETCH(qint64, length);
        QFETCH(qint64, step);
        QFETCH(qint64, gap);
        QFETCH(bool, noReading);
        QFETCH(bool, breaks);
        TShownPlot shown;
        shown.Choose(span);
        const std::int64_t gapFrom = length / 2;
        const std::int64_t gapTo = gapFrom + gap;
        if (noReading) {
            shown.Fill(0, length, step, [&](std::int64_t time) {
                TLinkSample sample = Tick(time);
                if (time > gapFrom && time < gapTo)
                    sample.SignalDbm.reset();
                return sample;
            });
        } else {
            shown.Fill(0, gapFrom, step);
            shown.Fill(gapTo, length, step);
        }
        const QList<QPolygonF> lines = shown.Plot.Lines(TLinkValue::Signal);
        const double from = shown.X(gapFrom) + 1;
        const double to = shown.X(gapTo) - 1;
        QCOMPARE(lines.size(), breaks ? 2 : 1);
        if (breaks)
            QVERIFY(!LineCrosses(lines, from, to));
    }

    // A session of eight hours, a pixel of its view some 75 s: the link is
    // lost for 10 s after four hours, and its red mark, not the green one
    // of its return on the same pixel, is what that pixel shows. No ticks
    // came for a minute after six hours: resting the mouse there still
    // names the tick nearest to the time under it, as anywhere else.
    void marksAndTooltipInALongSession() {
        TShownPlot shown;
        shown.Choose(TLinkSpan::Session);
        const QRectF area = shown.Plot.PlotArea();
        const double msPerPixel = double(8 * Hour) / area.width();
        // The tick time nearest to where a point of the axis stands for.
        const auto tickAt = [&](double x) {
            return std::int64_t(std::round((x - area.left()) * msPerPixel / 1200)) * 1200;
        };
        const double markX = std::round(area.left() + area.width() / 2);
        const std::int64_t lostAt = tickAt(markX);
        const double gapX = std::round(area.left() + area.width() * 3 / 4);
        const std::int64_t gapAt = tickAt(gapX);
        const auto make = [&](std::int64_t time) {
            return Tick(time,
                        time >= lostAt && time < lostAt + 10 * Second ? NotConnected : Connected);
        };
        shown.Fill(0, gapAt - 30 * Second, 1200, make);
        shown.Fill(gapAt + 30 * Second, 8 * Hour, 1200, make);
        const TLinkQualityPlot& plot = shown.Plot;
        QCOMPARE(plot.History().StateMarks(plot.ShownFrom()).size(), std::size_t(2));
        const QImage drawn = shown.Plot.grab().toImage();
        int red = 0;
        for (int y = int(area.top()) + 20; y < int(area.bottom()); ++y) {
            const QColor pixel = drawn.pixelColor(int(markX), y);
            red += pixel.red() > 150 && pixel.green() < 80 && pixel.blue() < 80;
        }
        QVERIFY2(red > 10, qPrintable(QString::number(red)));

        for (const double at : {area.left() + 3, markX, gapX, area.right() - 1}) {
            const QPoint point(int(at), int(area.center().y()));
            QHelpEvent rest(QEvent::ToolTip, point, shown.Plot.mapToGlobal(point));
            QCoreApplication::sendEvent(&shown.Plot, &rest);
            const std::optional<std::size_t> nearest =
                plot.History().Nearest(shown.TimeAt(point.x()), std::int64_t(msPerPixel / 2));
            QVERIFY(nearest);
            QCOMPARE(QToolTip::text(), plot.History().Describe(plot.History().At(*nearest)));
        }
    }

    void timeAxisFollowsTheSpan_data() {
        QTest::addColumn<TLinkSpan>("span");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("10 minutes") << TLinkSpan::TenMinutes << qint64(30 * Minute)
                                    << QStringList{"-10 min", "-8", "-6", "-4", "-2", "now"};
        QTest::newRow("1 hour") << TLinkSpan::OneHour << qint64(30 * Minute)
                                << QStringList{"-60 min", "-50", "-40", "-30", "-20", "-10", "now"};
        QTest::newRow("a session of 20 minutes")
            << TLinkSpan::Session << qint64(20 * Minute)
            << QStringList{"-20 min", "-15 min", "-10 min", "-5 min", "now"};
        QTest::newRow("a session of 8 h 40 min: no label over the first")
            << TLinkSpan::Session << qint64(8 * Hour + 40 * Minute)
            << QStringList{"-8 h 40 min", "-6 h", "-4 h", "-2 h", "now"};
        QTest::newRow("a session of half a minute")
            << TLinkSpan::Session << qint64(30 * Second) << QStringList{"-1 min", "now"};
    }
    void timeAxisFollowsTheSpan() {
        QFETCH(TLinkSpan, span);
        QFETCH(qint64, length);
        TShownPlot shown;
        shown.Choose(span);
        shown.Fill(0, length, length > 2 * Hour ? 60 * Second : 1200);
        QTEST(shown.Plot.TimeLabels(), "labels");
    }

    // The span is one of three, 10 minutes until the user chooses; it stays
    // chosen when the ticks start anew, and the plot's name says it.
    void spanChosenInTheMenuStays() {
        TShownPlot shown;
        TLinkQualityPlot& plot = shown.Plot;
        QCOMPARE(plot.Span(), TLinkSpan::TenMinutes);
        QVERIFY(plot.MenuItemSpanTenMinutes->isChecked());
        QCOMPARE(plot.accessibleName(), QStringLiteral("Link quality over the last 10 minutes"));
        shown.Choose(TLinkSpan::OneHour);
        QCOMPARE(plot.accessibleName(), QStringLiteral("Link quality over the last hour"));
        QVERIFY(plot.MenuItemSpanOneHour->isChecked());
        QVERIFY(!plot.MenuItemSpanTenMinutes->isChecked() &&
                !plot.MenuItemSpanSession->isChecked());
        plot.Clear();
        shown.Fill(0, 70 * Minute, 1200);
        QCOMPARE(plot.Span(), TLinkSpan::OneHour);
        QCOMPARE(plot.History().At(plot.ShownFrom()).TimeMs, 10 * Minute);
        shown.Choose(TLinkSpan::Session);
        QCOMPARE(plot.accessibleName(), QStringLiteral("Link quality over the whole session"));
        QCOMPARE(plot.ShownFrom(), std::size_t(0));
    }
};

QTEST_MAIN(TestLinkQualityPlot)
#include "test_link_quality_plot.moc"
