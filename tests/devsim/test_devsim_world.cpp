// The world of the simulated devices: where it lives, that its state
// survives and that a change of another process takes effect at the next
// call, that processes changing it at once lose nothing, that a writer killed
// at any moment leaves a whole world, and how a world file of an earlier
// version is taken over (and what a malformed one does).

#include "device/api/remote_device_info.h"
#include "device/device_libraries.h"
#include "devsim/config_builder.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using Devsim::TDevice;

// Collects what is written to standard error while it exists.
class TStderrCapture {
public:
    // The capture swaps file descriptor 2 itself, so it also catches text that the device
    // libraries write past this program's stderr object. Flushing first sends text buffered
    // earlier to the real standard error and not into the capture.
    TStderrCapture() {
        std::fflush(stderr);
        FSaved = ::dup(2);
        FFile = std::tmpfile();
        ::dup2(::fileno(FFile), 2);
    }
    ~TStderrCapture() { Restore(); }
    // Asking for the text ends the capture: Restore flushes the last output into the temporary
    // file and puts the real standard error back, and only then is the file read from its start.
    // Whatever is written later is not captured.
    QByteArray Text() {
        Restore();
        std::fseek(FFile, 0, SEEK_SET);
        QByteArray text;
        char buffer[4096];
        // fread returns 0 at the end of the file, which ends the loop; a short last block is
        // appended with its true length.
        while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, FFile))
            text.append(buffer, static_cast<qsizetype>(count));
        return text;
    }

private:
    // Runs from Text and again from the destructor. The second run finds FSaved at -1 and does
    // nothing, so the saved descriptor is put back and closed exactly once.
    void Restore() {
        if (FSaved < 0)
            return;
        // This flush must come while descriptor 2 still points at the temporary file, or text
        // still buffered would go to the real standard error and be missing from the capture.
        std::fflush(stderr);
        ::dup2(FSaved, 2);
        ::close(FSaved);
        FSaved = -1;
    }
    // Duplicate of the original descriptor 2; -1 means that there is nothing to restore.
    int FSaved = -1;
    std::FILE* FFile = nullptr;
};

// False when the file cannot be opened or when fewer bytes than given are accepted. Truncate drops
// the old content, so a shorter text leaves no tail of a longer one.
bool WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// A file that cannot be opened reads as empty, so a comparison with a non-empty expected text
// fails.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a writer process does (this test's binary started with --writer):
// "password" gives 10002 the password hunter22, "reset" writes the default
// world; "count SERIAL" and "settings" count rounds in a device's
// connect_since_ms and the world's discovery_ms; "device" and "whole" write
// documents of changing length to one device or with the whole world until
// they are killed.
int RunWriter(const std::string& kind, const std::string& folder, const std::string& argument) {
    // The writer opens its own store on the folder it was given, so the test sees its work only
    // through that folder. The value returned here becomes the exit code that Finished checks.
    Devsim::TWorldStore store(folder);
    if (kind == "password")
        return store.UpdateDevice(10002,
                                  [](const Devsim::TWorld&, TDevice& device) {
                                      // Must differ from "norvel", with which the test opens the
                                      // device first: the old password has to be refused
                                      // afterwards.
                                      device.Password = "hunter22";
                                      return true;
                                  })
                   ? 0
                   : 1;
    if (kind == "reset")
        return store.Replace(Devsim::DefaultWorld()) ? 0 : 1;
    // Must equal Rounds in processesChangingAtOnceLoseNothing, which expects each counter to end
    // at exactly this number.
    constexpr int Rounds = 150;
    if (kind == "count") {
        // Parsed only in this branch, because the other kinds are started with an empty argument,
        // on which std::stoul would throw.
        const auto serial = static_cast<std::uint32_t>(std::stoul(argument));
        for (int i = 0; i < Rounds; ++i)
            if (!store.UpdateDevice(serial, [](const Devsim::TWorld&, TDevice& device) {
                    // The increment works on the device handed to the callback and not on a copy
                    // read earlier. If two updates started from the same value, one step would
                    // vanish and the total would stay below 150.
                    ++device.ConnectSinceMs;
                    return true;
                }))
                return 1;
        return 0;
    }
    if (kind == "settings") {
        for (int i = 0; i < Rounds; ++i)
            if (!store.UpdateSettings([](const Devsim::TWorld&, Devsim::TWorldSettings& world) {
                    // This counter belongs to the world and not to a device, so this writer
                    // competes with the device writers for a different part of the same world.
                    ++world.DiscoveryMs;
                    return true;
                }))
                return 1;
        return 0;
    }
    // Kinds not handled above end up here. The loop has no exit, so such a writer must be killed;
    // waiting for it with Finished would run into the timeout.
    for (int i = 0;; ++i) {
        TConfigBuilder config;
        // The name grows from 0 to 30 characters and then starts again: round 30 gives 30, round
        // 31 gives 0. Successive documents therefore differ in length, and a half-written one
        // could not pass for its predecessor.
        config.DeviceName = QString(i % 31, QLatin1Char('n'));
        const std::string document = config.Document().toStdString();
        if (kind == "whole") {
            // Works on a copy of the world and hands it back in one piece. Reading and replacing
            // are two separate calls, which suits a test that runs one writer at a time.
            Devsim::TWorld world = store.Current();
            world.FindDevice(10001)->StoreDocument(document);
            world.FindDevice(10002)->StoreDocument(document);
            store.Replace(world);
        } else {
            // The result is not looked at, since this process is meant to die in the middle of
            // such a call. Unlike the counting writers, it asks for Synced explicitly.
            store.UpdateDevice(
                10001,
                [&](const Devsim::TWorld&, TDevice& device) {
                    device.StoreDocument(document);
                    return true;
                },
                Devsim::TWorldStore::TDurability::Synced);
        }
    }
}

// A writer process on the test's folder.
std::unique_ptr<QProcess> StartWriter(const TDevsimHome& home, const QString& kind,
                                      const QString& argument = {}) {
    auto process = std::make_unique<QProcess>();
    // The writer's output appears among the test's own, so a complaint from the child process can
    // be read in the test log.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Starts this same binary. With the program name these are five arguments, the number main
    // asks for, so the last one is passed even when it is empty.
    process->start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--writer"), kind, home.Path(), argument});
    // Null tells the caller that the process did not start; the tests check for it before using
    // the writer.
    return process->waitForStarted() ? std::move(process) : nullptr;
}

// Waits up to 30 seconds. A crash or a non-zero code counts as failure, so an update that a writer
// reported as failed also fails the test.
bool Finished(QProcess& process) {
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Passes no argument, so it fits kinds that need none and end by themselves, such as "password"
// and "reset".
bool RunToEnd(const TDevsimHome& home, const QString& kind) {
    const std::unique_ptr<QProcess> process = StartWriter(home, kind);
    return process && Finished(*process);
}

// The world file of an earlier version: the test's world as one JSON text.
QByteArray LegacyText() {
    // The text has exactly the spacing that WorldToJson produces. The malformed cases search it
    // for literal pieces such as "serial": 10003, and depend on that form.
    Devsim::TWorld world = Devsim::DefaultWorld();
    world.Timing.fill(0);
    return QByteArray::fromStdString(Devsim::WorldToJson(world));
}

} // namespace

// Qt Test calls init and cleanup around each test function and each of its data rows, so every
// case gets a home of its own. Tests that need another folder change the environment first and
// then call ReloadDeviceLibraries, so that the libraries start again with the new setting.
class TestDevsimWorld : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;

private slots:
    void init() { QVERIFY((home = StartDevsimCase())); }
    void cleanup() { FinishDevsimCase(home); }

    void newFolderStartsWithTheDefaultWorld() {
        QTemporaryDir parent;
        // Neither a, b nor devsim exists yet, so the whole chain of folders has to be created.
        const QString folder = parent.filePath(QStringLiteral("a/b/devsim"));
        qputenv("NORVEL_DEVSIM_HOME", QFile::encodeName(folder));
        ReloadDeviceLibraries();
        QCOMPARE(DevsimChannelCount(), 10);
        // The default world, and the enumeration the driver has added.
        Devsim::TWorld created = Devsim::TWorldStore(folder.toStdString()).Current();
        // The enumeration must be present before it is removed: this shows that the driver wrote
        // to this world, and the reset leaves only what can be compared with the default.
        QVERIFY(created.DriverChannels);
        created.DriverChannels.reset();
        QCOMPARE(Devsim::WorldToJson(created), Devsim::WorldToJson(Devsim::DefaultWorld()));
        // Passwords live in it: private to the user, the database's log too.
        QCOMPARE(QFileInfo(folder).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        const QStringList files = QDir(folder).entryList(QDir::Files);
        // Also keeps the loop below from passing on an empty list.
        QVERIFY2(files.contains(QStringLiteral("world.db")), qPrintable(files.join(' ')));
        for (const QString& file : files)
            QCOMPARE(QFileInfo(folder + '/' + file).permissions() &
                         (QFile::ReadGroup | QFile::ReadOther),
                     QFile::Permissions());
    }

    void folderOfTheUser_data() {
        QTest::addColumn<QByteArray>("xdgStateHome");
        QTest::addColumn<QString>("below");
        QTest::newRow("state folder")
            << QByteArray("state") << QStringLiteral("state/norvel-devsim");
        // The empty value stands for an unset XDG_STATE_HOME; the expected folder then lies below
        // HOME.
        QTest::newRow("default") << QByteArray() << QStringLiteral(".local/state/norvel-devsim");
    }
    void folderOfTheUser() {
        QFETCH(QByteArray, xdgStateHome);
        QFETCH(QString, below);
        QTemporaryDir user;
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedState = qgetenv("XDG_STATE_HOME");
        // The variable set for the case has to go, since the test is about the folder chosen
        // without it.
        qunsetenv("NORVEL_DEVSIM_HOME");
        // HOME points into a temporary folder, so the default row does not touch the state of the
        // user who runs the tests.
        qputenv("HOME", QFile::encodeName(user.path()));
        if (xdgStateHome.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME",
                    QFile::encodeName(user.filePath(QString::fromLatin1(xdgStateHome))));
        ReloadDeviceLibraries();
        // The result is only kept here and checked after the environment is restored. A failing
        // QVERIFY returns at once and would leave the changed variables to the tests that follow.
        const bool created = DevsimChannelCount() == 10 &&
                             QFile::exists(user.filePath(below + QStringLiteral("/world.db")));
        qputenv("HOME", savedHome);
        qputenv("XDG_STATE_HOME", savedState);
        qputenv("NORVEL_DEVSIM_HOME", QFile::encodeName(home->Path()));
        QVERIFY(created);
    }

    void stateSurvivesTheProgram() {
        std::int32_t handle = -1;
        TConfigBuilder config;
        // The protection serves as a probe: after the reload an empty password must be refused and
        // "kept" accepted, which holds only if the document was stored.
        config.Protected = true;
        config.ProtectionPassword = QStringLiteral("kept");
        QCOMPARE(RemoteLib.nvrConfigOpen(DevsimChannel(10001), NVR_MODE_WRITE, "", &handle),
                 NvrStatus(NVR_OK));
        QCOMPARE(RemoteLib.nvrConfigSet(handle, config.Document().constData()), NvrStatus(NVR_OK));
        QCOMPARE(RemoteLib.nvrConfigClose(handle), NvrStatus(NVR_OK));
        const BusStatus leds = BusLib.busOpenChannel(DevsimChannel(10001), 0);
        // A second trace, left through the other library: the flash must still be recorded after
        // the reload.
        QCOMPARE(BusLib.nvFlashLeds(leds, BUS_LED_ALL_ON, 300), BusStatus(BUS_OK));

        ReloadDeviceLibraries(); // as a new run of the program
        QCOMPARE(RemoteLib.nvrConfigOpen(DevsimChannel(10001), NVR_MODE_READ, "", &handle),
                 NvrStatus(NVR_ERR_PASSWORD));
        QCOMPARE(RemoteLib.nvrConfigOpen(DevsimChannel(10001), NVR_MODE_READ, "kept", &handle),
                 NvrStatus(NVR_OK));
        std::vector<char> buffer(NVR_CONFIG_BUFFER_SIZE);
        QCOMPARE(RemoteLib.nvrConfigGet(handle, buffer.data(), NVR_CONFIG_BUFFER_SIZE),
                 NvrStatus(NVR_OK));
        QCOMPARE(QByteArray(buffer.data()), config.Document());
        QCOMPARE(home->Device(10001).Flashes.size(), size_t(1));
    }

    void changesOfAnotherProcessTakeEffectAtTheNextCall() {
        const std::int32_t channel = DevsimChannel(10002);
        std::int32_t handle = -1;
        QCOMPARE(RemoteLib.nvrConfigOpen(channel, NVR_MODE_READ, "norvel", &handle),
                 NvrStatus(NVR_OK));
        QVERIFY(RunToEnd(*home, QStringLiteral("password")));
        // There is no reload or refresh between the writer's end and this call; the open itself
        // has to notice the new password.
        QCOMPARE(RemoteLib.nvrConfigOpen(channel, NVR_MODE_READ, "norvel", &handle),
                 NvrStatus(NVR_ERR_PASSWORD));
        QCOMPARE(RemoteLib.nvrConfigOpen(channel, NVR_MODE_READ, "hunter22", &handle),
                 NvrStatus(NVR_OK));
        // A world replaced as a whole (the tool's reset) too.
        QVERIFY(RunToEnd(*home, QStringLiteral("reset")));
        QCOMPARE(RemoteLib.nvrConfigOpen(channel, NVR_MODE_READ, "norvel", &handle),
                 NvrStatus(NVR_OK));
    }

    // Two processes change different devices and a third the world's own
    // part, each as fast as it can, while this one reads: no change is lost,
    // and every read sees a whole world.
    void processesChangingAtOnceLoseNothing() {
        constexpr int Rounds = 150; // as the writers count
        const std::unique_ptr<QProcess> writers[] = {
            StartWriter(*home, QStringLiteral("count"), QStringLiteral("10001")),
            StartWriter(*home, QStringLiteral("count"), QStringLiteral("10002")),
            StartWriter(*home, QStringLiteral("settings"))};
        for (const auto& writer : writers)
            QVERIFY(writer);
        const std::string folder = home->Path().toStdString();
        Devsim::TWorldStore reader(folder);
        // Highest count read so far. The counter only grows, so a smaller value would mean that a
        // read returned an older world than the one before.
        std::int64_t seen = 0;
        for (int i = 0; i < 300; ++i) {
            const Devsim::TWorld& world = reader.Current();
            QVERIFY(reader.Valid());
            // The world holds 13 devices, while the channel count below is 10; the two numbers
            // measure different things.
            QCOMPARE(world.Devices.size(), size_t(13));
            const std::int64_t now = world.FindDevice(10001)->ConnectSinceMs;
            QVERIFY(now >= seen);
            seen = now;
            QVERIFY(DevsimChannelCount() == 10);
        }
        for (const auto& writer : writers)
            QVERIFY(Finished(*writer));
        // Read anew once all writers have ended, because the last read in the loop may have come
        // before their final updates.
        const Devsim::TWorld& world = reader.Current();
        QCOMPARE(world.FindDevice(10001)->ConnectSinceMs, std::int64_t(Rounds));
        QCOMPARE(world.FindDevice(10002)->ConnectSinceMs, std::int64_t(Rounds));
        QCOMPARE(world.DiscoveryMs, Rounds);
        // The libraries' view too.
        QCOMPARE(home->Device(10001).ConnectSinceMs, std::int64_t(Rounds));
    }

    void killedWriterLeavesAWholeWorld_data() {
        QTest::addColumn<bool>("whole");
        QTest::newRow("one device") << false;
        QTest::newRow("the whole world") << true;
    }
    void killedWriterLeavesAWholeWorld() {
        QFETCH(bool, whole);
        const std::string folder = home->Path().toStdString();
        // Each round kills its writer between 2 and just under 30 milliseconds after the start, so
        // the kills fall at different points, and the next round goes on with what the last one
        // left.
        for (int round = 0; round < 15; ++round) {
            const std::unique_ptr<QProcess> writer =
                StartWriter(*home, whole ? QStringLiteral("whole") : QStringLiteral("device"));
            QVERIFY(writer);
            ::usleep(static_cast<useconds_t>(QRandomGenerator::global()->bounded(2000, 30000)));
            // On Unix this is SIGKILL, which the writer cannot catch, so it has no chance to
            // finish or clean up.
            writer->kill();
            QVERIFY(writer->waitForFinished(10000));
            // Whatever moment the writer died at, the world reads whole.
            Devsim::TWorldStore store(folder);
            const Devsim::TWorld& world = store.Current();
            QVERIFY2(store.Valid(), store.Problem().c_str());
            QCOMPARE(world.Devices.size(), size_t(13));
            // Both kinds of writer store documents in 10001, so its configuration is the one a
            // broken write would hit.
            QVERIFY(world.FindDevice(10001)->Config() != nullptr);
            // And the libraries go on with it.
            RefreshBusDriver();
            QCOMPARE(DevsimChannelCount(), 10);
        }
    }

    // A folder of an earlier version: its world.json is the world from then
    // on, and is kept under another name.
    void worldFileOfAnEarlierVersionIsTakenOver() {
        QTemporaryDir folder;
        Devsim::TWorld earlier = Devsim::WorldFromJson(LegacyText().toStdString());
        // Two changes that show in different ways: the password when the device is opened, the
        // unplugged device as 9 channels where there would be 10.
        earlier.FindDevice(10002)->Password = "from-before";
        earlier.FindDevice(10003)->Plugged = false;
        QVERIFY(WriteFile(folder.filePath(QStringLiteral("world.json")),
                          QByteArray::fromStdString(Devsim::WorldToJson(earlier))));
        qputenv("NORVEL_DEVSIM_HOME", QFile::encodeName(folder.path()));
        ReloadDeviceLibraries();
        QCOMPARE(DevsimChannelCount(), 9);
        std::int32_t handle = -1;
        QCOMPARE(
            RemoteLib.nvrConfigOpen(DevsimChannel(10002), NVR_MODE_READ, "from-before", &handle),
            NvrStatus(NVR_OK));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("world.json"))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("world.json.old"))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("world.db"))));
        qputenv("NORVEL_DEVSIM_HOME", QFile::encodeName(home->Path()));
    }

    void malformedWorldFileOfAnEarlierVersion_data() {
        // The pieces are replaced in the text of a good world. Indexes in the messages count from
        // 0, so 10002 is devices[1] and 10003 is devices[2].
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("problem");
        // The password of device 10002 stands near each fault: it must not
        // appear in the message.
        QTest::newRow("syntax") << QByteArray("\"password\": \"norvel\",")
                                << QByteArray("\"password\": \"norvel\" \"x\",")
                                << QByteArray("syntax error at line");
        QTest::newRow("unknown key")
            << QByteArray("\"password\": \"norvel\",")
            << QByteArray("\"password\": \"norvel\", \"pasword\": \"norvel\",")
            << QByteArray("devices[1].state has an unknown key \"pasword\"");
        QTest::newRow("wrong type")
            << QByteArray("\"serial\": 10003,") << QByteArray("\"serial\": \"10003\",")
            << QByteArray("devices[2].serial must be a whole number");
        QTest::newRow("same serial twice")
            << QByteArray("\"serial\": 10003,") << QByteArray("\"serial\": 10002,")
            << QByteArray("devices[2].serial is used by an earlier device");
        QTest::newRow("product number")
            << QByteArray("\"product\": \"20-55510-90211-3\"")
            << QByteArray("\"product\": \"20-55510-9021\"")
            << QByteArray("devices[2].product must be a product number");
        // Six times "norvel" makes 36 characters, above the limit of 31.
        QTest::newRow("password too long")
            << QByteArray("\"password\": \"norvel\",")
            << QByteArray("\"password\": \"norvelnorvelnorvelnorvelnorvelnorvel\",")
            << QByteArray("devices[1].state.password must have at most 31 characters");
    }
    void malformedWorldFileOfAnEarlierVersion() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, problem);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("world.json"));
        const QByteArray good = LegacyText();
        QByteArray bad = good;
        bad.replace(from, to);
        // Guards the table: if the text to replace no longer occurred, the row would test a good
        // file.
        QVERIFY(bad != good);
        QVERIFY(WriteFile(path, bad));
        qputenv("NORVEL_DEVSIM_HOME", QFile::encodeName(folder.path()));

        // Begins before the reload, so that messages given while loading are caught too, and ends
        // with Text before the first check.
        TStderrCapture capture;
        ReloadDeviceLibraries();
        const std::int32_t channels = DevsimChannelCount();
        std::int32_t handle = -1;
        const NvrStatus open = RemoteLib.nvrConfigOpen(0, NVR_MODE_READ, "", &handle);
        const int discovered = DiscoveredCount();
        const QByteArray message = capture.Text();

        // A world without devices, told once by each library.
        QCOMPARE(channels, 0);
        QCOMPARE(open, NvrStatus(NVR_ERR_NOT_FOUND));
        QCOMPARE(discovered, 0);
        QVERIFY2(message.contains(QFile::encodeName(path) + ": "), message);
        QVERIFY2(message.contains(problem), message);
        // Three calls met the broken world, yet the problem is told twice, once for each library
        // and not once for each call.
        QCOMPARE(message.count(problem), 2);
        // The closing quote limits the search to the end of a quoted value, as the password stands
        // in the file. The plain word could also occur in a path.
        QVERIFY2(!message.contains("norvel\""), message);
        // Nothing is written over the user's file.
        QCOMPARE(ReadFile(path), bad);

        // Mended: the devices are back at the next call.
        QVERIFY(WriteFile(path, good));
        // The libraries are not reloaded here, so they must recover from the bad file while they
        // keep running.
        RefreshBusDriver();
        QCOMPARE(DevsimChannelCount(), 10);
        qputenv("NORVEL_DEVSIM_HOME", QFile::encodeName(home->Path()));
    }
};

// The binary has two roles. The writer role is tested first, because Qt Test would otherwise try
// to read --writer as one of its own options.
int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--writer") == 0) {
        QCoreApplication application(argc, argv);
        return RunWriter(argv[2], argv[3], argv[4]);
    }
    QCoreApplication application(argc, argv);
    TestDevsimWorld test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_devsim_world.moc"
