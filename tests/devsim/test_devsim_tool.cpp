// norvel-devsim, the control tool of the simulated devices, and the device
// change announcement that its plug and unplug commands make.

#include "devsim/devsim_home.h"
#include "platform/device_change.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

using Devsim::TDevice;

// What one run of the tool left behind. Status stays -1 when the tool did not finish in time or
// did not exit normally, so it can't be mistaken for the exit codes 0, 1 and 2 that the cases
// expect.
struct TRun {
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs the tool as a process of its own and blocks until it ends, for at most 30 seconds. The
// child inherits this program's environment, so variables set with qputenv reach it. A tool that
// can't be started or takes too long gives the default TRun with empty output.
TRun RunTool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(NORVEL_BIN_DIR "/norvel-devsim"), arguments);
    TRun run;
    if (!process.waitForFinished(30000))
        return run;
    // The exit code means something only after a normal exit, so a crash is reported as -1.
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

} // namespace

// Each case gets a fresh TDevsimHome, runs the tool against it, and then judges the exit code, the
// two output streams and the world as read back through home. Nothing is shared with the tool in
// memory: the world file and the runtime folder are the only links between them.
class TestDevsimTool : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    // A member, so that the folder lasts for all cases and is removed with the test object.
    QTemporaryDir runtime;

private slots:
    void initTestCase() {
        // The announcements go to this test's own runtime folder.
        QVERIFY(runtime.isValid());
        // Set once before the first case, so that the notifiers created here and the tool
        // processes started later see the same folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    void init() {
        home = std::make_unique<TDevsimHome>();
        QVERIFY(home->IsValid());
    }
    void cleanup() { home.reset(); }

    // The expected serial numbers are taken from the world itself, so the case follows the default
    // world when devices are added. A failure names the serial number that is absent from the
    // output.
    void listShowsEveryDevice() {
        const TRun run = RunTool({QStringLiteral("list")});
        QCOMPARE(run.Status, 0);
        for (const TDevice& device : home->World().Devices)
            QVERIFY2(run.Out.contains(QByteArray::number(device.Serial)),
                     QByteArray::number(device.Serial));
        QVERIFY(run.Out.contains("Warehouse"));
        // Network secrets stay in the world file.
        QVERIFY(!run.Out.contains("forklift"));
        QVERIFY(!run.Out.contains("norvel-lab-2024"));
    }

    // Device 10002 is prepared so that one output holds everything to check: the masked password
    // and passphrase, an overridden link state and two flashes.
    void showMasksTheSecrets() {
        home->ChangeDevice(10002, [](TDevice& device) {
            // The two times differ only in their last three digits, which show up as the fractions
            // .000 and .300. The output must call the flash with 0 on and the one with 1 off.
            device.AddFlash(1700000000000, 0);
            device.AddFlash(1700000000300, 1);
            device.LinkOverride = 9;
        });
        const TRun run = RunTool({QStringLiteral("show"), QStringLiteral("10002")});
        QCOMPARE(run.Status, 0);
        QVERIFY(run.Out.contains("password         set"));
        QVERIFY(run.Out.contains("<CONFIG_PROTECTION protected=\"YES\" password=\"********\"/>"));
        QVERIFY(run.Out.contains("passphrase=\"********\""));
        QVERIFY(!run.Out.contains("forklift"));
        // The quotes are part of the search, so only the word standing as a whole quoted value
        // counts.
        QVERIFY(!run.Out.contains("\"norvel\""));
        QVERIFY(run.Out.contains("9 authentication failed"));
        QCOMPARE(run.Out.count(".000 on"), 1);
        QCOMPARE(run.Out.count(".300 off"), 1);

        // Device 10003 covers the other side: a blank parameter area and no password. After it, a
        // serial number that no device has must give status 1.
        const TRun blank = RunTool({QStringLiteral("show"), QStringLiteral("10003")});
        QVERIFY(blank.Out.contains("parameter area   blank"));
        QVERIFY(blank.Out.contains("password         none"));
        QCOMPARE(RunTool({QStringLiteral("show"), QStringLiteral("4711")}).Status, 1);
    }

    // The notifier and the spy exist before the tool runs, so no announcement can come too early
    // to be counted. The spy is never cleared, so its count is a running total: 1 after unplug, 2
    // after plug.
    void plugAndUnplugAnnounceADeviceChange() {
        Platform::TDeviceChangeNotifier notifier;
        QVERIFY(notifier.IsWatching());
        QSignalSpy changes(&notifier, &Platform::TDeviceChangeNotifier::DeviceChange);

        TRun run = RunTool({QStringLiteral("unplug"), QStringLiteral("10003")});
        QCOMPARE(run.Status, 0);
        QVERIFY(!home->Device(10003).Plugged);
        // The selection dialog must see it within about a second.
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 1000);

        run = RunTool({QStringLiteral("plug"), QStringLiteral("10003")});
        QCOMPARE(run.Status, 0);
        QVERIFY(home->Device(10003).Plugged);
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 1000);

        run = RunTool({QStringLiteral("unplug"), QStringLiteral("4711")});
        QCOMPARE(run.Status, 1);
        QVERIFY(run.Err.contains("no device with serial number 4711"));
        // qWait keeps the event loop running, so an announcement made by the refused command would
        // be delivered in this time and raise the count to 3.
        QTest::qWait(200);
        QCOMPARE(changes.count(), 2);
    }

    // Each row holds the words that follow "set" on the command line and a predicate that the
    // world must satisfy afterwards.
    void setChangesFaultsAndLinkSettings_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::function<bool(const Devsim::TWorld&)>>("check");
        // Turns a test of one device into a test of the world by looking up device 10001, which
        // the rows using it must therefore name. Rows about other devices or the world itself
        // write the whole predicate.
        const auto device = [](std::function<bool(const TDevice&)> test) {
            return std::function<bool(const Devsim::TWorld&)>(
                [test](const Devsim::TWorld& world) { return test(*world.FindDevice(10001)); });
        };
        QTest::newRow("blank area")
            << QStringList{"10001", "area=blank"} << device([](const TDevice& d) {
                   return d.Area == Devsim::TAreaState::Blank && !d.Config();
               });
        // Both keys stand in one command and the later one wins. The document must be readable
        // again after the area was damaged, so damaging it may not destroy the text.
        QTest::newRow("damaged, then back")
            << QStringList{"10001", "area=damaged", "area=document"}
            << device([](const TDevice& d) {
                   return d.Area == Devsim::TAreaState::Document && d.Config();
               });
        QTest::newRow("firmware") << QStringList{"10001", "firmware=1.8.766"}
                                  << device([](const TDevice& d) {
                                         return d.Firmware == std::array<int, 3>{1, 8, 766};
                                     });
        QTest::newRow("link and signal")
            << QStringList{"10001", "link=4", "rssi=-88"} << device([](const TDevice& d) {
                   return d.LinkOverride == 4 && d.RssiOverride == -88;
               });
        // Going back to auto leaves the override empty rather than setting it to some number.
        QTest::newRow("link back to auto")
            << QStringList{"10001", "link=4", "link=auto"}
            << device([](const TDevice& d) { return !d.LinkOverride; });
        // Two times are set in one command, and a time that was not named must stay unset.
        QTest::newRow("one time") << QStringList{"10001", "open_ms=250", "restart_ms=9000"}
                                  << device([](const TDevice& d) {
                                         return d.Timing[Devsim::TIME_OPEN] == 250 &&
                                                d.Timing[Devsim::TIME_RESTART] == 9000 &&
                                                !d.Timing[Devsim::TIME_READ];
                                     });
        // The one key latency_ms sets the flash time among others, but leaves the restart time
        // unset.
        QTest::newRow("all operation times")
            << QStringList{"10001", "latency_ms=40"} << device([](const TDevice& d) {
                   return d.Timing[Devsim::TIME_FLASH] == 40 && !d.Timing[Devsim::TIME_RESTART];
               });
        QTest::newRow("password") << QStringList{"10001", "password=Gießen"}
                                  << device([](const TDevice& d) {
                                         // The tool is given the sharp s in UTF-8, and the world
                                         // holds it as the single byte 0xdf. The literal is split
                                         // because the e after \xdf is itself a hexadecimal digit
                                         // and would be taken into the escape.
                                         return d.Password == "Gie\xdf"
                                                              "en";
                                     });
        // This row needs a device that has a network, because the predicate reads Network without
        // testing it. The word in_use is stored as 2.
        QTest::newRow("connection")
            << QStringList{"10006", "connect=yes", "usage=in_use"}
            << std::function<bool(const Devsim::TWorld&)>([](const Devsim::TWorld& world) {
                   const TDevice& d = *world.FindDevice(10006);
                   return d.ConnectRequest && d.Network->Usage == 2;
               });
        QTest::newRow("every device")
            << QStringList{"all", "restart_ms=1"}
            << std::function<bool(const Devsim::TWorld&)>([](const Devsim::TWorld& world) {
                   for (const TDevice& d : world.Devices)
                       if (d.Timing[Devsim::TIME_RESTART] != 1)
                           return false;
                   return true;
               });
        // The word world takes the place of a serial number. The scan time goes into the Timing of
        // the world, not into that of a device.
        QTest::newRow("the world")
            << QStringList{"world", "time_scale=0.5", "discovery_ms=10", "scan_ms=100"}
            << std::function<bool(const Devsim::TWorld&)>([](const Devsim::TWorld& world) {
                   return world.TimeScale == 0.5 && world.DiscoveryMs == 10 &&
                          world.Timing[Devsim::TIME_SCAN] == 100;
               });
    }
    // The world is read again after the tool has ended, so the predicate sees what was really
    // stored. When it fails, the tool's error output is shown.
    void setChangesFaultsAndLinkSettings() {
        QFETCH(QStringList, arguments);
        QFETCH(std::function<bool(const Devsim::TWorld&)>, check);
        const TRun run = RunTool(QStringList{QStringLiteral("set")} + arguments);
        QCOMPARE(run.Status, 0);
        QVERIFY2(check(home->World()), run.Err);
    }

    // Status 2 stands for a command that is wrong in itself, status 1 for a well-formed command
    // naming a device that does not exist. The message column holds only the part of the error
    // text that must appear.
    void setRefusesBadInput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("area") << QStringList{"10001", "area=torn"} << 2
                              << QByteArray("area takes blank, damaged or document");
        QTest::newRow("firmware") << QStringList{"10001", "firmware=1.8"} << 2
                                  << QByteArray("firmware takes a version");
        // The largest link value is 255, so 256 is the first one refused.
        QTest::newRow("link") << QStringList{"10001", "link=256"} << 2 << QByteArray("link takes");
        QTest::newRow("rssi") << QStringList{"10001", "rssi=5"} << 2 << QByteArray("rssi takes");
        QTest::newRow("time") << QStringList{"10001", "open_ms=-1"} << 2
                              << QByteArray("open_ms takes");
        // With 32 characters the password is one over the limit. It consists of a single repeated
        // letter so that the test can search the error output for a piece of it.
        QTest::newRow("password") << QStringList{"10001", "password=" + QString(32, 'q')} << 2
                                  << QByteArray("password takes at most 31 characters");
        QTest::newRow("unknown key") << QStringList{"10001", "colour=red"} << 2
                                     << QByteArray("colour is not a key of a device");
        QTest::newRow("world key") << QStringList{"world", "area=blank"} << 2
                                   << QByteArray("area is not a key of the world");
        QTest::newRow("no value") << QStringList{"10001", "area"} << 2
                                  << QByteArray("area is not KEY=VALUE");
        QTest::newRow("unknown device") << QStringList{"4711", "area=blank"} << 1
                                        << QByteArray("no device with serial number 4711");
        // Numbers that a narrowing read would wrap into the range.
        QTest::newRow("link wrapping to 10")
            << QStringList{"10001", "link=4294967306"} << 2 << QByteArray("link takes");
        // This number is 2^64 - 1, which becomes -1 when read as a signed number, and -1 is a
        // valid level. The link value in the row above is 2^32 + 10, whose lower 32 bits are 10, a
        // valid link state.
        QTest::newRow("rssi wrapping to -1")
            << QStringList{"10001", "rssi=18446744073709551615"} << 2 << QByteArray("rssi takes");
        // The first key is valid by itself, so a tool that applied keys one by one would leave the
        // area blank before it met the bad level.
        QTest::newRow("second key bad")
            << QStringList{"10001", "area=blank", "rssi=loud"} << 2 << QByteArray("rssi takes");
    }
    void setRefusesBadInput() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        // The worlds are compared as JSON text, so one comparison covers everything that the file
        // can hold.
        const QByteArray before = Devsim::WorldToJson(home->World()).c_str();
        const TRun run = RunTool(QStringList{QStringLiteral("set")} + arguments);
        QCOMPARE(run.Status, status);
        QVERIFY2(run.Err.contains(message), run.Err);
        QVERIFY(!run.Err.contains("qqqq")); // a refused password is not echoed
        // Nothing changes, not even the keys before the bad one.
        QCOMPARE(QByteArray(Devsim::WorldToJson(home->World()).c_str()), before);
    }

    // Values that the tool refuses in a command are refused in the world file
    // too, with the one line that names the file and the place.
    void worldFileRefusesBadValues_data() {
        // Each row replaces the text from by the text to in the world file and names the problem
        // that the tool must report.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("problem");
        QTest::newRow("link wrapping to 10")
            << QByteArray("\"link\": \"auto\"") << QByteArray("\"link\": 4294967306")
            << QByteArray("devices[0].state.link must be \"auto\" or a whole number from 0 to 255");
        // The problem text starts at .state, which leaves open which device is named.
        QTest::newRow("rssi wrapping to -1")
            << QByteArray("\"rssi\": \"auto\"") << QByteArray("\"rssi\": 18446744073709551615")
            << QByteArray(".state.rssi must be \"auto\" or a whole number from -120 to 0");
        QTest::newRow("network level wrapping to -1")
            << QByteArray("\"rssi\": -48,") << QByteArray("\"rssi\": 18446744073709551615,")
            << QByteArray("networks[0].rssi must be a whole number from -120 to 0");
        QTest::newRow("NUL in a description")
            << QByteArray("\"description\": \"Norvel Corvane Plus\",")
            << QByteArray("\"description\": \"Norvel\\u0000Corvane Plus\",")
            << QByteArray("devices[0].description holds a NUL character");
        QTest::newRow("NUL in a password")
            << QByteArray("\"password\": \"norvel\"")
            << QByteArray("\"password\": \"nor\\u0000vel\"")
            << QByteArray("devices[1].state.password holds a NUL character");
    }
    void worldFileRefusesBadValues() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, problem);
        QFile file(home->WorldPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bad = file.readAll();
        file.close();
        const QByteArray good = bad;
        // This replaces every occurrence, so several devices may become bad at once, while the
        // tool still has to report a single problem.
        bad.replace(from, to);
        // If the layout of the world file changes, the text to replace may no longer be found. The
        // row then fails here instead of running the tool on a good file.
        QVERIFY(bad != good);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bad);
        file.close();

        // One command that lists, one that shows and one that would write: all three must refuse
        // the file, with status 1 and nothing on standard output.
        for (const QStringList& command : {QStringList{"list"}, QStringList{"show", "10001"},
                                           QStringList{"set", "10001", "area=blank"}}) {
            const TRun run = RunTool(command);
            QCOMPARE(run.Status, 1);
            QVERIFY(run.Out.isEmpty());
            QVERIFY2(
                run.Err.startsWith("norvel-devsim: " + QFile::encodeName(home->WorldPath()) + ": "),
                run.Err);
            QVERIFY2(run.Err.contains(problem), run.Err);
            QCOMPARE(run.Err.count('\n'), 1);
            // The NUL from the bad value must not find its way into the message as a raw
            // character.
            QVERIFY(!run.Err.contains('\0'));
        }
        // The set command was among those run, so an unchanged file shows that it gave up before
        // writing anything.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bad);
    }

    void resetBringsBackTheDefaultWorld() {
        Platform::TDeviceChangeNotifier notifier;
        QSignalSpy changes(&notifier, &Platform::TDeviceChangeNotifier::DeviceChange);
        QCOMPARE(
            RunTool({QStringLiteral("set"), QStringLiteral("10001"), QStringLiteral("area=blank")})
                .Status,
            0);
        // Also a world that no longer reads.
        QFile file(home->WorldPath());
        // Text appended after the end of the JSON makes the whole file unreadable, though the
        // world in front of it is still complete.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write("garbage");
        file.close();
        const TRun broken = RunTool({QStringLiteral("list")});
        QCOMPARE(broken.Status, 1);
        QVERIFY(broken.Err.contains(QFile::encodeName(home->WorldPath())));

        const TRun run = RunTool({QStringLiteral("reset")});
        QCOMPARE(run.Status, 0);
        // This also shows that the blank area set at the start is gone, because the whole world
        // must equal the default one.
        QCOMPARE(Devsim::WorldToJson(home->World()), Devsim::WorldToJson(Devsim::DefaultWorld()));
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 1000);
    }

    // A call without a command is an error with status 2, while asking for help succeeds with 0.
    void usage() {
        const TRun none = RunTool({});
        QCOMPARE(none.Status, 2);
        QVERIFY(none.Err.contains("usage: norvel-devsim"));
        QCOMPARE(RunTool({QStringLiteral("help")}).Status, 0);
        QCOMPARE(RunTool({QStringLiteral("frobnicate")}).Status, 2);
        const TRun path = RunTool({QStringLiteral("path")});
        // The tool prints the path in the file system's encoding, followed by a line end that
        // trimmed removes.
        QCOMPARE(path.Out.trimmed(), QFile::encodeName(home->WorldPath()));
    }
};

QTEST_GUILESS_MAIN(TestDevsimTool)
#include "test_devsim_tool.moc"
