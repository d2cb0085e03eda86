/*
 * Checks the lock that keeps a program to one instance, the socket that carries window messages to
 * it, and the choice of the runtime folder that holds both. The test case points XDG_RUNTIME_DIR
 * at a private temporary folder; tests that need other folders change the environment for their
 * own duration. Most tests share one instance name, so locks and servers must be gone before the
 * next test starts. Servers run on the test's own thread, so messages arrive only while the event
 * loop turns, which the QTRY macros and qWait see to.
 */
#include "platform/runtime_folder.h"
#include "platform/single_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Sets (or, given nothing, removes) an environment variable while it exists.
class TEnvironmentVariable {
public:
    // The old value is saved before the new one is set. Objects for the same variable must
    // therefore end in the reverse order of their making, or an older value comes back too early.
    TEnvironmentVariable(const char* name, const std::optional<QString>& value)
        : FName(name),
          FSaved(qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                 : std::nullopt) {
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    ~TEnvironmentVariable() {
        if (FSaved)
            qputenv(FName, *FSaved);
        else
            qunsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name has to outlive the object, as string literals do.
    const char* FName;
    // Empty if the variable was not set before, which is not the same as set to nothing: the
    // destructor then removes it.
    std::optional<QByteArray> FSaved;
};

QString UserName() {
    // The entry lies in storage that belongs to the C library and may be overwritten by the next
    // lookup, so the name is copied at once. A user without an entry gets the number as text.
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

// The permission bits, of a link itself rather than its target.
unsigned ModeOf(const QString& path) {
    // A path that cannot be examined gives 0, which fails the comparisons with 0700, 0755 or 0777
    // below.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The umask takes bits away from mkdir's mode, with 022 making 0755 of 0777, so chmod sets the
// exact mode afterwards. Fails if the path already exists.
bool MakeFolder(const QString& path, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), mode) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    // Names both the lock file and the socket. A lock or server that outlived its test would make
    // the next one fail.
    const QString name = QStringLiteral("NORVEL_TEST_INSTANCE");

    // The holder prints its line after trying for the lock, so a true result means that the other
    // process has it now. It then waits on its input, which stays open as long as the QProcess
    // does.
    bool StartHolder(QProcess& holder) {
        holder.start(QStringLiteral(LOCK_HOLDER), {name});
        return holder.waitForStarted() && holder.waitForReadyRead(10000) &&
               holder.readLine().trimmed() == "locked";
    }

private slots:
    void initTestCase() {
        QVERIFY(runtime.isValid());
        // A folder open to others would be passed over for the fallback, as the "XDG_RUNTIME_DIR
        // open to others" row shows.
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Set for the whole process and inherited by the holder, which must look for the lock in
        // the same folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // Makes sure that the tests do not work in the real runtime folder of the user who runs
        // them.
        QCOMPARE(Platform::UserRuntimeDirectory(), runtime.path());
    }

    void secondLockIsRefused() {
        Platform::TSingleInstanceLock first(name);
        QVERIFY(first.Acquired());
        // The two objects are in one process and still exclude each other, so the lock goes by
        // object and not by process.
        Platform::TSingleInstanceLock second(name);
        QVERIFY(!second.Acquired());
        QVERIFY(second.HeldByAnotherInstance());
        // A lock that is held elsewhere is an ordinary answer; the error text is for locks that
        // could not be made.
        QVERIFY(second.ErrorString().isEmpty());
    }

    void releasedWithItsHolder() {
        {
            // The inner block ends the first lock before the second is tried.
            Platform::TSingleInstanceLock first(name);
            QVERIFY(first.Acquired());
        }
        Platform::TSingleInstanceLock again(name);
        QVERIFY(again.Acquired());
    }

    void crashedHolderLeavesNothingBehind() {
        QProcess holder;
        QVERIFY(StartHolder(holder));
        {
            // Shows that the holder's lock counts across processes; without this, the success
            // after the kill would prove nothing.
            Platform::TSingleInstanceLock refused(name);
            QVERIFY(!refused.Acquired());
        }
        holder.kill(); // SIGKILL: no clean-up of any kind
        // kill() returns before the process is gone, and until then the lock may still be held.
        QVERIFY(holder.waitForFinished());
        Platform::TSingleInstanceLock after(name);
        QVERIFY(after.Acquired());
    }

    void messagesFromAnotherProcess() {
        // Declared before the server, hence destroyed after it, because the server's callback
        // writes to it.
        QList<quint32> received;
        Platform::TWindowMessageServer server(name, {0x8002},
                                              [&](quint32 message) { received.append(message); });
        QVERIFY(server.IsListening());
        QVERIFY(server.ServerPath().startsWith(runtime.path()));
        // Only the owner may connect to the socket.
        const QFileDevice::Permissions permissions = QFileInfo(server.ServerPath()).permissions();
        QVERIFY(!(permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther)));

        // A true result says that the message reached the server, not that it was acted on: 0x8001
        // is not in the server's list and never gets to the callback.
        QVERIFY(Platform::SendWindowMessage(name, 0x8001)); // delivered, not allowed
        QVERIFY(Platform::SendWindowMessage(name, 0x8002));
        QTRY_COMPARE(received, QList<quint32>{0x8002});
        // The comparison above stops at the first match. The extra wait gives a stray 0x8001 or a
        // second 0x8002 time to show up.
        QTest::qWait(50);
        QCOMPARE(received, QList<quint32>{0x8002});
    }

    // A socket's address holds at most 107 bytes of path; users keep their
    // projects, and with them runtime folders, at longer paths.
    void longRuntimeFolder() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        // The name has 27 characters with its slash; six of them less the last slash make 161,
        // beyond the limit even without the temporary folder's own path.
        const QString folder =
            temp.filePath(QStringLiteral("a-runtime-folder-deep-down/").repeated(6).chopped(1));
        QVERIFY(folder.size() >= 150);
        QVERIFY(QDir().mkpath(folder));
        // mkpath leaves the mode to the umask, and a runtime folder has to be closed to others.
        QVERIFY(
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        TEnvironmentVariable xdg("XDG_RUNTIME_DIR", folder);

        Platform::TSingleInstanceLock lock(name);
        QVERIFY(lock.Acquired());
        QList<quint32> received;
        {
            // The block ends the server before the folder is searched for a leftover socket.
            Platform::TWindowMessageServer server(
                name, {0x8002}, [&](quint32 message) { received.append(message); });
            QVERIFY2(server.IsListening(), qPrintable(server.ErrorString()));
            // The socket is in the folder itself, for the owner alone.
            const QString socket =
                folder + QLatin1Char('/') + Platform::WindowMessageSocketName(name);
            // The server reports the full path, although that path does not fit into a socket
            // address.
            QCOMPARE(server.ServerPath(), socket);
            struct stat status {};
            QCOMPARE(::stat(QFile::encodeName(socket).constData(), &status), 0);
            QVERIFY(S_ISSOCK(status.st_mode));
            QCOMPARE(status.st_mode & 07777, 0600u);

            QVERIFY(Platform::SendWindowMessage(name, 0x8002));
            QTRY_COMPARE(received, QList<quint32>{0x8002});
        }
        // The server takes its socket away, however long the path.
        QVERIFY(QDir(folder).entryList({QStringLiteral("*.sock")}, QDir::System).isEmpty());
        QVERIFY(!Platform::SendWindowMessage(name, 0x8002, 200));
    }

    // A channel that cannot be opened says why, again whenever the reason
    // changes, and opens once the runtime folder is mended.
    void channelProblemIsToldAndMended() {
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        const QString runtimeFolder = temp.filePath(QStringLiteral("runtime"));
        QVERIFY(MakeFolder(runtimeFolder, 0700));
        const QString socket =
            runtimeFolder + QLatin1Char('/') + Platform::WindowMessageSocketName(name);
        // A folder already at the socket's path makes the bind fail with EADDRINUSE, which is the
        // first of the two reasons tested.
        QVERIFY(QDir().mkdir(socket)); // in the socket's place
        auto xdg = std::make_unique<TEnvironmentVariable>("XDG_RUNTIME_DIR", runtimeFolder);
        const QString stateFolder = temp.filePath(QStringLiteral("state"));
        QVERIFY(MakeFolder(stateFolder, 0700));
        TEnvironmentVariable state("XDG_STATE_HOME", stateFolder);

        QList<quint32> received;
        // The last value is the pause between retries: at 20 ms the 100 ms wait below spans
        // several of them.
        Platform::TWindowMessageServer server(
            name, {0x8002}, [&](quint32 message) { received.append(message); },
            {16, std::chrono::milliseconds(2000), std::chrono::milliseconds(20)});
        // The spy is connected after the constructor has already failed once, so that first
        // problem is read from ErrorString and the count starts at 0.
        QSignalSpy problems(&server, &Platform::TWindowMessageServer::ChannelProblem);
        QVERIFY(!server.IsListening());
        QCOMPARE(server.ErrorString(), QStringLiteral("The socket %1 cannot be bound: %2.")
                                           .arg(socket, qt_error_string(EADDRINUSE)));
        // Retries that fail alike say nothing new.
        QTest::qWait(100);
        QCOMPARE(problems.count(), 0);

        // Now without XDG_RUNTIME_DIR, and the fallback is blocked.
        const QString program = stateFolder + QStringLiteral("/norvel-config");
        // A plain file where the fallback needs its program folder. The temporary QFile closes at
        // once and leaves the empty file behind.
        QVERIFY(QFile(program).open(QIODevice::WriteOnly));
        // The old object must go first. Assigning over it would build the new one, then destroy
        // the old one, whose destructor would set XDG_RUNTIME_DIR again.
        xdg.reset();
        xdg = std::make_unique<TEnvironmentVariable>("XDG_RUNTIME_DIR", std::nullopt);
        const QString blocked = QStringLiteral("The folder %1 is not a folder.").arg(program);
        QTRY_COMPARE(problems.count(), 1);
        QCOMPARE(problems.first().first().toString(), blocked);
        QCOMPARE(server.ErrorString(), blocked);

        QVERIFY(QFile::remove(program));
        // Nothing is called on the server here: its own next retry finds the way clear and opens
        // the channel in the fallback folder.
        QTRY_VERIFY(server.IsListening());
        QVERIFY(server.ErrorString().isEmpty());
        QVERIFY(server.ServerPath().startsWith(program + QStringLiteral("/runtime/")));
        QVERIFY(Platform::SendWindowMessage(name, 0x8002));
        QTRY_COMPARE(received, QList<quint32>{0x8002});
        // Opening the channel is no problem to report, so the count stays at the one change of
        // reason.
        QCOMPARE(problems.count(), 1);
    }

    // Without a usable XDG_RUNTIME_DIR (su, ssh, cron) the runtime folder is
    // norvel-config/runtime in the user's state folder. The shared temporary
    // folder is never used: there another user's runtime-<uid> (or Qt's
    // runtime-<user name>) is planted in every case, as in the reported
    // failure, and must neither block the program nor be touched.
    void fallbackFolder_data() {
        QTest::addColumn<QString>("state");   // XDG_STATE_HOME: "set", "unset", "relative"
        QTest::addColumn<QString>("planted"); // where the runtime folder goes, or above it
        QTest::addColumn<bool>("looseXdg");
        QTest::addColumn<QString>("problem"); // %1: the state folder
        // An empty problem means that the fallback folder must be usable, made first if need be.
        QTest::newRow("nothing there") << "set"
                                       << "" << false << "";
        QTest::newRow("ours already") << "set"
                                      << "ours" << false << "";
        // A folder with mode 0755 given as XDG_RUNTIME_DIR is passed over without an error, and
        // the fallback is taken.
        QTest::newRow("XDG_RUNTIME_DIR open to others") << "set"
                                                        << "" << true << "";
        QTest::newRow("state folder from HOME") << "unset"
                                                << "" << false << "";
        // A relative path is treated as if the variable were not set, so the state folder again
        // comes from HOME.
        QTest::newRow("relative XDG_STATE_HOME") << "relative"
                                                 << "" << false << "";
        // A runtime folder with the wrong mode is refused, not mended.
        QTest::newRow("open to others")
            << "set"
            << "0777" << false
            << "The runtime folder %1/norvel-config/runtime has mode 0777 instead of 0700.";
        QTest::newRow("another owner")
            << "set"
            << "owner" << false
            << "The runtime folder %1/norvel-config/runtime belongs to another user (uid 4242).";
        QTest::newRow("symbolic link")
            << "set"
            << "link" << false << "The runtime folder %1/norvel-config/runtime is a symbolic link.";
        QTest::newRow("a file") << "set"
                                << "file" << false
                                << "The runtime folder %1/norvel-config/runtime is not a folder.";
        // The level above the runtime folder is checked as well; a link there would lead
        // everything below it elsewhere.
        QTest::newRow("program folder is a link")
            << "set"
            << "program link" << false << "The folder %1/norvel-config is a symbolic link.";
        QTest::newRow("state folder below a file")
            << "set"
            << "state file" << false
            << "The folder %1 cannot be created: " + qt_error_string(ENOTDIR) + ".";
    }
    void fallbackFolder() {
        QFETCH(QString, state);
        QFETCH(QString, planted);
        QFETCH(bool, looseXdg);
        QFETCH(QString, problem);
        if (planted == QStringLiteral("owner") && ::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QTemporaryDir temp;
        QVERIFY(temp.isValid());
        // Where a link points, and the XDG_RUNTIME_DIR that is not private.
        const QString elsewhere = temp.filePath(QStringLiteral("elsewhere"));
        QVERIFY(MakeFolder(elsewhere, 0755));
        const QString home = temp.filePath(QStringLiteral("home"));
        QVERIFY(MakeFolder(home, 0755));
        // "state/deeper" does not exist yet in most rows, so missing parents have to be made too.
        // "file/state" can never be made, as its parent becomes a plain file below.
        const QString stateFolder =
            planted == QStringLiteral("state file") ? temp.filePath(QStringLiteral("file/state"))
            : state == QStringLiteral("set")        ? temp.filePath(QStringLiteral("state/deeper"))
                                                    : home + QStringLiteral("/.local/state");
        TEnvironmentVariable stateVariable(
            "XDG_STATE_HOME", state == QStringLiteral("set") ? std::optional(stateFolder)
                              : state == QStringLiteral("relative")
                                  ? std::optional(QStringLiteral("relative/state"))
                                  : std::nullopt);
        TEnvironmentVariable homeVariable("HOME", home);
        // Makes the test's own folder the shared temporary folder, so the runtime-<user> folders
        // planted next are where a program using it would look.
        TEnvironmentVariable tmpdir("TMPDIR", temp.path());
        TEnvironmentVariable xdg("XDG_RUNTIME_DIR",
                                 looseXdg ? std::optional<QString>(elsewhere) : std::nullopt);
        for (const QString& user : {QString::number(::getuid()), UserName()}) {
            const QString place = temp.filePath(QStringLiteral("runtime-") + user);
            QVERIFY(MakeFolder(place, 0777));
            // Only root can give the folders away; for other users they stay their own, but open
            // to everyone.
            if (::geteuid() == 0)
                QCOMPARE(::chown(QFile::encodeName(place).constData(), 4242, 4242), 0);
        }
        const QString program = stateFolder + QStringLiteral("/norvel-config");
        const QString runtimeFolder = program + QStringLiteral("/runtime");
        if (planted == QStringLiteral("state file")) {
            QVERIFY(QFile(temp.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly));
        } else if (planted == QStringLiteral("program link")) {
            QVERIFY(QDir().mkpath(stateFolder));
            QVERIFY(QFile::link(elsewhere, program));
        } else if (!planted.isEmpty()) {
            // mkpath leaves the program folder with the umask's mode, commonly 0755, while the
            // check below wants 0700 at both levels. For "ours already" the program itself has to
            // tighten it.
            QVERIFY(QDir().mkpath(program));
            const QByteArray path = QFile::encodeName(runtimeFolder);
            if (planted == QStringLiteral("ours"))
                QVERIFY(MakeFolder(runtimeFolder, 0700));
            else if (planted == QStringLiteral("0777"))
                QVERIFY(MakeFolder(runtimeFolder, 0777));
            else if (planted == QStringLiteral("owner"))
                QVERIFY(MakeFolder(runtimeFolder, 0700) &&
                        ::chown(path.constData(), 4242, 4242) == 0);
            else if (planted == QStringLiteral("link"))
                QVERIFY(QFile::link(elsewhere, runtimeFolder));
            else if (planted == QStringLiteral("file"))
                QVERIFY(QFile(runtimeFolder).open(QIODevice::WriteOnly));
        }

        QString why;
        const QString folder = Platform::UserRuntimeDirectory(&why);
        if (problem.isEmpty()) {
            QCOMPARE(folder, runtimeFolder);
            for (const QString& level : {program, runtimeFolder}) {
                struct stat status {};
                // lstat does not follow links, so a link at either level fails the folder check
                // even if it points to a good folder.
                QCOMPARE(::lstat(QFile::encodeName(level).constData(), &status), 0);
                QVERIFY(S_ISDIR(status.st_mode));
                QCOMPARE(status.st_uid, ::geteuid());
                QCOMPARE(ModeOf(level), 0700u);
            }
            Platform::TSingleInstanceLock lock(name);
            QVERIFY(lock.Acquired());
            // The lock goes by the same choice of folder, not just UserRuntimeDirectory when asked
            // directly.
            QVERIFY(QFileInfo::exists(runtimeFolder + QLatin1Char('/') + name +
                                      QStringLiteral(".lock")));
        } else {
            QVERIFY2(folder.isEmpty(), qPrintable(folder));
            QCOMPARE(why, problem.arg(stateFolder));
            // Neither the lock nor the socket go anywhere else, and the
            // program is told what is wrong instead of "already running".
            Platform::TSingleInstanceLock lock(name);
            QVERIFY(!lock.Acquired());
            QVERIFY(!lock.HeldByAnotherInstance());
            QCOMPARE(lock.ErrorString(), why);
            // The empty callback is never called, since this server does not get to listen.
            Platform::TWindowMessageServer server(name, {0x8002}, {});
            QVERIFY(!server.IsListening());
            QCOMPARE(server.ErrorString(), why);
        }
        // Nothing reached through a link or a folder that is not ours.
        QCOMPARE(ModeOf(elsewhere), 0755u);
        QVERIFY(QDir(elsewhere).isEmpty());
        for (const QString& user : {QString::number(::getuid()), UserName()}) {
            const QString place = temp.filePath(QStringLiteral("runtime-") + user);
            QCOMPARE(ModeOf(place), 0777u);
            QVERIFY(QDir(place).isEmpty());
        }
    }

    void lockThatCannotBeMadeIsNotAnotherInstance_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << "folder"
                                  << "Is a directory";
        QTest::newRow("a dangling link") << "link"
                                         << "it is a symbolic link";
    }
    void lockThatCannotBeMadeIsNotAnotherInstance() {
        QFETCH(QString, planted);
        QFETCH(QString, reason);
        const QString file = runtime.filePath(name + QStringLiteral(".lock"));
        // Earlier tests use the same lock file name in this folder; a file left there would keep
        // the folder or link from being made.
        QFile::remove(file);
        if (planted == QStringLiteral("folder"))
            QVERIFY(QDir().mkdir(file));
        else
            QVERIFY(QFile::link(runtime.filePath(QStringLiteral("nowhere")), file));
        Platform::TSingleInstanceLock lock(name);
        // The answer is kept and the planted entry removed before anything is checked, because a
        // failed QVERIFY leaves the function at once and would spoil later tests.
        const bool acquired = lock.Acquired();
        // Of these two calls one fits what was planted, a folder or a link; the other fails
        // without harm.
        QDir().rmdir(file);
        QFile::remove(file);
        QVERIFY(!acquired);
        QVERIFY(!lock.HeldByAnotherInstance());
        QCOMPARE(lock.ErrorString(),
                 QStringLiteral("The lock file %1 cannot be created: %2.").arg(file, reason));
        QVERIFY(!QFileInfo::exists(runtime.filePath(QStringLiteral("nowhere"))));
    }

    // Peers that connect and say nothing, more of them than the server keeps
    // open, do not keep a sender out; a connection that said its message is
    // closed by the server.
    void silentPeersDoNotBlockTheChannel() {
        QList<quint32> received;
        // With an hour allowed for silence no peer is closed for its age here, so the limit of 16
        // connections has to do the work.
        Platform::TWindowMessageServer server(name, {0x8002},
                                              [&](quint32 message) { received.append(message); },
                                              {16, std::chrono::hours(1)});
        QVERIFY(server.IsListening());
        std::vector<std::unique_ptr<QLocalSocket>> silent;
        for (int i = 0; i < 200; ++i) {
            silent.push_back(std::make_unique<QLocalSocket>());
            silent.back()->connectToServer(server.ServerPath());
        }
        const auto count = [&](QLocalSocket::LocalSocketState state) {
            return std::count_if(silent.begin(), silent.end(),
                                 [state](const auto& socket) { return socket->state() == state; });
        };
        // Waits until all 200 attempts are settled: at most 16 may still be connected, so the
        // server must have closed the others.
        QTRY_VERIFY_WITH_TIMEOUT(count(QLocalSocket::ConnectingState) == 0 &&
                                     count(QLocalSocket::ConnectedState) <= 16,
                                 10000);

        QVERIFY(Platform::SendWindowMessage(name, 0x8002));
        QTRY_COMPARE(received, QList<quint32>{0x8002});

        QLocalSocket sender;
        sender.connectToServer(server.ServerPath());
        QVERIFY(sender.waitForConnected());
        // The number goes as four bytes with the lowest first: 02 80 00 00 is 0x8002. The cast is
        // needed where char is signed, as 0x80 does not fit there.
        const char message[4] = {0x02, static_cast<char>(0x80), 0, 0};
        sender.write(message, 4);
        QTRY_COMPARE(sender.state(), QLocalSocket::UnconnectedState);
        // Compared without waiting: the callback must have run by the time the sender sees the
        // connection closed. The parentheses keep the comma in the list from splitting the macro's
        // arguments.
        QCOMPARE(received, (QList<quint32>{0x8002, 0x8002}));
    }

    // A message may come in pieces; the server waits for all four bytes.
    void messageInPieces() {
        QList<quint32> received;
        Platform::TWindowMessageServer server(name, {0x8002},
                                              [&](quint32 message) { received.append(message); });
        QLocalSocket sender;
        sender.connectToServer(server.ServerPath());
        QVERIFY(sender.waitForConnected());
        sender.write("\x02\x80", 2);
        QVERIFY(sender.waitForBytesWritten());
        // Turns the event loop so that the server can take the first two bytes before the checks;
        // otherwise they would pass without it having seen any.
        QTest::qWait(20);
        QVERIFY(received.isEmpty());
        QCOMPARE(sender.state(), QLocalSocket::ConnectedState);
        // The length has to be given, since text that begins with a zero byte would count as
        // empty.
        sender.write("\0\0", 2);
        QTRY_COMPARE(received, QList<quint32>{0x8002});
        QTRY_COMPARE(sender.state(), QLocalSocket::UnconnectedState);
    }

    void silentPeerIsClosedAfterAWhile() {
        // The second value is the time a silent peer is given, 50 ms here, well within what
        // QTRY_COMPARE waits.
        Platform::TWindowMessageServer server(name, {0x8002}, {},
                                              {16, std::chrono::milliseconds(50)});
        QLocalSocket silent;
        silent.connectToServer(server.ServerPath());
        QVERIFY(silent.waitForConnected());
        QTRY_COMPARE(silent.state(), QLocalSocket::UnconnectedState);
    }

    // An accept that fails, here for want of a file descriptor, does not shut
    // the channel: it takes messages again once there are some.
    void acceptsAgainAfterAFailedAccept() {
        QList<quint32> received;
        Platform::TWindowMessageServer server(
            name, {0x8002}, [&](quint32 message) { received.append(message); },
            {16, std::chrono::hours(1), std::chrono::milliseconds(20)});
        QVERIFY(server.IsListening());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(server.ServerPath());
        // Strictly smaller leaves room for a final zero byte, which is there because the address
        // was cleared first.
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // The peer's socket is made before the limit is lowered, as no descriptor can be had after
        // that.
        const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(peer >= 0);

        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        // Duplicating with a minimum of 0 gives the lowest free number, and closing it frees it
        // again. As the limit it shuts out that number and all above: if it is 12, then 0 to 11
        // are in use and nothing can be opened.
        const int lowestFree = ::fcntl(peer, F_DUPFD_CLOEXEC, 0);
        ::close(lowestFree);
        rlimit exhausted = saved;
        exhausted.rlim_cur = rlim_t(lowestFree);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &exhausted), 0);
        // The connection waits in the listening socket's queue without being accepted, so connect
        // can succeed now. Its result is checked after the limit is restored, because a failed
        // check would leave the process without descriptors.
        const int connected =
            ::connect(peer, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        // Several tries to accept the waiting peer, all failing.
        QTest::qWait(100);
        ::setrlimit(RLIMIT_NOFILE, &saved);
        ::close(peer);
        QCOMPARE(connected, 0);

        QVERIFY(server.IsListening());
        // Needs new descriptors on both ends, so it works only with the old limit back and the
        // server accepting again.
        QVERIFY(Platform::SendWindowMessage(name, 0x8002));
        QTRY_COMPARE(received, QList<quint32>{0x8002});
    }

    void noServerNoDelivery() {
        // No server was ever started under this name, so sending has to report failure and not
        // wait for one.
        QVERIFY(!Platform::SendWindowMessage(QStringLiteral("NORVEL_NOBODY"), 0x8002, 200));
    }
};

// No window is needed, but the QCoreApplication made here provides the event loop that the
// sockets, retries and QTRY macros rely on.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
