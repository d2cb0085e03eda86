// Journeys of a user who watches the link quality plot of the Status page
// while the link changes: a strong signal, a weak one, the link lost and
// found again. The plot draws what the live ticks showed, its tooltip tells
// the tick under the mouse, its context menu copies the ticks and chooses
// the span they are shown over, and Ctrl+C copies the information list as
// everywhere in the window. In the network browser, the signal plot's menu
// copies its scans. Program time runs ten times faster here, the window's
// timers with it.

#include "app/application.h"
#include "app/devsim_case.h"
#include "journeys/user.h"
#include "netbrowse/signal_sparkline.h"
#include "platform/clock.h"
#include "status/link_quality_plot.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

#include <atomic>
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

// A right click on a point of a control, as the system reports it.
void RightClick(QWidget* widget, const QPoint& at) {
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &rightClick);
}

// The context menu of that name, once it shows.
QMenu* ShownMenu(QWidget* owner, const char* name) {
    auto* menu = owner->findChild<QMenu*>(QLatin1String(name));
    return menu && TUser::WaitUntil([menu] { return menu->isVisible(); }) ? menu : nullptr;
}

// Clicks the item of a shown menu; the menu closes.
void ClickItem(QMenu* menu, const char* name) {
    QAction* item = menu->findChild<QAction*>(QLatin1String(name));
    QVERIFY2(item && item->isEnabled(), name);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
    QVERIFY(TUser::WaitUntil([menu] { return !menu->isVisible(); }));
}

// What the clipboard holds, line by line.
QStringList ClipboardRows() {
    return QGuiApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The plot's menu, opened by a right click on the plot, and the item
// clicked.
void ChooseFromPlotMenu(QWidget* plot, const char* item) {
    RightClick(plot, plot->rect().center());
    QMenu* menu = ShownMenu(plot, "PopupMenuLinkQuality");
    QVERIFY(menu);
    ClickItem(menu, item);
}

// Program time ten times faster than real time, which the test can move on
// at once: as when the computer slept for a while.
class TSleepingClock : public Platform::TClock {
public:
    std::uint64_t TickCount() override { return FScaled.TickCount() + FSlept.load(); }
    void Sleep(std::uint32_t milliseconds) override { FScaled.Sleep(milliseconds); }
    int RealInterval(int milliseconds) override { return FScaled.RealInterval(milliseconds); }
    void Slept(std::uint64_t milliseconds) { FSlept += milliseconds; }

private:
    Platform::TScaledClock FScaled{10};
    std::atomic<std::uint64_t> FSlept{0};
};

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

        // Ctrl+C copies the information list, also while the plot has the
        // focus; Ctrl+A selected all of it.
        TUser::Click(plot);
        QVERIFY(plot->hasFocus());
        QGuiApplication::clipboard()->clear();
        TUser::Press(plot, Qt::Key_A, Qt::ControlModifier);
        TUser::Press(plot, Qt::Key_C, Qt::ControlModifier);
        const QString serial = user.InfoValue(QStringLiteral("Device Serial number"));
        QVERIFY(!serial.isEmpty());
        QVERIFY2(QGuiApplication::clipboard()->text().contains(
                     QStringLiteral("Device Serial number\t%1\t").arg(serial)),
                 qPrintable(QGuiApplication::clipboard()->text()));
        QVERIFY(!QGuiApplication::clipboard()->text().contains(QStringLiteral("Signal (dBm)")));

        // Copy Data in the plot's menu copies every tick it shows, and only
        // those.
        QGuiApplication::clipboard()->clear();
        ChooseFromPlotMenu(plot, "MenuItemCopyData");
        const TLinkQualityHistory history = plot->History();
        const QStringList rows = ClipboardRows();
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

    // A session longer than ten minutes: a strong link, then the computer
    // slept for twenty minutes and the link came back weaker. The user
    // chooses the span in the plot's menu, opened with the Menu key, with
    // Shift+F10 and with a right click, by clicking its items: the plot draws
    // and Copy Data copies the ticks of that span, the time axis tells it,
    // and the span stays chosen.
    void spanOfALongSession() {
        TSleepingClock clock; // outlives the program
        TUser user;
        Platform::SetClock(&clock);
        user.World().ChangeDevice(UsbCorvanePlus,
                                  [](Devsim::TDevice& device) { device.RssiOverride = -48; });
        user.Start({UseChannel(UsbCorvanePlus)});
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }));
        user.ShowPage(QStringLiteral("TabSheetStatus"));
        auto* plot = user.Find<TLinkQualityPlot>(QStringLiteral("LinkQualityPlot"));
        QVERIFY(TUser::WaitUntil([&] { return NewestAre(plot, PhaseTicks, Signal(-48)); }));
        user.World().ChangeDevice(UsbCorvanePlus,
                                  [](Devsim::TDevice& device) { device.RssiOverride = -70; });
        QVERIFY(TUser::WaitUntil([&] { return NewestAre(plot, 1, Signal(-70)); }));
        const std::int64_t slept = std::int64_t(20) * 60 * 1000;
        const std::int64_t woke = plot->History().Latest().TimeMs + slept;
        clock.Slept(std::uint64_t(slept));
        QVERIFY(TUser::WaitUntil([&] {
            return NewestAre(plot, PhaseTicks,
                             [woke](const TLinkSample& sample) { return sample.TimeMs >= woke; });
        }));

        // What the plot shows and copies now: the ticks from the first one
        // of the span on, which all have a reading here.
        struct TShown {
            std::size_t Ticks = 0;  // in the span
            std::size_t Strong = 0; // of them at -48 dBm
            std::size_t Points = 0; // of the signal lines
            qsizetype Lines = 0;    // of the signal
            QStringList Axis;       // the time axis' labels
            std::size_t Copied = 0; // rows of Copy Data
            std::size_t CopiedStrong = 0;
            bool NewestAtTheRight = false;
            bool OldestAtTheLeft = false;
        };
        const auto shown = [&] {
            TShown now;
            const TLinkQualityHistory& history = plot->History();
            now.Ticks = history.Size() - plot->ShownFrom();
            for (std::size_t tick = plot->ShownFrom(); tick < history.Size(); ++tick)
                now.Strong += Signal(-48)(history.At(tick));
            const QList<QPolygonF> lines = plot->Lines(TLinkValue::Signal);
            now.Lines = lines.size();
            for (const QPolygonF& line : lines)
                now.Points += std::size_t(line.size());
            now.Axis = plot->TimeLabels();
            const QRectF area = plot->PlotArea();
            now.NewestAtTheRight = !lines.isEmpty() && lines.last().last().x() == area.right();
            now.OldestAtTheLeft =
                !lines.isEmpty() && qAbs(lines.first().first().x() - area.left()) < 1;
            QGuiApplication::clipboard()->clear();
            ChooseFromPlotMenu(plot, "MenuItemCopyData");
            const QStringList rows = ClipboardRows();
            now.Copied = std::size_t(rows.size() - 1);
            now.CopiedStrong = std::size_t(rows.filter(QStringLiteral("\t-48\t")).size());
            return now;
        };
        // Choosing a span from the keyboard: the menu opens on the focused
        // plot.
        const auto choose = [&](int key, Qt::KeyboardModifiers modifiers, const char* item) {
            TUser::Click(plot);
            TUser::Press(plot, key, modifiers);
            QMenu* menu = ShownMenu(plot, "PopupMenuLinkQuality");
            QVERIFY(menu);
            ClickItem(menu, item);
        };

        // The last 10 minutes until the user chooses: only the weak link.
        TShown now = shown();
        QCOMPARE(plot->accessibleName(), QStringLiteral("Link quality over the last 10 minutes"));
        QCOMPARE(now.Axis.value(0), QStringLiteral("-10 min"));
        QCOMPARE(now.Strong, std::size_t(0));
        QCOMPARE(now.Points, now.Ticks);
        QCOMPARE(now.Copied, now.Ticks);
        QCOMPARE(now.CopiedStrong, std::size_t(0));
        QVERIFY(now.NewestAtTheRight && !now.OldestAtTheLeft);

        // The last hour holds the whole session, with a gap where the
        // computer slept.
        choose(Qt::Key_Menu, Qt::NoModifier, "MenuItemSpanOneHour");
        now = shown();
        QCOMPARE(plot->accessibleName(), QStringLiteral("Link quality over the last hour"));
        QCOMPARE(now.Axis.value(0), QStringLiteral("-60 min"));
        QCOMPARE(now.Ticks, plot->History().Size());
        QVERIFY(now.Strong >= std::size_t(PhaseTicks));
        QCOMPARE(now.Points, now.Ticks);
        QVERIFY(now.Lines >= 2);
        QCOMPARE(now.Copied, now.Ticks);
        QCOMPARE(now.CopiedStrong, now.Strong);
        QVERIFY(now.NewestAtTheRight && !now.OldestAtTheLeft);

        // The whole session runs from its first tick to now, and the axis
        // says how long that is.
        choose(Qt::Key_F10, Qt::ShiftModifier, "MenuItemSpanSession");
        now = shown();
        const TLinkQualityHistory& history = plot->History();
        const std::int64_t length = history.Latest().TimeMs - history.At(0).TimeMs;
        QVERIFY(length > slept);
        QCOMPARE(now.Axis.value(0), QStringLiteral("-%1 min").arg(length / 60000));
        QCOMPARE(now.Axis.value(now.Axis.size() - 1), QStringLiteral("now"));
        QCOMPARE(now.Ticks, history.Size());
        QCOMPARE(now.Copied, now.Ticks);
        QCOMPARE(now.CopiedStrong, now.Strong);
        QVERIFY(now.Lines >= 2);
        QVERIFY(now.NewestAtTheRight && now.OldestAtTheLeft);

        // The span stays chosen while the user works elsewhere and the
        // ticks go on; the menu shows it checked, alone.
        user.ShowPage(QStringLiteral("TabSheetInfo"));
        user.ShowPage(QStringLiteral("TabSheetStatus"));
        const std::size_t ticks = plot->History().Size();
        QVERIFY(TUser::WaitUntil([&] { return plot->History().Size() > ticks + 2; }));
        QVERIFY(plot->TimeLabels().value(0).startsWith(QStringLiteral("-2")));
        RightClick(plot, plot->rect().center());
        QMenu* menu = ShownMenu(plot, "PopupMenuLinkQuality");
        QVERIFY(menu);
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("MenuItemSpanSession"))->isChecked());
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("MenuItemSpanOneHour"))->isChecked());
        QVERIFY(!menu->findChild<QAction*>(QStringLiteral("MenuItemSpanTenMinutes"))->isChecked());
        TUser::Press(menu, Qt::Key_Escape);
        QVERIFY(TUser::WaitUntil([menu] { return !menu->isVisible(); }));
        QCOMPARE(plot->accessibleName(), QStringLiteral("Link quality over the whole session"));
    }

    // The network browser's signal plot: after two scans of the selected
    // network, Copy Data in its menu (a right click, or the Menu key on the
    // focused plot) copies a row for each scan, as the plot shows them.
    void browserSignalPlotCopiesItsScans() {
        TUser user;
        user.Start({UseChannel(UsbCorvanePlus)});
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }));
        QString copied;
        QList<std::optional<int>> scans;
        user.WhenDialog(QStringLiteral("FormNetworkList"), [&](QDialog* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("ListViewNetworks"));
            QVERIFY(TUser::WaitUntil([&] { return list->topLevelItemCount() > 0; }));
            TUser::ClickRow(list, list->topLevelItem(0));
            auto* sparkline =
                dialog->findChild<TSignalSparkline*>(QStringLiteral("SignalSparkline"));
            QVERIFY(TUser::WaitUntil([&] { return sparkline->Signals().size() == 1; }));
            TUser::Click(dialog->findChild<QWidget*>(QStringLiteral("ButtonUpdate")));
            QVERIFY(TUser::WaitUntil([&] { return sparkline->Signals().size() == 2; }));

            QGuiApplication::clipboard()->clear();
            RightClick(sparkline, sparkline->rect().center());
            QMenu* menu = ShownMenu(dialog, "PopupMenuSignal");
            QVERIFY(menu);
            ClickItem(menu, "MenuItemCopySignal");
            copied = QGuiApplication::clipboard()->text();
            scans = sparkline->Signals();

            // From the keyboard the same menu opens.
            TUser::Click(sparkline);
            QVERIFY(sparkline->hasFocus());
            TUser::Press(sparkline, Qt::Key_Menu);
            QVERIFY(ShownMenu(dialog, "PopupMenuSignal"));
            TUser::Press(menu, Qt::Key_Escape);
            QVERIFY(TUser::WaitUntil([menu] { return !menu->isVisible(); }));
            TUser::Click(dialog->findChild<QWidget*>(QStringLiteral("ButtonCancel")));
        });
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonBrowseNetworks")));
        QVERIFY(TUser::WaitUntil([&] { return !copied.isEmpty(); }));

        const QStringList rows = copied.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.value(0), QStringLiteral("Time\tSignal (dBm)"));
        QCOMPARE(rows.size() - 1, scans.size());
        const QRegularExpression row(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t(-\\d+)?$"));
        for (qsizetype scan = 0; scan < scans.size(); ++scan) {
            const QString& line = rows[scan + 1];
            QVERIFY2(row.match(line).hasMatch(), qPrintable(line));
            QCOMPARE(line.section(QLatin1Char('\t'), 1),
                     scans[scan] ? QString::number(*scans[scan]) : QString());
        }
        QVERIFY(scans.last().has_value());
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestJourneysLinkQuality test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journeys_link_quality.moc"
