// norvel-devsim, the control tool of the simulated devices, and the device
// change announcement that its plug and unplug commands make.

#include "device/api/remote_device_info.h"
#include "device/device_libraries.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"
#include "platform/device_change.h"

#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <set>

namespace {

using Devsim::TDevice;

// Status keeps -1 until the tool has ended by itself, so a run that never started, timed out or
// crashed can't match the 0, 1 or 2 that the tests expect.
struct TRun {
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs the tool to its end and collects both output streams. The child inherits this process's
// environment, which is how it gets the runtime folder set in initTestCase. The wait doesn't run
// the test's own event loop, so signals caused by the command arrive later, when a test waits for
// them.
TRun RunTool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(NORVEL_BIN_DIR "/norvel-devsim"), arguments);
    TRun run;
    // False after 30 seconds and also when the program could not be started. The result then has
    // Status -1 and empty output, and the QProcess destructor kills a child that still runs.
    if (!process.waitForFinished(30000))
        return run;
    // After a crash exitCode() has no meaning, so a crash is reported as -1 as well.
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

} // namespace

// Qt Test calls the private slots by name: a function ending in _data fills the rows for the test
// it is named after, and init and cleanup surround every row. Each row therefore starts from a
// fresh home and can't see what another row changed.
class TestDevsimTool : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    // One folder for the whole run, unlike the home. It is deleted together with the test object.
    QTemporaryDir runtime;

private slots:
    void initTestCase() {
        // The announcements go to this test's own runtime folder.
        QVERIFY(runtime.isValid());
        // Must be set before the first notifier is built or the first tool is started, because
        // both sides have to use the same folder to meet.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    // A failed check here makes Qt Test skip the test function, so the tests use home without
    // testing it for null.
    void init() {
        home = std::make_unique<TDevsimHome>();
        QVERIFY(home->IsValid());
    }
    // Ends the old home before init builds the next one. With the assignment in init alone, the
    // new home would be constructed while the old one still existed.
    void cleanup() { home.reset(); }

    // Searches for the bare serial numbers, so the layout of the list may change without breaking
    // the test.
    void listShowsEveryDevice() {
        const TRun run = RunTool({QStringLiteral("list")});
        QCOMPARE(run.Status, 0);
        for (const TDevice& device : home->World().Devices)
            QVERIFY2(run.Out.contains(QByteArray::number(device.Serial)),
                     QByteArray::number(device.Serial));
        QVERIFY(run.Out.contains("Warehouse"));
        // Network secrets stay in the world file.
        QVERIFY(!run.Out.contains("forklift"));
        // This and the check before it look for two network secrets in plain text, which list must
        // leave out altogether, not just mask.
        QVERIFY(!run.Out.contains("norvel-lab-2024"));
    }

    void showMasksTheSecrets() {
        // Two flash entries 300 ms apart, the first switching on and the second off, and a link
        // code for show to translate into words.
        home->ChangeDevice(10002, [](TDevice& device) {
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
        // Searched with its quotes, since the bare word also occurs in names such as that of the
        // tool.
        QVERIFY(!run.Out.contains("\"norvel\""));
        QVERIFY(run.Out.contains("9 authentication failed"));
        // Only the milliseconds and the state are matched: 1700000000000 ends in .000 and
        // 1700000000300 in .300. The hours depend on the time zone of the machine, the
        // milliseconds don't. A count of exactly 1 also catches an entry printed twice.
        QCOMPARE(run.Out.count(".000 on"), 1);
        QCOMPARE(run.Out.count(".300 off"), 1);

        const TRun blank = RunTool({QStringLiteral("show"), QStringLiteral("10003")});
        QVERIFY(blank.Out.contains("parameter area   blank"));
        QVERIFY(blank.Out.contains("password         none"));
        // An unknown serial number gives 1: the command was well formed but could not be carried
        // out. Status 2 is for a command line that is itself wrong.
        QCOMPARE(RunTool({QStringLiteral("show"), QStringLiteral("4711")}).Status, 1);
    }

    // The signal count runs on through the whole test: 1 after unplug, 2 after plug, and still 2
    // after a command that fails.
    void plugAndUnplugAnnounceADeviceChange() {
        Platform::TDeviceChangeNotifier notifier;
        QVERIFY(notifier.IsWatching());
        // The spy has to exist before the first command, or the announcement could go by
        // uncounted.
        QSignalSpy changes(&notifier, &Platform::TDeviceChangeNotifier::DeviceChange);

        TRun run = RunTool({QStringLiteral("unplug"), QStringLiteral("10003")});
        QCOMPARE(run.Status, 0);
        // Reads the world that the separate tool process has written, so this also proves that the
        // change was stored and not just reported.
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
        // Gives a wrong announcement time to arrive. Without running the event loop the count
        // would still be 2 even if one had been sent.
        QTest::qWait(200);
        QCOMPARE(changes.count(), 2);
    }

    // Each row holds the arguments after "set" and a test of the world that results. Keys are
    // applied from left to right, which the rows that give the same key twice depend on.
    void setChangesFaultsAndLinkSettings_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::function<bool(const Devsim::TWorld&)>>("check");
        // Turns a test of one device into a test of the world by looking up 10001. The inner
        // lambda holds its own copy of the test, because the rows run after this function has
        // returned. The rows about other targets write their world test out in full.
        const auto device = [](std::function<bool(const TDevice&)> test) {
            return std::function<bool(const Devsim::TWorld&)>(
                [test](const Devsim::TWorld& world) { return test(*world.FindDevice(10001)); });
        };
        QTest::newRow("blank area")
            << QStringList{"10001", "area=blank"} << device([](const TDevice& d) {
                   return d.Area == Devsim::TAreaState::Blank && !d.Config();
               });
        // The later value wins, and Config() must give a document again, so damaging the area may
        // not destroy what was in it.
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
        QTest::newRow("link back to auto")
            << QStringList{"10001", "link=4", "link=auto"}
            << device([](const TDevice& d) { return !d.LinkOverride; });
        // TIME_READ must stay unset: setting one time leaves the others on their defaults.
        QTest::newRow("one time") << QStringList{"10001", "open_ms=250", "restart_ms=9000"}
                                  << device([](const TDevice& d) {
                                         return d.Timing[Devsim::TIME_OPEN] == 250 &&
                                                d.Timing[Devsim::TIME_RESTART] == 9000 &&
                                                !d.Timing[Devsim::TIME_READ];
                                     });
        // latency_ms is a shorthand for the times of operations such as flashing. The restart time
        // is not among them and stays unset.
        QTest::newRow("all operation times")
            << QStringList{"10001", "latency_ms=40"} << device([](const TDevice& d) {
                   return d.Timing[Devsim::TIME_FLASH] == 40 && !d.Timing[Devsim::TIME_RESTART];
               });
        QTest::newRow("password") << QStringList{"10001", "password=Gießen"}
                                  << device([](const TDevice& d) {
                                         // The argument is Unicode text, but the world keeps the
                                         // password with one byte per character, so ß becomes DF.
                                         // The literal is split because the e after it is also a
                                         // hex digit and would be read as part of the escape.
                                         return d.Password == "Gie\xdf"
                                                              "en";
                                     });
        QTest::newRow("connection")
            << QStringList{"10006", "connect=yes", "usage=in_use"}
            << std::function<bool(const Devsim::TWorld&)>([](const Devsim::TWorld& world) {
                   const TDevice& d = *world.FindDevice(10006);
                   // The word in_use is stored as the number 2. Network is read without a check,
                   // so 10006 has to be a device that has one.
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
        // scan_ms lands in the timing table of the world, not in that of a device. The exact
        // comparison with 0.5 works because a double holds 0.5 without rounding.
        QTest::newRow("the world")
            << QStringList{"world", "time_scale=0.5", "discovery_ms=10", "scan_ms=100"}
            << std::function<bool(const Devsim::TWorld&)>([](const Devsim::TWorld& world) {
                   return world.TimeScale == 0.5 && world.DiscoveryMs == 10 &&
                          world.Timing[Devsim::TIME_SCAN] == 100;
               });
    }
    void setChangesFaultsAndLinkSettings() {
        QFETCH(QStringList, arguments);
        QFETCH(std::function<bool(const Devsim::TWorld&)>, check);
        const TRun run = RunTool(QStringList{QStringLiteral("set")} + arguments);
        QCOMPARE(run.Status, 0);
        // Asks for the world afresh after the tool has ended. The tool's error text is shown if
        // the check fails.
        QVERIFY2(check(home->World()), run.Err);
    }

    // Status 2 stands for a bad key or value and 1 for a device that doesn't exist. Messages are
    // matched by a part that names the key, so the rest of the wording is free.
    void setRefusesBadInput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("area") << QStringList{"10001", "area=torn"} << 2
                              << QByteArray("area takes blank, damaged or document");
        QTest::newRow("firmware") << QStringList{"10001", "firmware=1.8"} << 2
                                  << QByteArray("firmware takes a version");
        // The first number above the range, which ends at 255.
        QTest::newRow("link") << QStringList{"10001", "link=256"} << 2 << QByteArray("link takes");
        QTest::newRow("rssi") << QStringList{"10001", "rssi=5"} << 2 << QByteArray("rssi takes");
        QTest::newRow("time") << QStringList{"10001", "open_ms=-1"} << 2
                              << QByteArray("open_ms takes");
        // 32 characters, one more than allowed. The letter q is repeated so that the test can
        // recognise the password in the error output.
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
        // 18446744073709551615 is 2^64 - 1, which is -1 when its bits are read as signed and would
        // fall within -120 to 0. In the row before, 4294967306 is 2^32 + 10, whose low 32 bits are
        // 10.
        QTest::newRow("rssi wrapping to -1")
            << QStringList{"10001", "rssi=18446744073709551615"} << 2 << QByteArray("rssi takes");
        // area=blank is valid by itself and comes first. The unchanged world afterwards shows that
        // all keys are checked before any is stored.
        QTest::newRow("second key bad")
            << QStringList{"10001", "area=blank", "rssi=loud"} << 2 << QByteArray("rssi takes");
    }
    void setRefusesBadInput() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        // The whole world as text serves as the reference, so a change to any device or setting
        // that the text holds is noticed.
        const QByteArray before = Devsim::WorldToJson(home->World()).c_str();
        const TRun run = RunTool(QStringList{QStringLiteral("set")} + arguments);
        QCOMPARE(run.Status, status);
        QVERIFY2(run.Err.contains(message), run.Err);
        QVERIFY(!run.Err.contains("qqqq")); // a refused password is not echoed
        // Nothing changes, not even the keys before the bad one.
        QCOMPARE(QByteArray(Devsim::WorldToJson(home->World()).c_str()), before);
    }

    void exportAndImportCarryTheWholeWorld() {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("world.json"));
        // Makes the world differ from the default one, otherwise reset and import would leave the
        // same world and the test would prove nothing.
        home->ChangeDevice(10002, [](TDevice& device) { device.Plugged = false; });
        QCOMPARE(RunTool({QStringLiteral("export"), file}).Status, 0);
        // It holds passwords and keys.
        QCOMPARE(QFileInfo(file).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        const std::string exported = Devsim::WorldToJson(home->World());
        // Without a file name the same text goes to standard output, byte for byte, with no extra
        // line.
        QCOMPARE(RunTool({QStringLiteral("export")}).Out.toStdString(), exported);

        QCOMPARE(RunTool({QStringLiteral("reset")}).Status, 0);
        // Shows that reset really dropped the change, so the equality below can come from the
        // import alone.
        QVERIFY(home->Device(10002).Plugged);
        QCOMPARE(RunTool({QStringLiteral("import"), file}).Status, 0);
        QCOMPARE(Devsim::WorldToJson(home->World()), exported);
    }

    // Values that the tool refuses in a command are refused in an imported
    // world file too, with the one line that names the file and the place.
    void importRefusesBadValues_data() {
        // Each row edits the exported text: "from" is replaced by "to", and "problem" is the place
        // and rule that the error must name. The patterns depend on the exact spacing and default
        // values of the JSON.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("problem");
        // The replacement hits every device whose link is "auto", and the error names the first
        // one, devices[0].
        QTest::newRow("link wrapping to 10")
            << QByteArray("\"link\": \"auto\"") << QByteArray("\"link\": 4294967306")
            << QByteArray("devices[0].state.link must be \"auto\" or a whole number from 0 to 255");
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
    void importRefusesBadValues() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, problem);
        const QByteArray good = QByteArray::fromStdString(Devsim::WorldToJson(home->World()));
        QByteArray bad = good;
        bad.replace(from, to);
        // Guards the row itself: if the pattern no longer occurs in the export, the file would be
        // valid and the test would fail further down with a misleading message.
        QVERIFY(bad != good);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("world.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bad);
        // Closing writes out the buffered bytes. The tool must not start before that, or it could
        // read an incomplete file.
        file.close();

        const TRun run = RunTool({QStringLiteral("import"), path});
        QCOMPARE(run.Status, 1);
        QVERIFY(run.Out.isEmpty());
        QVERIFY2(run.Err.startsWith("norvel-devsim: " + QFile::encodeName(path) + ": "), run.Err);
        QVERIFY2(run.Err.contains(problem), run.Err);
        // One line break means one line of error, and the NUL from the bad value must not reach
        // the output either.
        QCOMPARE(run.Err.count('\n'), 1);
        QVERIFY(!run.Err.contains('\0'));
        QVERIFY(!run.Err.contains("norvel\""));
        // The world is as it was.
        QCOMPARE(QByteArray::fromStdString(Devsim::WorldToJson(home->World())), good);
        // Not a file of the user's: a folder.
        QCOMPARE(RunTool({QStringLiteral("import"), folder.path()}).Status, 1);
    }

    // Adds 3 USB devices and then 2 on the LAN, and checks that what has to be unique stays so
    // across old and new devices. Serial numbers run on from the first call to the second.
    void fleetAddsWirelessDevices() {
        Platform::TDeviceChangeNotifier notifier;
        QSignalSpy changes(&notifier, &Platform::TDeviceChangeNotifier::DeviceChange);
        const Devsim::TWorld before = home->World();
        TRun run = RunTool({QStringLiteral("fleet"), QStringLiteral("3")});
        QCOMPARE(run.Status, 0);
        // The numbers follow from what the default world already holds: three devices from 10014
        // end at 10016, and three ports from 8 end at 10. A change to the default world shifts
        // them.
        QCOMPARE(run.Out, QByteArray("Added 3 devices, serial numbers 10014 to 10016, on USB ports "
                                     "8 to 10\n"));
        // One announcement for the whole command, not one for each device.
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 1000);
        run = RunTool({QStringLiteral("fleet"), QStringLiteral("2"), QStringLiteral("--lan"),
                       QStringLiteral("--product"), QStringLiteral("20-55510-00101-4")});
        QCOMPARE(run.Status, 0);
        QVERIFY2(
            run.Out.startsWith("Added 2 devices, serial numbers 10017 to 10018, on the LAN at "),
            run.Out);

        const Devsim::TWorld world = home->World();
        QCOMPARE(world.Devices.size(), before.Devices.size() + 5);
        // Sets drop duplicates, so a set as large as the number of values put in proves that all
        // of them differ.
        std::set<std::string> macs;
        std::set<std::uint32_t> addresses;
        std::size_t leases = 0;
        for (const TDevice& device : world.Devices) {
            macs.insert(Devsim::FormatMac(device.Mac));
            // Address 0 means no address. Such devices are left out, as several of them would look
            // like a clash.
            if (device.Dhcp.Address) {
                addresses.insert(device.Dhcp.Address);
                ++leases;
            }
        }
        QCOMPARE(macs.size(), world.Devices.size());
        for (std::uint32_t serial = 10014; serial <= 10018; ++serial) {
            const TDevice& device = *world.FindDevice(serial);
            // 10014 to 10016 come from the first call, 10017 and 10018 from the one with --lan.
            // The former have a USB port and no network, the latter the reverse.
            const bool lan = serial >= 10017;
            QCOMPARE(Devsim::FormatProductNumber(device.Product),
                     std::string(lan ? "20-55510-00101-4" : "20-55510-00104-5"));
            QVERIFY(!device.Ethernet);
            QCOMPARE(bool(device.Network), lan);
            QCOMPARE(bool(device.UsbPort), !lan);
            // A document the device takes, with its own names.
            QVERIFY(device.Config());
            QCOMPARE(device.EffectiveHostName(), "corvane-" + std::to_string(serial));
            QVERIFY(device.Password.empty());
            // An address of the PC's network that no other device has.
            QCOMPARE(device.Dhcp.Address & world.PcNetmask, world.PcAddress & world.PcNetmask);
            QVERIFY(device.Dhcp.Address != world.PcAddress);
        }
        QCOMPARE(addresses.size(), leases);
        QVERIFY(RunTool({QStringLiteral("list")}).Out.contains("10018"));
    }

    // Thousands of devices: the driver enumerates all of them, discovery
    // finds every one on the LAN (the PC's network grows to hold them).
    void fleetOfThousandsReachesTheLibraries() {
        // Here the libraries are loaded into the test process itself. The counts taken next are
        // the baseline, so the checks below hold whatever the default world contains.
        ReloadDeviceLibraries();
        const std::int32_t channels = DevsimChannelCount();
        const int found = DiscoveredCount();
        QCOMPARE(RunTool({QStringLiteral("fleet"), QStringLiteral("1000")}).Status, 0);
        const TRun lan =
            RunTool({QStringLiteral("fleet"), QStringLiteral("1500"), QStringLiteral("--lan")});
        QCOMPARE(lan.Status, 0);
        // 1500 devices can't fit in a /24 with its 254 host addresses, while a /20 has 4094.
        QVERIFY2(lan.Out.contains("The PC's network is now 192.168.0.0/20"), lan.Out);
        // The devices were added by another process, so the driver is refreshed before its
        // channels are counted again.
        RefreshBusDriver();
        // 1000 USB devices with two channels each give 2000. The 1500 LAN devices add no channels
        // and show up in the discovery count instead.
        QCOMPARE(DevsimChannelCount(), channels + 2000); // two channels each
        // 1000 serial numbers from 10014 end at 11013, so this looks up the last USB device of the
        // fleet.
        QVERIFY(DevsimChannel(11013, false, 1) >= 0);
        QCOMPARE(DiscoveredCount(), found + 1500);
        // Done before cleanup takes away the home that the libraries were working with.
        UnloadAllLibrariesForTesting();
    }

    // Unlike the rows for set, these hold the complete command line, including "fleet".
    void fleetRefusesBadInput_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("no count") << QStringList{"fleet", "many"} << 2
                                  << QByteArray("COUNT must be a whole number from 1 to 100000");
        QTest::newRow("zero") << QStringList{"fleet", "0"} << 2 << QByteArray("COUNT must be");
        QTest::newRow("product") << QStringList{"fleet", "2", "--product", "20-55510"} << 2
                                 << QByteArray("--product takes a product number of 13 digits");
        QTest::newRow("product missing")
            << QStringList{"fleet", "2", "--product"} << 2 << QByteArray("usage: norvel-devsim");
        // The product number is well formed, so this is status 1 and not 2: the tool understood
        // the command but refuses the family.
        QTest::newRow("Ethernet product")
            << QStringList{"fleet", "2", "--product", "20-55510-90211-3"} << 1
            << QByteArray("is of the Ethernet family; a fleet is of wireless devices");
        QTest::newRow("unknown option")
            << QStringList{"fleet", "2", "--wifi"} << 2 << QByteArray("usage: norvel-devsim");
    }
    void fleetRefusesBadInput() {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        const std::string before = Devsim::WorldToJson(home->World());
        const TRun run = RunTool(arguments);
        QCOMPARE(run.Status, status);
        QVERIFY2(run.Err.contains(message), run.Err);
        // A refused fleet leaves nothing behind, not even part of the devices.
        QCOMPARE(Devsim::WorldToJson(home->World()), before);
    }

    // Reset has to work from two states at once: a changed world and a file that can't be read any
    // more.
    void resetBringsBackTheDefaultWorld() {
        Platform::TDeviceChangeNotifier notifier;
        QSignalSpy changes(&notifier, &Platform::TDeviceChangeNotifier::DeviceChange);
        QCOMPARE(
            RunTool({QStringLiteral("set"), QStringLiteral("10001"), QStringLiteral("area=blank")})
                .Status,
            0);
        // Also a world that is no longer a database.
        QFile file(home->WorldPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 8192 bytes of the letter g lack the header that an SQLite file begins with, so opening
        // it as a database fails.
        file.write(QByteArray(8192, 'g'));
        file.close();
        // These are SQLite's companion files. Left in place, they could still supply pages of the
        // old world and hide the damage.
        for (const char* suffix : {"-wal", "-shm"})
            QFile::remove(home->WorldPath() + QLatin1String(suffix));
        // Proves that the damage took effect: an ordinary command fails and names the world file.
        // Otherwise the reset below would be tested on a healthy world.
        const TRun broken = RunTool({QStringLiteral("list")});
        QCOMPARE(broken.Status, 1);
        QVERIFY(broken.Err.contains(QFile::encodeName(home->WorldPath())));

        const TRun run = RunTool({QStringLiteral("reset")});
        QCOMPARE(run.Status, 0);
        QCOMPARE(Devsim::WorldToJson(home->World()), Devsim::WorldToJson(Devsim::DefaultWorld()));
        // The spy has been listening since before set, so the expected count of 1 has room for the
        // announcement of reset alone.
        QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 1000);
    }

    // Asking for help counts as success, while no command and an unknown command both give 2.
    void usage() {
        const TRun none = RunTool({});
        QCOMPARE(none.Status, 2);
        QVERIFY(none.Err.contains("usage: norvel-devsim"));
        QCOMPARE(RunTool({QStringLiteral("help")}).Status, 0);
        QCOMPARE(RunTool({QStringLiteral("frobnicate")}).Status, 2);
        const TRun path = RunTool({QStringLiteral("path")});
        // Trimmed because the tool ends its output with a line break. The path is compared as
        // bytes in the encoding of the file system.
        QCOMPARE(path.Out.trimmed(), QFile::encodeName(home->WorldPath()));
    }
};

// Creates a QCoreApplication, so the tests need no display but still have the event loop that the
// notifier and the timed waits use. The .moc file is included at the end because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDevsimTool)
#include "test_devsim_tool.moc"
