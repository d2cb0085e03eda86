// The program as a user starts it.

#include "core/program_version.h"
#include "platform/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// Runs the built norvel-config as a child process and judges it from outside: by its exit code,
// its output, the files it creates and whether it keeps running. Environment() supplies the
// child's variables, and a test alters its own copy for the case at hand. A program that should
// stay up is awaited through a sign such as its socket, a dump file or a trace line, then killed;
// one that should stop is awaited until it exits. Qt Test runs the slots in declaration order, and
// several share the runtime folder, so files left by a killed instance can meet a later test.
class TestProgram : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    const QString program = QStringLiteral(NORVEL_BIN_DIR "/norvel-config");
    // Both the socket name and the "<name>.lock" file are derived from this string, so it has to
    // equal the name the program uses for itself; otherwise the tests would look for files that
    // never appear.
    const QString instanceName =
        QStringLiteral("NORVEL_REMOTE_DEVICE_CONF_7c1e0a94-5d2b-4f3a-9e61-b8d4c2f07a35");

    // Starts from the test's own environment and overrides two variables: the offscreen platform
    // lets the program run without a display, and the private runtime folder keeps its lock and
    // socket apart from those of an instance the user may have running.
    QProcessEnvironment Environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        return environment;
    }

    QString SocketPath() const {
        return runtime.filePath(Platform::WindowMessageSocketName(instanceName));
    }

private slots:
    void initTestCase() {
        QVERIFY(runtime.isValid());
        // Owner-only access, mode 0700, is what the program demands of a runtime folder;
        // startRefusedWithTheReason shows a start being refused over mode 0777.
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // SendWindowMessage is called in the test process itself, which does not go through
        // Environment(), so the same folder has to be set here as well.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }

    // The order matters: the first instance must hold its place before the second starts, or the
    // two would race and either could be the one refused. If a check fails and returns early, the
    // QProcess destructors end the children.
    void secondInstanceIsRefused() {
        // Headless, the selection dialog cannot be answered: the first
        // instance takes the first simulated device directly.
        QProcess first;
        first.setProcessEnvironment(Environment());
        first.start(program, {QStringLiteral("-usechannel=0")});
        QVERIFY(first.waitForStarted());
        // The socket's appearance is the sign that the first instance is up. This works because no
        // earlier test has left a socket file at this path.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(SocketPath()), 20000);

        QProcess second;
        second.setProcessEnvironment(Environment());
        second.start(program, {QStringLiteral("-debug")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardError().contains(
            "Norvel Remote Device Configuration is already running!"));

        // Another process of the user may ask for a factory reset; without a
        // device session it changes nothing and the program keeps running.
        QVERIFY(Platform::SendWindowMessage(instanceName, 0x8002));
        // Leaves the first instance time to receive the message and act on it; checked at once,
        // the state would be Running even if the request were about to end the program.
        QTest::qWait(200);
        QCOMPARE(first.state(), QProcess::Running);
        // A kill gives the program no chance to clean up, so its socket file may stay behind;
        // requestChannelThatCannotBeOpenedIsTraced removes it before using the path.
        first.kill();
        first.waitForFinished();
    }

    // A lock or runtime folder that cannot be used is not another instance:
    // the user is told what is wrong and where. Without XDG_RUNTIME_DIR the
    // runtime folder is the one in the state folder.
    void startRefusedWithTheReason_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("message"); // %1: the folder in which it was planted
        QTest::newRow("lock file is a folder")
            << "lock folder"
            << "The lock file %1/" + instanceName + ".lock cannot be created: Is a directory.";
        QTest::newRow("lock file is a dangling link")
            << "lock link"
            << "The lock file %1/" + instanceName +
                   ".lock cannot be created: it is a symbolic link.";
        QTest::newRow("runtime folder open to others")
            << "runtime folder"
            << QStringLiteral("The runtime folder %1/norvel-config/runtime has mode 0777 instead "
                              "of 0700.");
    }
    // Plants one obstacle per data row, then expects a normal exit with code 1 and the row's
    // message, with %1 replaced by this run's temporary folder. The first two rows block the lock
    // path itself; the third spoils the folder that would hold it.
    void startRefusedWithTheReason() {
        QFETCH(QString, planted);
        QFETCH(QString, message);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile::setPermissions(folder.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = Environment();
        // The expected texts contain the system's own error wording, such as "Is a directory",
        // which would be translated under another locale.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        const QString lock = folder.filePath(instanceName + QStringLiteral(".lock"));
        if (planted == QStringLiteral("lock folder")) {
            QVERIFY(QDir().mkdir(lock));
        } else if (planted == QStringLiteral("lock link")) {
            // The link's target is never created, which is what makes the link dangling.
            QVERIFY(QFile::link(folder.filePath(QStringLiteral("nowhere")), lock));
        } else {
            // The fallback to the state folder is taken only without XDG_RUNTIME_DIR, so the
            // variable set above has to go again for this row.
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.path());
            const QString runtimeFolder = folder.filePath(QStringLiteral("norvel-config/runtime"));
            QVERIFY(QDir().mkpath(runtimeFolder));
            // Qt's permission flags use one hex digit each for owner, user, group and others, so
            // 0x7777 grants read, write and execute to all of them. On disk that is mode 0777, the
            // value quoted in the expected message.
            QVERIFY(QFile::setPermissions(runtimeFolder, QFileDevice::Permissions(0x7777)));
        }

        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {QStringLiteral("-usechannel=0")});
        const bool finished = process.waitForFinished(20000);
        if (!finished)
            process.kill();
        QVERIFY(finished);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QByteArray shown = process.readAllStandardError();
        QVERIFY2(shown.contains(message.arg(folder.path()).toUtf8()), shown);
        // The neighbouring failure, a lock held by a running instance, also ends with exit code 1,
        // so the text has to show that the two were not confused.
        QVERIFY2(!shown.contains("already running"), shown);
    }

    // Started without a session (su, ssh, cron) while another user's
    // runtime-<uid> sits in the temporary folder: the program starts, its
    // lock and socket in the user's state folder.
    void startsWithoutSessionRuntimeFolder() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcessEnvironment environment = Environment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("TMPDIR"), folder.path());
        const QString state = folder.filePath(QStringLiteral("state"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state);
        const passwd* user = ::getpwuid(::geteuid());
        QVERIFY(user);
        // The folder is planted under both the numeric id and the user name, since either may
        // serve as the suffix; Qt's own fallback uses the name.
        for (const QString& name :
             {QString::number(::getuid()), QString::fromLocal8Bit(user->pw_name)}) {
            const QByteArray path =
                QFile::encodeName(folder.filePath(QStringLiteral("runtime-") + name));
            // The mode given to mkdir is reduced by the umask, so a separate chmod is needed to
            // get exactly 0777.
            QVERIFY(::mkdir(path.constData(), 0700) == 0 && ::chmod(path.constData(), 0777) == 0);
            // Giving a folder to another owner takes root. For an ordinary user the folders stay
            // their own, and only the open mode makes them unsuitable.
            if (::geteuid() == 0)
                QCOMPARE(::chown(path.constData(), 4242, 4242), 0);
        }

        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {QStringLiteral("-usechannel=0")});
        QVERIFY(process.waitForStarted());
        const QString runtimeFolder = state + QStringLiteral("/norvel-config/runtime/");
        // The wait also ends when the program exits, so a failed start is reported at once with
        // its error output by the check below rather than as a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(runtimeFolder + Platform::WindowMessageSocketName(instanceName)) ||
                process.state() == QProcess::NotRunning,
            20000);
        const QByteArray shown = process.readAllStandardError();
        QVERIFY2(process.state() == QProcess::Running, shown);
        QVERIFY(QFileInfo::exists(runtimeFolder + instanceName + QStringLiteral(".lock")));
        process.kill();
        process.waitForFinished();
    }

    // The program runs without the channel for requests of other programs,
    // and says why it has none.
    void requestChannelThatCannotBeOpenedIsTraced() {
        QFile::remove(SocketPath());         // a killed instance's
        // Binding a Unix socket to a path that already exists fails with "Address already in use",
        // whatever kind of file is there; a folder also cannot be removed by a plain unlink.
        QVERIFY(QDir().mkdir(SocketPath())); // in the socket's place
        // Runs on early returns from failed checks too, so that later tests using the shared
        // runtime folder find the socket path free.
        const auto removeBlock = qScopeGuard([this] { QDir().rmdir(SocketPath()); });
        QProcessEnvironment environment = Environment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {QStringLiteral("-usechannel=0")});
        QVERIFY(process.waitForStarted());
        QByteArray shown;
        const QByteArray expected = "Requests from other programs cannot be received. The socket " +
                                    QFile::encodeName(SocketPath()) +
                                    " cannot be bound: Address already in use.";
        // Each poll drains what has arrived and appends it, because the message may come in pieces
        // and a read takes the bytes out of the process buffer.
        QTRY_VERIFY_WITH_TIMEOUT((shown += process.readAllStandardError()).contains(expected) ||
                                     process.state() == QProcess::NotRunning,
                                 20000);
        QVERIFY2(shown.contains(expected), shown);
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished();
    }

    // With standard output and error closed, a file or an event descriptor
    // the program opens would take their numbers and receive the trace: the
    // numbers stay with /dev/null, and every lock file stays empty.
    void closedStandardStreamsReachNoFile() {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // A runtime folder of its own makes the lock count below exact: the shared one may still
        // hold lock files of instances killed by earlier tests.
        const QString runtimeFolder = folder.filePath(QStringLiteral("runtime"));
        QVERIFY(::mkdir(QFile::encodeName(runtimeFolder).constData(), 0700) == 0);
        QProcessEnvironment environment = Environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        QProcess process;
        process.setProcessEnvironment(environment);
        // The dump is awaited as xml.txt in this folder, so the program has to run with it as its
        // working directory.
        process.setWorkingDirectory(folder.path());
        // The modifier runs in the child between fork and exec, after QProcess has connected its
        // pipes, so the program begins with descriptors 1 and 2 really closed.
        process.setChildProcessModifier([] {
            ::close(STDOUT_FILENO);
            ::close(STDERR_FILENO);
        });
        process.start(program, {QStringLiteral("-usechannel=0"), QStringLiteral("-debug"),
                                QStringLiteral("-dumpconfigfile")});
        QVERIFY(process.waitForStarted());
        // The device is open and has been traced by the time of the dump.
        const QString dump = folder.filePath(QStringLiteral("xml.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dump) || process.state() == QProcess::NotRunning,
                                 20000);
        QCOMPARE(process.state(), QProcess::Running);
        // Linux shows each open descriptor as a link under /proc/<pid>/fd, so this has to be read
        // while the program is still alive, before the kill.
        for (const char* stream : {"1", "2"})
            QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/").arg(process.processId()) +
                                          QLatin1String(stream)),
                     QStringLiteral("/dev/null"));
        process.kill();
        process.waitForFinished();
        const QFileInfoList locks =
            QDir(runtimeFolder).entryInfoList({QStringLiteral("*.lock")}, QDir::Files);
        QCOMPARE(locks.size(), 2); // the instance's and the device's
        for (const QFileInfo& lock : locks)
            QVERIFY2(lock.size() == 0, qPrintable(lock.fileName()));
    }

    // A trace that cannot be delivered is lost; the program goes on. Its
    // standard error is a pipe that nobody reads any more, as after
    // "2>&1 >/dev/null | head -1".
    void closedStandardErrorDoesNotStopTheProgram() {
        int ends[2];
        // With O_CLOEXEC neither original end survives the exec; only the copy made by dup2, which
        // does not inherit the flag, stays open as descriptor 2. The read end is closed before the
        // start, so a write by the program meets a broken pipe.
        QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
        ::close(ends[0]);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(folder.path());
        // The write end is captured by value and duplicated in the child, which lets the parent
        // close its own copy after the start. An ignored SIGPIPE would be inherited through exec
        // and hide a program that relies on it, hence the reset to the default action, which is to
        // terminate.
        process.setChildProcessModifier([end = ends[1]] {
            ::dup2(end, STDERR_FILENO);
            ::signal(SIGPIPE, SIG_DFL); // as a shell starts it
        });
        process.start(program, {QStringLiteral("-usechannel=0"), QStringLiteral("-debug"),
                                QStringLiteral("-dumpconfigfile")});
        ::close(ends[1]);
        QVERIFY(process.waitForStarted());
        // The dump of the configuration comes after the first trace lines.
        const QString dump = folder.filePath(QStringLiteral("xml.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dump) || process.state() == QProcess::NotRunning,
                                 20000);
        // Trace lines have been written to the broken pipe by the time the dump exists, so still
        // running here means that the failed writes did not end the program.
        QCOMPARE(process.state(), QProcess::Running);
        process.kill();
        process.waitForFinished();
    }

    void malformedChannelStopsTheStart() {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(program, {QStringLiteral("-usechannel=abc")});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("'abc' is not a valid integer value"));
    }

    // Environment() selects the offscreen platform, so that variable must be removed along with
    // the two display variables. Exit code 2 sets this case apart from the refused starts, which
    // end with 1.
    void withoutDisplaySaysWhatToDo() {
        QProcessEnvironment environment = Environment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, {});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("no display found"));
    }

    // --help and --version answer on standard output before the display, the
    // options and the single-instance lock are looked at.
    void helpAndVersionNeedNoDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("begins");
        const QByteArray version = QByteArray("norvel-config ") + ProgramVersion + "\n";
        QTest::newRow("version") << QStringList{"--version"} << version;
        QTest::newRow("help") << QStringList{"--help"} << QByteArray("Usage: norvel-config ");
        // The bad channel alone ends the program with code 1, as malformedChannelStopsTheStart
        // shows; here -h comes last and still has to win.
        QTest::newRow("-h after options that would stop the start")
            << QStringList{"-debug", "-usechannel=abc", "-h"} << QByteArray("Usage: ");
        QTest::newRow("the first of the two") << QStringList{"--version", "--help"} << version;
    }
    void helpAndVersionNeedNoDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, begins);
        QProcessEnvironment environment = Environment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QByteArray out = process.readAllStandardOutput();
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(out.startsWith(begins), out);
        // A version answer must match in full, so nothing may follow its line break. Help is
        // checked by its beginning and by the options it lists; the trailing blank in "-dumpconfig
        // " keeps "-dumpconfigfile" from passing for it.
        if (!begins.startsWith("Usage"))
            QCOMPARE(out, begins);
        else
            for (const char* option :
                 {"-debug ", "-anydevice ", "-dumpconfig ", "-dumpconfigfile ", "-usechannel=N "})
                QVERIFY2(out.contains(option), option);
    }

    // An answer that cannot be written is not a success.
    void helpThatCannotBeWrittenFails() {
        QProcess process;
        process.setProcessEnvironment(Environment());
        // Writing to /dev/full fails with "no space left on device". With buffered output such an
        // error may show only at the flush, so the program has to check that too before it reports
        // success.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(program, {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 1);
    }
};

// The guiless main creates a QCoreApplication, so the test itself needs no display, while QProcess
// and the timed waits still have an event loop to work with.
QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
