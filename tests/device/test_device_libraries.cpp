/*
 * Checks how the remote library and the CAN driver are found, bound name by name, initialised and
 * unloaded, and which message each failure gives. A test chooses a folder of prepared libraries,
 * loads from it and then inspects the function tables, the log of calls that the library wrote, or
 * the trace lines. The tables and the library folder belong to the whole process, so init and
 * cleanup unload everything and restore the default folder around each test.
 */
#include "core/exceptions.h"
#include "device/device_libraries.h"
#include "platform/debug_output.h"
#include "platform/dynamic_library.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <set>
#include <string>

namespace {

// Returns the message of a failed load, or a null string when the load did not throw. Any other
// exception passes through and fails the test.
QString LoadError(void (*load)()) {
    try {
        load();
    } catch (const ELibraryLoadError& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace

class TestDeviceLibraries : public QObject {
    Q_OBJECT

    QTemporaryDir temp;
    QString logPath;
    std::vector<std::string> traces;

    QStringList CallLog() {
        QFile file(logPath);
        // No file means that no logged call was made, which the tests read as an empty list.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Each call ends with a line break; skipping empty parts keeps the last one from adding an
        // empty entry.
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void UseFolder(const char* folder) {
        Platform::SetLibraryDirectoryForTesting(std::string(NORVEL_TEST_LIBS "/") + folder);
    }

private slots:
    void initTestCase() {
        QVERIFY(temp.isValid());
        logPath = temp.filePath(QStringLiteral("calls.log"));
        // The libraries learn the path from the environment, so it is set before any test loads
        // one.
        qputenv("NORVEL_FAKE_LOG", QFile::encodeName(logPath));
    }
    void init() {
        // Unloading can itself write to the log, as the driver's unload calls do, so it comes
        // before the log is removed.
        UnloadAllLibrariesForTesting();
        Platform::SetLibraryDirectoryForTesting({});
        QFile::remove(logPath);
        traces.clear();
        // The sink refers to this object, so cleanup takes it away again.
        Platform::SetDebugOutputSink([this](std::string_view line) { traces.emplace_back(line); });
    }
    void cleanup() {
        UnloadAllLibrariesForTesting();
        Platform::SetLibraryDirectoryForTesting({});
        Platform::SetDebugOutputSink({});
    }

    void namesInResolutionOrder() {
        const char* const* remote = RemoteFunctionNames();
        QCOMPARE(remote[0], "nvrInitializeLibrary");
        QCOMPARE(remote[41], "nvrServiceStop");
        const char* const* bus = BusFunctionNames();
        int named = 0;
        std::set<std::string> unique;
        for (int i = 0; i < BusFunctionCount; ++i) {
            // Some entries of the table have no name and hold null; they are left out of both
            // counts.
            if (bus[i]) {
                ++named;
                unique.insert(bus[i]);
            }
        }
        QCOMPARE(named, BusResolvedNameCount);
        // Two names stand in the table twice, busGetBusParams and busObjBufSetFilter, so the set
        // ends up two smaller than the count.
        QCOMPARE(unique.size(), size_t(BusResolvedNameCount - 2));
        QCOMPARE(bus[20], "busReadSpecificSkip");
        // Entries 21 to 24 are empty but keep their places, so the next name, busSetNotify, is at
        // 25.
        for (int i = 21; i < 25; ++i)
            QVERIFY(bus[i] == nullptr);
        QCOMPARE(bus[25], "busSetNotify");
        QCOMPARE(bus[BusFunctionCount - 1], "busUnloadLibrary");
    }

    void loadsTheSimulatedLibraries() {
        LoadRemoteLibrary();
        LoadBusLibrary();
        QVERIFY(RemoteLibraryLoaded());
        QVERIFY(BusLibraryLoaded());
// The function lists expand to one check for each entry, so a function added to a list is covered
// without a change here. The fourth macro of the bus list receives the nameless entries, which
// must stay null.
#define CHECK_REMOTE(name) QVERIFY2(RemoteLib.name != nullptr, #name);
        NVR_FUNCTION_LIST(CHECK_REMOTE)
#undef CHECK_REMOTE
#define CHECK_BUS(name, member) QVERIFY2(BusLib.member != nullptr, #member);
#define CHECK_EMPTY(member) QVERIFY(BusLib.member == nullptr);
        BUS_FUNCTION_LIST(CHECK_BUS, CHECK_BUS, CHECK_BUS, CHECK_EMPTY)
#undef CHECK_BUS
#undef CHECK_EMPTY
        // A name that the table holds twice fills both entries alike.
        QCOMPARE(reinterpret_cast<void*>(BusLib.busGetBusParams2),
                 reinterpret_cast<void*>(BusLib.busGetBusParams));
        QCOMPARE(reinterpret_cast<void*>(BusLib.busObjBufSetFilter2),
                 reinterpret_cast<void*>(BusLib.busObjBufSetFilter));
        // Starts at an impossible count, so a call that leaves it unwritten fails the check below.
        std::int32_t channels = -1;
        QCOMPARE(BusLib.busGetNumberOfChannels(&channels), BusStatus(BUS_OK));
        QVERIFY(channels >= 0);
    }

    void loadsAndInitialisesOnce() {
        UseFolder("logging");
        LoadRemoteLibrary();
        LoadRemoteLibrary();
        // One entry for two loads: the second finds the library loaded and does not initialise it
        // again.
        QCOMPARE(CallLog(), QStringList{QStringLiteral("nvrInitializeLibrary")});
    }

    void driverRefreshUnloadsTwiceThenInitialises() {
        UseFolder("logging");
        LoadBusLibrary();
        // Drops the initialisation logged by the load above, so that only the calls of the refresh
        // remain.
        QFile::remove(logPath);
        RefreshBusDriver();
        QCOMPARE(CallLog(), (QStringList{QStringLiteral("busUnloadLibrary"),
                                         QStringLiteral("busUnloadLibrary"),
                                         QStringLiteral("busInitializeLibrary")}));
        QVERIFY(BusLibraryLoaded());
        QCOMPARE(UnloadBusLibrary(), 0);
        QVERIFY(!BusLibraryLoaded());
        QCOMPARE(UnloadBusLibrary(), 0); // nothing loaded: nothing called
        // Three calls from the refresh and two from the first UnloadBusLibrary make 5; the second,
        // with nothing loaded, adds none.
        QCOMPARE(CallLog().size(), 5);
    }

    void missingLibraries() {
        UseFolder("missing");
        // 0x7e is the Windows code for a module that was not found. The two spaces before the dash
        // belong to the expected text.
        QCOMPARE(LoadError(LoadRemoteLibrary),
                 QStringLiteral(
                     "Can not load REVAVI.DLL  - is it correctly installed? (Error 0x0000007e)"));
        QVERIFY(!RemoteLibraryLoaded());
        QCOMPARE(
            LoadError(LoadBusLibrary),
            QStringLiteral(
                "Can not load the CAN driver - is it correctly installed? (Error 0x0000007e)"));
        // The loader's own explanation goes to the trace, also without "-debug".
        QCOMPARE(traces.size(), size_t(2));
        // One trace line for each failed load, in the order of the loads, so the first concerns
        // the remote library.
        QVERIFY(QString::fromStdString(traces[0]).contains(QStringLiteral("librevavi.so")));
    }

    void fileThatIsNoLibrary() {
        UseFolder("broken");
        // The file exists but cannot be loaded, which gives the Windows code for a bad image,
        // 0xc1, and not 0x7e.
        QCOMPARE(LoadError(LoadRemoteLibrary),
                 QStringLiteral(
                     "Can not load REVAVI.DLL  - is it correctly installed? (Error 0x000000c1)"));
    }

    void missingEntryPointStopsTheLoad() {
        UseFolder("nostop");
        QCOMPARE(LoadError(LoadRemoteLibrary),
                 QStringLiteral("REVAVI: function nvrServiceStop not found."));
        // The table is filled up to the missing name and the library is not
        // initialised; a later request sees the module and does not retry.
        QVERIFY(RemoteLib.nvrServiceStart != nullptr);
        // Earlier tests fill this entry, so null here also depends on the table being cleared
        // between tests.
        QVERIFY(RemoteLib.nvrServiceStop == nullptr);
        QVERIFY(CallLog().isEmpty());
        QCOMPARE(LoadError(LoadRemoteLibrary), QString());
        QVERIFY(CallLog().isEmpty());
    }

    void busLibraryMissingAName() {
        // A library of the wrong kind lacks every name of the CAN driver.
        QFile::copy(QStringLiteral(NORVEL_TEST_LIBS "/nostop/librevavi.so"),
                    temp.filePath(QStringLiteral("libbuslib32.so")));
        // The folder now holds the remote library under the driver's file name, so the file loads
        // and the lookup fails at the first name of the table.
        Platform::SetLibraryDirectoryForTesting(temp.path().toStdString());
        QCOMPARE(LoadError(LoadBusLibrary),
                 QStringLiteral("BUSLIB: function busLocateHardware not found."));
    }
};

QTEST_GUILESS_MAIN(TestDeviceLibraries)
#include "test_device_libraries.moc"
