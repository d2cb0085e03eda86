// The world file of the simulated devices: where it lives, that its state
// survives and is read again when it changes, that a writer killed at any
// moment leaves a whole world, and what a malformed file does.

#include "device/api/remote_device_info.h"
#include "device/device_libraries.h"
#include "devsim/config_builder.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Devsim::TDevice;

// Collects what is written to standard error while it exists.
class TStderrCapture {
public:
    // Text already buffered is flushed first, so that it goes to the real standard error and not
    // into the capture. The redirection works on descriptor 2 itself, so it catches output from
    // any code in the process, however it is written.
    TStderrCapture() {
        std::fflush(stderr);
        FSaved = ::dup(2);
        FFile = std::tmpfile();
        ::dup2(::fileno(FFile), 2);
    }
    // Ends the redirection also when Text was never called.
    ~TStderrCapture() { Restore(); }
    // Ends the capture and returns what it collected. Restoring comes first, so that buffered
    // output is in the file before it is read and later messages go to the real standard error
    // again.
    QByteArray Text() {
        Restore();
        // The duplicated descriptor shares its position with FFile, so after the writes the
        // position is at the end of the text.
        std::fseek(FFile, 0, SEEK_SET);
        QByteArray text;
        char buffer[4096];
        while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, FFile))
            text.append(buffer, static_cast<qsizetype>(count));
        return text;
    }

private:
    void Restore() {
        // A second call does nothing, which lets both Text and the destructor call this.
        if (FSaved < 0)
            return;
        // The flush must come before dup2. Otherwise text still in the buffer would go to the real
        // standard error and be absent from the capture.
        std::fflush(stderr);
        ::dup2(FSaved, 2);
        ::close(FSaved);
        FSaved = -1;
    }
    // The descriptor of the real standard error while the redirection is active, otherwise -1.
    int FSaved = -1;
    std::FILE* FFile = nullptr;
};

// Runs one whole discovery and counts its records. Statuses are not reported: a discovery that
// fails gives 0, just like one that finds nothing.
int DiscoveredCount() {
    std::int32_t handle = -1;
    RemoteLib.nvrDiscoveryOpen(&handle);
    RemoteLib.nvrDiscoverySetAddresses(handle, nullptr, 0);
    RemoteLib.nvrDiscoveryStart(handle, 1, 1);
    RemoteDeviceInfo record;
    int count = 0;
    while (RemoteLib.nvrDiscoveryGetResults(handle, record.Bytes.data()) == NVR_OK)
        ++count;
    RemoteLib.nvrDiscoveryClose(handle);
    return count;
}

// Truncates and rewrites the existing file instead of putting a new one in its place. The QFile is
// closed on return, so the text is in the file before the caller goes on.
bool WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// A file that can't be opened reads as empty, which then fails the caller's comparison or parsing.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The device libraries run inside this process and work on the world file of home. The cases
// change that file, or the environment that decides where it is, and then watch what the next
// library calls return. ReloadDeviceLibraries stands for a new start of the program.
class TestDevsimWorld : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;

private slots:
    void init() { QVERIFY((home = StartDevsimCase())); }
    void cleanup() { FinishDevsimCase(home); }

    void newFolderStartsWithTheDefaultWorld() {
        QTemporaryDir parent;
        // None of these folders below parent exists yet, so the library has to create the whole
        // path.
        const QString folder = parent.filePath(QStringLiteral("a/b/devsim"));
        qputenv("NORVEL_DEVSIM_HOME", QFile::encodeName(folder));
        // The reload comes after the variable is set, so that the libraries take up the new
        // folder.
        ReloadDeviceLibraries();
        QCOMPARE(DevsimChannelCount(), 10);
        const QString world = folder + QStringLiteral("/world.json");
        // The default world, and the enumeration the driver has added.
        Devsim::TWorld created = Devsim::WorldFromJson(ReadFile(world).toStdString());
        QVERIFY(created.DriverChannels);
        // The default world has no driver channels, so they are taken out to make the rest
        // comparable.
        created.DriverChannels.reset();
        QCOMPARE(Devsim::WorldToJson(created), Devsim::WorldToJson(Devsim::DefaultWorld()));
        // Passwords live in it: private to the user.
        QCOMPARE(QFileInfo(folder).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        QCOMPARE(QFileInfo(world).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::Permissions());
    }

    // The state folder is given relative to the temporary home folder, whose path is known only
    // when the test runs. An empty value means that XDG_STATE_HOME is not set at all.
    void folderOfTheUser_data() {
        QTest::addColumn<QByteArray>("xdgStateHome");
        QTest::addColumn<QString>("below");
        QTest::newRow("state folder")
            << QByteArray("state") << QStringLiteral("state/norvel-devsim");
        QTest::newRow("default") << QByteArray() << QStringLiteral(".local/state/norvel-devsim");
    }
    void folderOfTheUser() {
        QFETCH(QByteArray, xdgStateHome);
        QFETCH(QString, below);
        QTemporaryDir user;
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedState = qgetenv("XDG_STATE_HOME");
        // With this variable gone, the folder has to be found from HOME and XDG_STATE_HOME.
        qunsetenv("NORVEL_DEVSIM_HOME");
        qputenv("HOME", QFile::encodeName(user.path()));
        if (xdgStateHome.isEmpty())
            qunsetenv("XDG_STATE_HOME");
        else
            qputenv("XDG_STATE_HOME",
                    QFile::encodeName(user.filePath(QString::fromLatin1(xdgStateHome))));
        ReloadDeviceLibraries();
        // The result is only kept here and verified at the end. A failing QVERIFY at this point
        // would return before the environment is put back, and the later cases would run with the
        // wrong folders.
        const bool created = DevsimChannelCount() == 10 &&
                             QFile::exists(user.filePath(below + QStringLiteral("/world.json")));
        qputenv("HOME", savedHome);
        qputenv("XDG_STATE_HOME", savedState);
        qputenv("NORVEL_DEVSIM_HOME", QFile::encodeName(home->Path()));
        QVERIFY(created);
    }

    void stateSurvivesTheProgram() {
        std::int32_t handle = -1;
        TConfigBuilder config;
        // A protected document makes the case cover two things at once: the text itself and the
        // password needed to open it again.
        config.Protected = true;
        config.ProtectionPassword = QStringLiteral("kept");
        QCOMPARE(RemoteLib.nvrConfigOpen(DevsimChannel(10001), NVR_MODE_WRITE, "", &handle),
                 NvrStatus(NVR_OK));
        QCOMPARE(RemoteLib.nvrConfigSet(handle, config.Document().constData()), NvrStatus(NVR_OK));
        QCOMPARE(RemoteLib.nvrConfigClose(handle), NvrStatus(NVR_OK));
        const BusStatus leds = BusLib.busOpenChannel(DevsimChannel(10001), 0);
        QCOMPARE(BusLib.nvFlashLeds(leds, BUS_LED_ALL_ON, 300), BusStatus(BUS_OK));

        ReloadDeviceLibraries(); // as a new run of the program
        // The empty password opened the device before the document was stored, so its refusal now
        // shows that the protection was read back from disk.
        QCOMPARE(RemoteLib.nvrConfigOpen(DevsimChannel(10001), NVR_MODE_READ, "", &handle),
                 NvrStatus(NVR_ERR_PASSWORD));
        QCOMPARE(RemoteLib.nvrConfigOpen(DevsimChannel(10001), NVR_MODE_READ, "kept", &handle),
                 NvrStatus(NVR_OK));
        std::vector<char> buffer(NVR_CONFIG_BUFFER_SIZE);
        QCOMPARE(RemoteLib.nvrConfigGet(handle, buffer.data(), NVR_CONFIG_BUFFER_SIZE),
                 NvrStatus(NVR_OK));
        QCOMPARE(QByteArray(buffer.data()), config.Document());
        // Exactly one flash: the reload has neither lost nor repeated it.
        QCOMPARE(home->Device(10001).Flashes.size(), size_t(1));
    }

    // The libraries are not reloaded here. The first open makes them read the old world, so the
    // refusal of the old password later proves that they noticed the changed file by themselves.
    void changesOnDiskTakeEffectAtTheNextCall() {
        const std::int32_t channel = DevsimChannel(10002);
        std::int32_t handle = -1;
        QCOMPARE(RemoteLib.nvrConfigOpen(channel, NVR_MODE_READ, "norvel", &handle),
                 NvrStatus(NVR_OK));
        // Edited in place, as a text editor saves: same file, new text.
        const QByteArray text = ReadFile(home->WorldPath());
        QByteArray edited = text;
        edited.replace("\"password\": \"norvel\"", "\"password\": \"hunter22\"");
        QVERIFY(edited != text);
        QVERIFY(WriteFile(home->WorldPath(), edited));
        QCOMPARE(RemoteLib.nvrConfigOpen(channel, NVR_MODE_READ, "norvel", &handle),
                 NvrStatus(NVR_ERR_PASSWORD));
        QCOMPARE(RemoteLib.nvrConfigOpen(channel, NVR_MODE_READ, "hunter22", &handle),
                 NvrStatus(NVR_OK));
    }

    // Each row damages the default world by one text replacement and names the message expected
    // for it. A message gives the place of the fault by its path in the file, with devices counted
    // from 0.
    void malformedWorld_data() {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QByteArray>("problem");
        // The password of device 10002 stands near each fault: it must not
        // appear in the message.
        QTest::newRow("syntax") << QByteArray("\"password\": \"norvel\",")
                                << QByteArray("\"password\": \"norvel\" \"x\",")
                                << QByteArray("syntax error at line");
        // The unknown key carries the password as its value, so the message may name the key but
        // not what it holds.
        QTest::newRow("unknown key")
            << QByteArray("\"password\": \"norvel\",")
            << QByteArray("\"password\": \"norvel\", \"pasword\": \"norvel\",")
            << QByteArray("devices[1].state has an unknown key \"pasword\"");
        QTest::newRow("wrong type")
            << QByteArray("\"serial\": 10003,") << QByteArray("\"serial\": \"10003\",")
            << QByteArray("devices[2].serial must be a whole number");
        // The repeated number is reported at the later of the two devices, the one with index 2.
        QTest::newRow("same serial twice")
            << QByteArray("\"serial\": 10003,") << QByteArray("\"serial\": 10002,")
            << QByteArray("devices[2].serial is used by an earlier device");
        QTest::newRow("product number")
            << QByteArray("\"product\": \"20-55510-90211-3\"")
            << QByteArray("\"product\": \"20-55510-9021\"")
            << QByteArray("devices[2].product must be a product number");
        // Six times norvel makes 36 characters, five more than allowed.
        QTest::newRow("password too long")
            << QByteArray("\"password\": \"norvel\",")
            << QByteArray("\"password\": \"norvelnorvelnorvelnorvelnorvelnorvel\",")
            << QByteArray("devices[1].state.password must have at most 31 characters");
    }
    void malformedWorld() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QByteArray, problem);
        const QByteArray good = ReadFile(home->WorldPath());
        QByteArray bad = good;
        bad.replace(from, to);
        QVERIFY(bad != good);
        QVERIFY(WriteFile(home->WorldPath(), bad));

        // The capture starts before the first library call that meets the bad file. Text is called
        // before the checks, so their own failure messages are not swallowed.
        TStderrCapture capture;
        RefreshBusDriver();
        const std::int32_t channels = DevsimChannelCount();
        std::int32_t handle = -1;
        // Channel 0 is written out directly, because a world without devices has no channel to
        // look up.
        const NvrStatus open = RemoteLib.nvrConfigOpen(0, NVR_MODE_READ, "", &handle);
        const int discovered = DiscoveredCount();
        const QByteArray message = capture.Text();

        // A world without devices, told once by each library.
        QCOMPARE(channels, 0);
        QCOMPARE(open, NvrStatus(NVR_ERR_NOT_FOUND));
        QCOMPARE(discovered, 0);
        QVERIFY2(message.contains(QFile::encodeName(home->WorldPath()) + ": "), message);
        QVERIFY2(message.contains(problem), message);
        // Two means once for each library. The remote library reads the bad world in both the open
        // and the discovery and must not repeat itself.
        QCOMPARE(message.count(problem), 2);
        // The closing quote is part of the search, so that the word norvel in other places, such
        // as a path, does not count as the password.
        QVERIFY2(!message.contains("norvel\""), message);
        // Nothing is written over the user's file.
        QCOMPARE(ReadFile(home->WorldPath()), bad);

        // Mended: the devices are back at the next call.
        QVERIFY(WriteFile(home->WorldPath(), good));
        RefreshBusDriver();
        QCOMPARE(DevsimChannelCount(), 10);
    }

    // A child process writes the world over and over until it is killed after a random time of 2
    // to 30 ms. This is done 15 times to hit different moments of a write, and after each kill the
    // file must still parse.
    void killedWriterLeavesAWholeWorld() {
        const std::string folder = home->Path().toStdString();
        for (int round = 0; round < 15; ++round) {
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            // The child never leaves this branch, because its loop has no end. Only the SIGKILL
            // from the parent stops it, so it can't run on into the test code.
            if (child == 0) {
                // Writes documents of changing length as fast as it can.
                Devsim::TWorldStore store(folder);
                for (int i = 0;; ++i) {
                    store.Update(
                        [&](Devsim::TWorld& world) {
                            TConfigBuilder config;
                            // The name length runs from 0 to 30 and starts again, so successive
                            // documents differ in size. A file overwritten only in part would show
                            // leftovers of a longer one.
                            config.DeviceName = QString(i % 31, QLatin1Char('n'));
                            world.FindDevice(10001)->StoreDocument(config.Document().toStdString());
                            return true;
                        },
                        Devsim::TWorldStore::TDurability::Synced);
                }
            }
            ::usleep(static_cast<useconds_t>(QRandomGenerator::global()->bounded(2000, 30000)));
            ::kill(child, SIGKILL);
            // Waiting makes sure that the child is really gone before the file is read, and leaves
            // no dead process behind. The status itself is not examined.
            int status = 0;
            ::waitpid(child, &status, 0);
            // Whatever moment the writer died at, the world reads whole.
            try {
                const Devsim::TWorld world =
                    Devsim::WorldFromJson(ReadFile(home->WorldPath()).toStdString());
                // A world that parses is not enough: the document stored in it must be complete
                // too.
                QVERIFY(world.FindDevice(10001)->Config() != nullptr);
            } catch (const Devsim::EWorldError& error) {
                // The exception is turned into a test failure that shows what was wrong with the
                // file.
                QFAIL(error.what());
            }
        }
        // A temporary file of a killed writer is removed by the next one.
        home->ChangeDevice(10001, [](TDevice&) {});
        // Hidden files are included so that a leftover with a leading dot would be found too. The
        // list comes sorted by name, which puts world.json before world.lock.
        QCOMPARE(QDir(home->Path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("world.json"), QStringLiteral("world.lock")}));
    }
};

QTEST_GUILESS_MAIN(TestDevsimWorld)
#include "test_devsim_world.moc"
