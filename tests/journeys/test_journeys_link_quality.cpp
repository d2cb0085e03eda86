// Journeys of a user who watches the link quality plot of the Status page
// while the link changes: a strong signal, a weak one, the link lost and
// found again. The plot draws what the live ticks showed, its tooltip tells
// the tick under the mouse, and Ctrl+C on it copies the ticks. Program time
// runs ten times faster here, the window's timers with it.

#include "app/application.h"
#include "app/devsim_case.h"
#include "journeys/user.h"
#include "status/link_quality_plot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <functional>

namespace {

constexpr std::uint32_t UsbCorvanePlus = 10001;
constexpr int Connected = 10;
constexpr int NotConnected = 4;
// Ticks of each phase of the link; the plot must show every phase.
constexpr int PhaseTicks = 4;

using TPredicate = std::function<bool(const TLinkSample&)>;

// The plot's newest ticks all satisfy the condition.
bool NewestAre(const TLinkQualityPlot* plot, int count, const TPredicate& condition) {
    const TLinkQualityHistory& history = plot->History();
    if (history.Size() < std::size_t(count))
        return false;
    for (std::size_t index = history.Size() - std::size_t(count); index < history.Size(); ++index)
        if (!condition(history.At(index)))
            return false;
    return true;
}

TPredicate Signal(int dbm, int state = Connected) {
    return [=](const TLinkSample& sample) {
        return sample.SignalDbm == dbm && sample.State == state;
    };
}

// The indexes of the ticks that satisfy the condition.
QList<std::size_t> Ticks(const TLinkQualityPlot* plot, const TPredicate& condition) {
    QList<std::size_t> ticks;
    for (std::size_t index = 0; index < plot->History().Size(); ++index)
        if (condition(plot->History().At(index)))
            ticks << index;
    return ticks;
}

// The point of the signal line drawn for a tick; outside the plot when the
// tick has none.
QPointF SignalPoint(const TLinkQualityPlot* plot, std::size_t tick) {
    // The lines hold the ticks with a reading in order.
    std::size_t withReading = 0;
    for (std::size_t index = 0; index < tick; ++index)
        withReading += plot->History().At(index).SignalDbm.has_value();
    for (const QPolygonF& line : plot->Lines(TLinkValue::Signal)) {
        if (withReading < std::size_t(line.size()))
            return line[qsizetype(withReading)];
        withReading -= std::size_t(line.size());
    }
    return {-1, -1};
}

// What the user reads when resting the mouse on a point of the plot.
QString ToolTipAt(QWidget* plot, const QPoint& at) {
    QTest::mouseMove(plot, at);
    QHelpEvent rest(QEvent::ToolTip, at, plot->mapToGlobal(at));
    QCoreApplication::sendEvent(plot, &rest);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class TestJourneysLinkQuality : public QObject {
    Q_OBJECT

private slots:
    void plotFollowsTheLinkAndCopiesIt() {
        TUser user;
        user.World().ChangeDevice(UsbCorvanePlus,
                                  [](Devsim::TDevice& device) { device.RssiOverride = -48; });
        user.SetProgramTimeFactor(10);
        user.Start({UseChannel(UsbCorvanePlus)});
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }));
        user.ShowPage(QStringLiteral("TabSheetStatus"));
        auto* plot = user.Find<TLinkQualityPlot>(QStringLiteral("LinkQualityPlot"));
        QVERIFY(plot && plot->isVisible());
        QCOMPARE(plot->accessibleName(), QStringLiteral("Link quality over the last 10 minutes"));

        // A strong signal, a weak one, the link lost without a reading, the
        // link back at a medium signal.
        QVERIFY(TUser::WaitUntil([&] { return NewestAre(plot, PhaseTicks, Signal(-48)); }));
        user.World().ChangeDevice(UsbCorvanePlus,
                                  [](Devsim::TDevice& device) { device.RssiOverride = -85; });
        QVERIFY(TUser::WaitUntil([&] { return NewestAre(plot, PhaseTicks, Signal(-85)); }));
        user.World().ChangeDevice(UsbCorvanePlus, [](Devsim::TDevice& device) {
            device.LinkOverride = NotConnected;
            device.RssiOverride = 0;
        });
        const TPredicate lost = [](const TLinkSample& sample) {
            return sample.State == NotConnected && !sample.SignalDbm && !sample.RoundTripMs;
        };
        QVERIFY(TUser::WaitUntil([&] { return NewestAre(plot, PhaseTicks, lost); }));
        user.World().ChangeDevice(UsbCorvanePlus, [](Devsim::TDevice& device) {
            device.LinkOverride.reset();
            device.RssiOverride = -60;
        });
        QVERIFY(TUser::WaitUntil([&] {
            return NewestAre(plot, PhaseTicks, [](const TLinkSample& sample) {
                return Signal(-60)(sample) && sample.RoundTripMs;
            });
        }));

        // The signal line breaks where the link was lost: no line reaches
        // over it, and every tick with a reading is a point of a line.
        const QList<QPolygonF> lines = plot->Lines(TLinkValue::Signal);
        const QList<std::size_t> lostTicks = Ticks(plot, lost);
        QVERIFY(!lostTicks.isEmpty());
        const std::int64_t lostFrom = plot->History().At(lostTicks.first()).TimeMs;
        const std::int64_t lostUntil = plot->History().At(lostTicks.last()).TimeMs;
        std::size_t points = 0;
        for (const QPolygonF& line : lines)
            points += std::size_t(line.size());
        QCOMPARE(points, std::size_t(Ticks(plot, [](const TLinkSample& sample) {
                                         return sample.SignalDbm.has_value();
                                     }).size()));
        QVERIFY(lines.size() >= 2);
        const QList<std::size_t> strong = Ticks(plot, Signal(-48));
        const QList<std::size_t> weak = Ticks(plot, Signal(-85));
        const QList<std::size_t> medium = Ticks(plot, Signal(-60));
        QVERIFY(strong.size() >= PhaseTicks && weak.size() >= PhaseTicks &&
                medium.size() >= PhaseTicks);
        const double yStrong = SignalPoint(plot, strong.first()).y();
        const double yWeak = SignalPoint(plot, weak.first()).y();
        const double yMedium = SignalPoint(plot, medium.first()).y();
        for (const std::size_t tick : strong)
            QCOMPARE(SignalPoint(plot, tick).y(), yStrong);
        const QRectF area = plot->PlotArea();
        QVERIFY(area.contains(QPointF(area.center().x(), yStrong)) && yStrong < yMedium &&
                yMedium < yWeak);
        // -48, -60 and -85 dBm on one linear axis.
        QVERIFY(qAbs((yWeak - yStrong) / (yWeak - yMedium) - 37.0 / 25.0) < 0.01);
        // The newest tick at the right edge, the ticks in time order, the
        // lost ones between two lines.
        QCOMPARE(lines.last().last().x(), area.right());
        const double lostStartX = SignalPoint(plot, lostTicks.first() - 1).x();
        const double lostEndX = SignalPoint(plot, lostTicks.last() + 1).x();
        for (const QPolygonF& line : lines) {
            for (qsizetype point = 1; point < line.size(); ++point)
                QVERIFY(line[point].x() > line[point - 1].x());
            QVERIFY(line.last().x() <= lostStartX || line.first().x() >= lostEndX);
        }
        // Drawn in the signal's colour: blue, over the orange round trip.
        const QImage drawn = plot->grab().toImage();
        const QPointF weakMiddle = SignalPoint(plot, weak[weak.size() / 2]);
        // The pixel the point lies in.
        const QColor pixel =
            drawn.pixelColor(int(std::floor(weakMiddle.x())), int(std::floor(weakMiddle.y())));
        QVERIFY2(pixel.blue() > pixel.red() + 40, qPrintable(pixel.name()));

        // The state changes are marked where the link was lost and came back
        // (and nowhere since the first strong tick).
        std::vector<TLinkStateMark> marks;
        for (const TLinkStateMark& mark : plot->History().StateMarks())
            if (mark.TimeMs > plot->History().At(strong.first()).TimeMs)
                marks.push_back(mark);
        QCOMPARE(marks.size(), std::size_t(2));
        QCOMPARE(marks[0].State, NotConnected);
        QCOMPARE(marks[0].TimeMs, lostFrom);
        QCOMPARE(marks[1].State, Connected);
        QVERIFY(marks[1].TimeMs > lostUntil);
        QCOMPARE(marks[1].TimeMs, plot->History().At(lostTicks.last() + 1).TimeMs);

        // Resting the mouse on a tick tells its values.
        const QString weakTip = ToolTipAt(plot, weakMiddle.toPoint());
        QVERIFY2(weakTip.contains(QStringLiteral("Signal: -85 dBm")) &&
                     weakTip.contains(QStringLiteral("State: Connected")),
                 qPrintable(weakTip));
        QVERIFY(weakTip.contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\n"))));
        const QString lostTip =
            ToolTipAt(plot, QPointF((lostStartX + lostEndX) / 2, area.center().y()).toPoint());
        QVERIFY2(lostTip.contains(QStringLiteral("Signal: no reading\nRound trip: no sample\n"
                                                 "State: Not connected")),
                 qPrintable(lostTip));

        // Ctrl+C on the plot copies every tick it holds, and only those.
        TUser::Click(plot);
        QVERIFY(plot->hasFocus());
        QGuiApplication::clipboard()->clear();
        const TLinkQualityHistory history = plot->History();
        TUser::Press(plot, Qt::Key_C, Qt::ControlModifier);
        const QStringList rows =
            QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.value(0), QStringLiteral("Time\tSignal (dBm)\tRound trip (ms)\tState"));
        QCOMPARE(std::size_t(rows.size() - 1), history.Size());
        const QRegularExpression time(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
        QString previousTime;
        for (std::size_t tick = 0; tick < history.Size(); ++tick) {
            const QStringList cells = rows[qsizetype(tick) + 1].split(QLatin1Char('\t'));
            QCOMPARE(cells.size(), 4);
            QVERIFY2(time.match(cells[0]).hasMatch(), qPrintable(cells[0]));
            QVERIFY(cells[0] >= previousTime);
            previousTime = cells[0];
            const TLinkSample& sample = history.At(tick);
            QCOMPARE(cells[1], sample.SignalDbm ? QString::number(*sample.SignalDbm) : QString());
            QCOMPARE(cells[2],
                     sample.RoundTripMs ? QString::number(*sample.RoundTripMs) : QString());
            if (sample.State == NotConnected)
                QCOMPARE(cells[3], QStringLiteral("Not connected"));
            else if (sample.State == Connected)
                QCOMPARE(cells[3], QStringLiteral("Connected"));
        }
        // (A list matches a whole row.)
        QVERIFY(rows.contains(QRegularExpression(QStringLiteral(".*\t\t\tNot connected"))));
        QVERIFY(rows.contains(QRegularExpression(QStringLiteral(".*\t-85\t\\d+\tConnected"))));
        // The screen reader's description tells the newest values.
        QVERIFY2(plot->accessibleDescription().startsWith(QStringLiteral("Now: signal -60 dBm")),
                 qPrintable(plot->accessibleDescription()));
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestJourneysLinkQuality test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journeys_link_quality.moc"
