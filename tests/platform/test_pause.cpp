// The program's own pause: on the GUI thread the window keeps painting and
// the program's timers run while the pause keeps its length; elsewhere it
// is a plain pause.

#include "platform/clock.h"
#include "platform/pause.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <thread>

namespace {

// A window that notes when, on the program's clock, it was painted.
class TPaintedWindow : public QWidget {
public:
    QList<std::uint64_t> Painted;

protected:
    void paintEvent(QPaintEvent*) override { Painted.append(Platform::Clock().TickCount()); }
};

} // namespace

class TestPause : public QObject {
    Q_OBJECT

private slots:
    void init() { Platform::SetClock(&FClock); }
    void cleanup() { Platform::SetClock(nullptr); }

    void theWindowPaintsAndTimersRunWhileThePauseKeepsItsLength() {
        TPaintedWindow window;
        window.resize(100, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        window.Painted.clear();

        const std::uint64_t start = Platform::Clock().TickCount();
        std::optional<std::uint64_t> timerRan;
        QTimer::singleShot(0, [&] {
            timerRan = Platform::Clock().TickCount();
            window.update();
        });
        Platform::Pause(5000);
        const std::uint64_t end = Platform::Clock().TickCount();

        QCOMPARE(end - start, std::uint64_t(5000));
        QVERIFY(timerRan && *timerRan >= start && *timerRan < end);
        QVERIFY(!window.Painted.isEmpty());
        QVERIFY(window.Painted.first() < end);
    }

    void offTheGuiThreadItIsAPlainPause() {
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        std::uint64_t slept = 0;
        std::thread worker([&] {
            const std::uint64_t start = Platform::Clock().TickCount();
            Platform::Pause(300);
            slept = Platform::Clock().TickCount() - start;
        });
        worker.join();
        QCOMPARE(slept, std::uint64_t(300));
        // Nothing of the GUI thread ran in the worker's pause.
        QVERIFY(!ran);
        QCoreApplication::processEvents();
        QVERIFY(ran);
    }

private:
    Platform::TVirtualClock FClock;
};

QTEST_MAIN(TestPause)
#include "test_pause.moc"
