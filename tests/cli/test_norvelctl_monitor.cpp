// norvelctl monitor as Prometheus meets it: the program runs as a process,
// serves /metrics, follows a device that goes, leaves alone a device that
// another program has open, and ends cleanly on a signal.

#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QString Program(const char* name) {
    return QStringLiteral(NORVEL_BIN_DIR "/") + QLatin1String(name);
}

// A running monitor and the port it listens on.
struct TMonitor {
    QProcess Process;
    quint16 Port = 0;
    QByteArray Err;

    bool Start(const QStringList& arguments) {
        Process.start(Program("norvelctl"),
                      QStringList{QStringLiteral("monitor"), QStringLiteral("--listen"),
                                  QStringLiteral("127.0.0.1:0"), QStringLiteral("--interval"),
                                  QStringLiteral("0.05")} +
                          arguments);
        if (!Process.waitForStarted())
            return false;
        // It names its address on standard error once it listens.
        static const QRegularExpression Address(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/"));
        return QTest::qWaitFor(
                   [&] {
                       Err += Process.readAllStandardError();
                       const QRegularExpressionMatch match = Address.match(QString::fromUtf8(Err));
                       if (match.hasMatch())
                           Port = quint16(match.captured(1).toUInt());
                       return Port != 0 || Process.state() == QProcess::NotRunning;
                   },
                   10000) &&
               Port != 0;
    }

    // The body of GET /metrics; empty when the answer was not 200.
    QByteArray Metrics() const {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, Port);
        if (!socket.waitForConnected(5000))
            return {};
        socket.write("GET /metrics HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QByteArray answer;
        while (socket.waitForReadyRead(5000))
            answer += socket.readAll();
        answer += socket.readAll();
        if (!answer.startsWith("HTTP/1.1 200 OK\r\n"))
            return {};
        return answer.mid(answer.indexOf("\r\n\r\n") + 4);
    }

    // Waits until the metrics hold the line.
    bool WaitFor(const QByteArray& line, QByteArray* last = nullptr) const {
        QByteArray metrics;
        const bool found = QTest::qWaitFor(
            [&] {
                metrics = Metrics();
                return metrics.contains(line);
            },
            15000);
        if (last)
            *last = metrics;
        return found;
    }

    // SIGINT, as Ctrl+C sends it; the exit code, -1 when it did not end.
    int Interrupt() {
        ::kill(pid_t(Process.processId()), SIGINT);
        if (!Process.waitForFinished(20000) || Process.exitStatus() != QProcess::NormalExit)
            return -1;
        Err += Process.readAllStandardError();
        return Process.exitCode();
    }

    ~TMonitor() {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished();
        }
    }
};

int RunDevsim(const QStringList& arguments) {
    return QProcess::execute(Program("norvel-devsim"), arguments);
}

} // namespace

class TestNorvelctlMonitor : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;

private slots:
    void init() {
        home = StartDevsimCase();
        QVERIFY(home);
    }
    void cleanup() { FinishDevsimCase(home); }

    void servesFollowsAndEnds() {
        TMonitor monitor;
        // A wireless device by USB, an Ethernet one, one that wants a
        // password the monitor is not given.
        QVERIFY2(monitor.Start(
                     {QStringLiteral("10001"), QStringLiteral("10003"), QStringLiteral("10002")}),
                 monitor.Err.constData());
        QByteArray metrics;
        QVERIFY2(monitor.WaitFor("norvel_device_up{serial=\"10003\"", &metrics),
                 metrics.constData());
        QVERIFY2(monitor.WaitFor("norvel_link_signal_dbm{serial=\"10001\"", &metrics),
                 metrics.constData());
        // The world's signal wanders a few dB about its -51 dBm.
        QVERIFY2(
            QRegularExpression(QStringLiteral("\nnorvel_link_signal_dbm\\{serial=\"10001\",product="
                                              "\"Norvel Corvane Plus\",host=\"corvane-10001\"\\} "
                                              "-(4\\d|5\\d)\n"))
                .match(QString::fromUtf8(metrics))
                .hasMatch(),
            metrics.constData());
        QVERIFY(
            metrics.contains("norvel_device_up{serial=\"10001\",product=\"Norvel Corvane Plus\","
                             "host=\"corvane-10001\"} 1\n"));
        QVERIFY(
            metrics.contains("norvel_link_state{serial=\"10001\",product=\"Norvel Corvane Plus\","
                             "host=\"corvane-10001\",state=\"Connected\"} 1\n"));
        QVERIFY(metrics.contains("norvel_link_receive_bytes_per_second{serial=\"10001\""));
        // The round trips come while the connection test runs, as on the
        // window's Status page.
        QVERIFY2(monitor.WaitFor("norvel_link_round_trip_seconds{serial=\"10001\"", &metrics),
                 metrics.constData());
        // The Ethernet device has no radio.
        QVERIFY(!metrics.contains("norvel_link_signal_dbm{serial=\"10003\""));
        QVERIFY(QRegularExpression(
                    QStringLiteral("norvel_device_up\\{serial=\"10002\",[^}]*reason=\"[^\"]*"
                                   "password[^\"]*\"\\} 0\n"))
                    .match(QString::fromUtf8(metrics))
                    .hasMatch());

        // Prometheus' own checker takes what is served.
        const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        QVERIFY2(!promtool.isEmpty(), "promtool (Debian's prometheus package) is not installed");
        QProcess check;
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        QVERIFY(check.waitForStarted());
        check.write(metrics);
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(20000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());

        // Another monitor finds the devices open and leaves them alone.
        {
            TMonitor second;
            QVERIFY(second.Start({QStringLiteral("10001")}));
            QByteArray seen;
            QVERIFY2(second.WaitFor("norvel_device_up{serial=\"10001\"", &seen), seen.constData());
            QVERIFY2(QRegularExpression(QStringLiteral("norvel_device_up\\{serial=\"10001\",[^}]*"
                                                       "reason=\"[^\"]+\"\\} 0\n"))
                         .match(QString::fromUtf8(seen))
                         .hasMatch(),
                     seen.constData());
            QCOMPARE(second.Interrupt(), 0);
        }
        QVERIFY(monitor.Metrics().contains("norvel_device_up{serial=\"10001\",product=\"Norvel "
                                           "Corvane Plus\",host=\"corvane-10001\"} 1\n"));

        // Unplugged, the device is down; plugged in again, it is up again.
        QCOMPARE(RunDevsim({QStringLiteral("unplug"), QStringLiteral("10001")}), 0);
        static const QRegularExpression Down(
            QStringLiteral("norvel_device_up\\{serial=\"10001\",[^}]*reason=\"[^\"]+\"\\} 0\n"));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         metrics = monitor.Metrics();
                         return Down.match(QString::fromUtf8(metrics)).hasMatch();
                     },
                     15000),
                 metrics.constData());
        QVERIFY(!metrics.contains("norvel_link_signal_dbm{serial=\"10001\""));
        QCOMPARE(RunDevsim({QStringLiteral("plug"), QStringLiteral("10001")}), 0);
        QVERIFY(monitor.WaitFor("norvel_device_up{serial=\"10001\",product=\"Norvel Corvane "
                                "Plus\",host=\"corvane-10001\"} 1\n",
                                &metrics));

        // Ctrl+C ends it, and the devices are free again.
        QCOMPARE(monitor.Interrupt(), 0);
        QCOMPARE(monitor.Process.readAllStandardOutput(),
                 QByteArray("norvelctl: monitor ended; the devices are closed\n"));
        QProcess show;
        show.start(Program("norvelctl"), {QStringLiteral("show"), QStringLiteral("10001")});
        QVERIFY(show.waitForFinished(30000));
        QCOMPARE(show.exitCode(), 0);
    }

    void refusesWhatItCannotServe_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no device") << QStringList{};
        QTest::newRow("a bad address") << QStringList{
            QStringLiteral("--listen"), QStringLiteral("nowhere"), QStringLiteral("10001")};
        QTest::newRow("a bad interval") << QStringList{
            QStringLiteral("--interval"), QStringLiteral("0"), QStringLiteral("10001")};
    }

    void refusesWhatItCannotServe() {
        QFETCH(QStringList, arguments);
        QProcess process;
        process.start(Program("norvelctl"), QStringList{QStringLiteral("monitor")} + arguments);
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().startsWith("norvelctl: "));
    }
};

QTEST_GUILESS_MAIN(TestNorvelctlMonitor)
#include "test_norvelctl_monitor.moc"
