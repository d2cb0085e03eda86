// The norvelctl program as scripts run it: its exit codes, and standard
// error that holds only what went wrong when it is no terminal.

#include "cli/norvelctl.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Code keeps -1 and both outputs stay empty unless the program ended normally within the time
// limit.
struct TRun {
    int Code = -1;
    QByteArray Out;
    QByteArray Err;
};

TRun Run(const QStringList& arguments) {
    TRun run;
    QProcess process;
    process.start(QStringLiteral(NORVEL_BIN_DIR "/norvelctl"), arguments);
    // waitForFinished also returns false when the program could not be started, so the start needs
    // no check of its own. The limit is 60000 milliseconds; a program still running then is killed
    // when the QProcess goes out of scope.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Code = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

} // namespace

class TestNorvelctlProgram : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    QTemporaryDir files;

private slots:
    // Qt Test calls this before a test function and cleanup after it, even when the test failed,
    // so the simulated devices do not outlive their test.
    void init() {
        home = StartDevsimCase();
        QVERIFY(home);
        QVERIFY(files.isValid());
    }
    void cleanup() { FinishDevsimCase(home); }

    void exitCodesAndOutput() {
        TRun run = Run({QStringLiteral("--help")});
        QCOMPARE(run.Code, int(ExitDone));
        QVERIFY(run.Out.startsWith("Usage: norvelctl COMMAND"));

        QCOMPARE(Run({QStringLiteral("show"), QStringLiteral("99999")}).Code, int(ExitNoDevice));
        // Nothing creates none.xml in the temporary directory, so the missing file alone decides
        // the exit code: device 10001 does exist, as the export below shows.
        QCOMPARE(Run({QStringLiteral("apply"), files.filePath(QStringLiteral("none.xml")),
                      QStringLiteral("10001")})
                     .Code,
                 int(ExitUsage));

        run = Run({QStringLiteral("show"), QStringLiteral("10002")});
        QCOMPARE(run.Code, int(ExitFailed));
        QVERIFY(run.Err.startsWith("norvelctl: 10002: the device wants a password"));

        const QString exported = files.filePath(QStringLiteral("exported.xml"));
        run = Run({QStringLiteral("export"), QStringLiteral("10001"), exported});
        QCOMPARE(run.Code, int(ExitDone));
        // The path went through the command line and comes back in the output, so the expected
        // text is put into the local 8-bit encoding before the bytes are compared.
        QCOMPARE(run.Out, QStringLiteral("10001: done: exported to %1 without secrets\n")
                              .arg(exported)
                              .toLocal8Bit());
        // No progress, no trace: standard error is no terminal here.
        QCOMPARE(run.Err, QByteArray());
    }

    // A fleet named by a range less a list: a line per device, the counts
    // at the end, nothing on standard error; a reversed range is a usage
    // error that touches no device.
    void fleetOfARangeAsAScriptRunsIt() {
        const QString exported = files.filePath(QStringLiteral("fleet.xml"));
        QCOMPARE(Run({QStringLiteral("export"), QStringLiteral("10001"), exported}).Code,
                 int(ExitDone));
        TRun run = Run({QStringLiteral("diff"), exported, QStringLiteral("10001-10004"),
                        QStringLiteral("--exclude"), QStringLiteral("10002,10003")});
        QCOMPARE(run.Code, int(ExitDone));
        QStringList lines = QString::fromLocal8Bit(run.Out).split(QLatin1Char('\n'));
        QCOMPARE(lines.takeLast(), QString());
        // The devices in the order they finish, each once.
        QStringList outcomes = lines.filter(QRegularExpression(QStringLiteral("^\\d+: ")));
        outcomes.sort();
        QCOMPARE(outcomes, (QStringList{QStringLiteral("10001: unchanged: no change"),
                                        QStringLiteral("10004: done: 7 fields would change")}));
        QCOMPARE(lines.last(),
                 QStringLiteral("2 devices: done 1, unchanged 1, failed 0, skipped 0"));
        QCOMPARE(run.Err, QByteArray());

        run = Run({QStringLiteral("apply"), exported, QStringLiteral("10040-10001")});
        QCOMPARE(run.Code, int(ExitUsage));
        QCOMPARE(run.Out, QByteArray());
        QVERIFY(run.Err.startsWith("norvelctl: \"10040-10001\" is a reversed range"));
    }

    // A signal while nothing has been changed on any device ends the command
    // at once, wherever it waits: here for a device on the LAN whose network
    // connection is slow to come up.
    void signalsEndACommandThatChangedNothing_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("hang-up") << SIGHUP;
    }
    void signalsEndACommandThatChangedNothing() {
        QFETCH(int, signal);
        home->ChangeDevice(
            10006, [](Devsim::TDevice& device) { device.Timing[Devsim::TIME_CONNECT] = 60000; });
        QProcess process;
        process.start(QStringLiteral(NORVEL_BIN_DIR "/norvelctl"),
                      {QStringLiteral("show"), QStringLiteral("10006")});
        QVERIFY(process.waitForStarted());
        // Waiting for the connection: the device's connection request is
        // made.
        QVERIFY(QTest::qWaitFor([&] { return home->Device(10006).ConnectRequest; }, 15000));
        QVERIFY(::kill(pid_t(process.processId()), signal) == 0);
        QVERIFY(process.waitForFinished(5000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + signal);
        QVERIFY(process.readAllStandardError().contains("norvelctl: interrupted"));
    }

    // Standard output's reader goes away (as head does): the command goes on
    // quietly to its usual end, and what it did to the devices is reported on
    // standard error. The device holds the file already: --force writes it.
    void closedStandardOutputStillReportsTheDevicesWritten() {
        const QString exported = files.filePath(QStringLiteral("fleet.xml"));
        QCOMPARE(Run({QStringLiteral("export"), QStringLiteral("10001"), exported}).Code,
                 int(ExitDone));
        // As a shell runs "norvelctl apply ... | head -c 0".
        QProcess process;
        process.start(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("{ \"$0\" apply \"$1\" 10001 --force; echo \"exit $?\" >&2; } "
                            "| head -c 0"),
             QStringLiteral(NORVEL_BIN_DIR "/norvelctl"), exported});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.readAllStandardError(),
                 QByteArray("10001: done: written; restarted and answering again\n"
                            "1 device: done 1, unchanged 0, failed 0, skipped 0\nexit 0\n"));
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
    }

    // With standard output and error closed, the lock files the program
    // opens would take their numbers and receive the output and the trace.
    void closedStandardStreamsReachNoFile() {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QVERIFY(QFile::setPermissions(runtime.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier([] {
            ::close(STDOUT_FILENO);
            ::close(STDERR_FILENO);
        });
        process.start(QStringLiteral(NORVEL_BIN_DIR "/norvelctl"),
                      {QStringLiteral("show"), QStringLiteral("10001"), QStringLiteral("--debug")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), int(ExitDone));
        const QFileInfoList locks =
            QDir(runtime.path()).entryInfoList({QStringLiteral("*.lock")}, QDir::Files);
        QCOMPARE(locks.size(), 1);
        for (const QFileInfo& lock : locks)
            QVERIFY2(lock.size() == 0, qPrintable(lock.fileName()));
    }
};

QTEST_GUILESS_MAIN(TestNorvelctlProgram)
#include "test_norvelctl_program.moc"
