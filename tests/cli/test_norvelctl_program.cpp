// The norvelctl program as scripts run it: its exit codes, and standard
// error that holds only what went wrong when it is no terminal.

#include "cli/norvelctl.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
};

QTEST_GUILESS_MAIN(TestNorvelctlProgram)
#include "test_norvelctl_program.moc"
