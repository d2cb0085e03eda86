// Prints how long the window goes without processing its events while a user
// connects, writes with Apply (and the restart), resets to factory defaults,
// writes a network device with OK (and the renewal of its connection), and
// flashes a device's LEDs, against devices that answer every call in 1.5 s.
// Real time throughout: the program's pauses and the devices' times keep
// their lengths.
//
// For each step: the longest stretch without event processing, measured by a
// timer that should fire every millisecond; the longest one inside the
// program's own pauses; and the device calls made on the GUI thread, by name,
// with their worst time. The exit code is 1 when a pause kept the window
// from its events for more than 50 ms.

#include "app/application.h"
#include "journeys/user.h"
#include "platform/pause.h"
#include "world.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int LatencyMs = 1500;
constexpr double PauseTargetMs = 50;
constexpr int StepLimitMs = 180000;
constexpr std::uint32_t UsbDevice = 10001;
constexpr std::uint32_t LanDevice = 10006;

// The longest time between two ticks of a timer that asks for one every
// millisecond: the longest time the GUI thread processed no events.
class THeartbeat {
public:
    THeartbeat() {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FLongestMs = std::max(FLongestMs, double(FSince.nsecsElapsed()) / 1e6);
            FSince.restart();
        });
    }
    void Start() {
        FLongestMs = 0;
        FSince.start();
        FTimer.start();
    }
    double Stop() {
        FTimer.stop();
        return std::max(FLongestMs, double(FSince.nsecsElapsed()) / 1e6);
    }

private:
    QTimer FTimer;
    QElapsedTimer FSince;
    double FLongestMs = 0;
};

double WorstPause = 0;
bool AllDone = true;

// Watches the window from its construction until Finish, then prints what
// it went through.
class TStep {
public:
    explicit TStep(const char* name) : FName(name) {
        Platform::GuiStalls::Take();
        FClock.start();
        FHeartbeat.Start();
    }
    void Finish(bool finished) {
        const double longest = FHeartbeat.Stop();
        const Platform::GuiStalls::TReport report = Platform::GuiStalls::Take();
        AllDone = AllDone && finished;
        WorstPause = std::max(WorstPause, report.LongestPauseGapMs);
        std::printf("%-40s %7.1f s%s\n", FName, double(FClock.elapsed()) / 1000,
                    finished ? "" : "  (did not finish)");
        std::printf("  longest time without events      %8.1f ms\n", longest);
        std::printf("  longest in the program's pauses  %8.1f ms\n", report.LongestPauseGapMs);
        if (report.DeviceCalls.empty())
            std::printf("  device calls on the GUI thread: none\n");
        else
            std::printf("  device calls on the GUI thread, and waits for them (worst, count):\n");
        for (const auto& [call, figures] : report.DeviceCalls)
            std::printf("    %-32s %8.1f ms %4d\n", call.c_str(), figures.WorstMs, figures.Count);
        std::fflush(stdout);
    }

private:
    const char* FName;
    QElapsedTimer FClock;
    THeartbeat FHeartbeat;
};

// Runs a step of the user's that ends when the condition holds.
void Step(const char* name, const std::function<void()>& act, const std::function<bool()>& done) {
    TStep step(name);
    act();
    step.Finish(TUser::WaitUntil(done, StepLimitMs));
}

void SlowWorld(TUser& user) {
    user.World().Change([](Devsim::TWorld& world) {
        world.TimeScale = 1;
        for (int timing = Devsim::TIME_OPEN; timing <= Devsim::TIME_FLASH; ++timing)
            world.Timing[timing] = LatencyMs;
    });
}

QWidget* Child(QDialog* dialog, const char* name) {
    return dialog->findChild<QWidget*>(QLatin1String(name));
}

// Starts the window; the selection's script has begun the step of
// connecting, which ends once the window is connected.
bool StartAndConnect(TUser& user, std::unique_ptr<TStep>& connecting,
                     const std::function<bool()>& ready) {
    user.Start();
    const bool connected =
        TUser::WaitUntil([&] { return ready() && user.Connected(); }, StepLimitMs);
    if (connecting)
        connecting->Finish(connected);
    AllDone = AllDone && connected;
    return connected;
}

// An edit that the button then writes.
void EditDeviceName(TUser& user, const char* button) {
    user.ShowPage(QStringLiteral("TabSheetNetwork"));
    TUser::Type(user.Find<QLineEdit>(QStringLiteral("EditDeviceName")), QStringLiteral("Bench"));
    TUser::WaitUntil([&] { return user.Find<QWidget>(QLatin1String(button))->isEnabled(); });
}

// USB: connect, Apply with the restart, factory reset; the LED flashing in
// the selection before.
void UsbRun() {
    TUser user;
    user.SetProgramTimeFactor(1);
    SlowWorld(user);
    bool listed = false;
    std::unique_ptr<TStep> connecting;
    user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
        Step(
            "selection lists the devices", [] {},
            [&] { return TUser::DeviceRow(dialog, UsbDevice) != nullptr; });
        listed = true;
        auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("DeviceList"));
        QTreeWidgetItem* row = TUser::DeviceRow(dialog, UsbDevice);
        if (!row)
            return;
        TUser::ClickRow(list, row);
        Step(
            "locate: flash the LEDs",
            [&] {
                const QPoint at = list->visualItemRect(row).center();
                QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at,
                                             list->viewport()->mapToGlobal(at));
                QApplication::sendEvent(list->viewport(), &rightClick);
                auto* menu = dialog->findChild<QMenu*>(QStringLiteral("PopupMenu1"));
                // The flashing runs inside the click; the timer is to see it.
                QTimer::singleShot(0, [menu] {
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                      menu->actionGeometry(menu->actions().first()).center());
                });
            },
            [&] { return user.World().Device(UsbDevice).Flashes.size() >= 10; });
        // The window connects once the selection is closed.
        connecting = std::make_unique<TStep>("connect and read");
        TUser::ChooseDevice(dialog, UsbDevice);
    });
    if (!StartAndConnect(user, connecting, [&] { return listed; }))
        return;
    EditDeviceName(user, "ApplyBtn");
    bool written = false;
    Step(
        "Apply, restart and reopen",
        [&] { TUser::Click(user.Find<QWidget>(QStringLiteral("ApplyBtn"))); },
        [&] {
            written = written || user.World().Device(UsbDevice).Document.find(
                                     "device_name=\"Bench\"") != std::string::npos;
            // The live status is back.
            return written && user.Find<QLabel>(QStringLiteral("StaticConnStatus"))->text() ==
                                  QLatin1String("Connected");
        });

    // The network browser scans until the list has its networks.
    user.ShowPage(QStringLiteral("TabSheetConfigure"));
    user.WhenDialog(QStringLiteral("FormNetworkList"), [&](QDialog* dialog) {
        Step(
            "network browser: scan", [] {},
            [&] {
                auto* networks =
                    dialog->findChild<QTreeWidget*>(QStringLiteral("ListViewNetworks"));
                return networks && networks->topLevelItemCount() >= 5;
            });
        dialog->reject();
    });
    TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonBrowseNetworks")));

    user.Answer(QStringLiteral("This will erase all settings"), MessageBox::Result::Yes);
    user.ShowPage(QStringLiteral("TabSheetSettings"));
    Step(
        "factory reset", [&] { TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonReset"))); },
        [&] { return !user.Window()->isVisible(); });
}

// The network: connect through the discovery, OK writes, the device restarts
// and its connection is renewed, the program closes.
void LanRun() {
    TUser user;
    user.SetProgramTimeFactor(1);
    SlowWorld(user);
    std::unique_ptr<TStep> connecting;
    user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
        Step(
            "search the network", [&] { TUser::Click(Child(dialog, "Button1")); },
            [&] { return TUser::DeviceRow(dialog, LanDevice, true) != nullptr; });
        QTreeWidgetItem* row = TUser::DeviceRow(dialog, LanDevice, true);
        if (!row)
            return;
        // The library connects the device; the window opens it once the
        // selection is closed.
        connecting = std::make_unique<TStep>("connect a network device and read");
        TUser::ClickRow(dialog->findChild<QTreeWidget*>(QStringLiteral("DeviceList")), row);
        TUser::Click(Child(dialog, "NextBtn"));
    });
    if (!StartAndConnect(user, connecting, [] { return true; }))
        return;
    EditDeviceName(user, "ButtonOK");
    user.Answer(QStringLiteral("Device settings have been changed"), MessageBox::Result::Yes);
    user.Answer(QStringLiteral("successfully updated"), MessageBox::Result::Ok);
    Step(
        "OK: write, restart, renew the connection",
        [&] { TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonOK"))); },
        [&] { return !user.Window()->isVisible(); });
}

} // namespace

int main(int argc, char** argv) {
    // The benchmark's own folders, as the tests have theirs.
    QTemporaryDir runtime;
    QTemporaryDir data;
    if (!runtime.isValid() || !data.isValid())
        return 2;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    // Before the device libraries are loaded: their calls are timed.
    Platform::GuiStalls::Enable();
    TApplication application(argc, argv);

    std::printf("The window at devices that answer in %d ms (real time)\n\n", LatencyMs);
    UsbRun();
    LanRun();
    std::printf("\nLongest time a program pause kept the window from its events: %.1f ms "
                "(target %.0f ms)\n",
                WorstPause, PauseTargetMs);
    if (!AllDone)
        std::printf("Some steps did not finish.\n");
    return AllDone && WorstPause <= PauseTargetMs ? 0 : 1;
}
