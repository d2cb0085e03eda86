// The monitor's exposition and its small HTTP server: what Prometheus'
// own checker accepts, and how the server answers good and bad requests.

#include "cli/link_metrics.h"
#include "cli/metrics_server.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>

namespace {

// A device that is up and has every link reading set; tests that need another kind take this one
// and clear fields. The rates are whole numbers large enough that shortest-form formatting could
// turn 6e6 into 6e+06, which SeriesPerDevice rules out.
TDeviceMetrics Wireless(std::uint32_t serial) {
    TDeviceMetrics device;
    device.Serial = serial;
    device.Product = QStringLiteral("Norvel CANlink WLAN");
    device.Host = QStringLiteral("bench-%1").arg(serial);
    device.Up = true;
    // Exported as state="Connected", which SeriesPerDevice expects; change both together.
    device.StateCode = 10;
    device.SignalDbm = -57;
    device.RoundTripSeconds = 0.004;
    device.ReceiveBytesPerSecond = 6.75e6;
    device.TransmitBytesPerSecond = 6e6;
    return device;
}

// The lines of the text that start with the metric's name.
QStringList Series(const QByteArray& text, const QString& name) {
    QStringList lines;
    for (const QString& line : QString::fromUtf8(text).split(QLatin1Char('\n')))
        if (line.startsWith(name + QLatin1Char('{')))
            lines << line;
    return lines;
}

// An HTTP exchange with the server: the whole answer.
QByteArray Exchange(quint16 port, const QByteArray& request) {
    // Returns an empty answer when the connection fails, so the caller's check of the status line
    // fails too.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    QByteArray answer;
    // The server runs in this thread's event loop: spin it until it closes.
    [[maybe_unused]] const bool closed = QTest::qWaitFor(
        [&] {
            // Called again after each turn of the event loop, so the answer is gathered piece by
            // piece. The server's closing marks its end; after 5 s without that, whatever has
            // arrived is returned and judged by its content.
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        5000);
    answer += socket.readAll();
    return answer;
}

} // namespace

// Two tests check the text MetricsText makes from hand-built devices, first with promtool and then
// line by line. The others run a TMetricsServer in the test's own thread, so it answers only while
// the test spins the event loop, and check ParseListenAddress. Qt Test runs a function once for
// each row of its namesake ending in _data.
class TestLinkMetrics : public QObject {
    Q_OBJECT
private slots:
    void PrometheusAcceptsTheExposition() {
        // Three shapes of device go into one text: all readings, no host and no signal, and down
        // with a reason.
        TDeviceMetrics ethernet = Wireless(10003);
        ethernet.Host.clear();
        ethernet.SignalDbm.reset(); // no radio
        TDeviceMetrics down;
        down.Serial = 10002;
        // Quote, backslash and line feed are the characters that need escaping in a label value; a
        // raw one would break the line for promtool.
        down.Product = QStringLiteral("Quote \" and back\\slash\nnew line");
        down.Reason = QStringLiteral("open in another program of the user");
        const QByteArray text = MetricsText({Wireless(10001), ethernet, down});

        const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
        QVERIFY2(!promtool.isEmpty(), "promtool (Debian's prometheus package) is not installed");
        QProcess check;
        check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
        QVERIFY(check.waitForStarted());
        check.write(text);
        // promtool reads standard input to its end, so without this it would keep waiting and
        // waitForFinished would time out.
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(20000));
        const QByteArray findings = check.readAllStandardOutput() + check.readAllStandardError();
        QVERIFY2(check.exitCode() == 0, findings.constData());
        // The linter's advice would be printed even with exit code 0.
        QVERIFY2(findings.trimmed().isEmpty(), findings.constData());
    }

    void SeriesPerDevice() {
        TDeviceMetrics down;
        down.Serial = 10002;
        down.Product = QStringLiteral("a \"b\" c\\d\ne");
        down.Reason = QStringLiteral("unplugged");
        const QByteArray text = MetricsText({Wireless(10001), down});

        // The product a "b" c\d, line feed, e must come out as a \"b\" c\\d\ne on one line; the
        // literal below escapes that once more for C++. An empty host keeps its label, while the
        // reason label appears only on the device that is down.
        QCOMPARE(Series(text, QStringLiteral("norvel_device_up")),
                 QStringList({QStringLiteral("norvel_device_up{serial=\"10001\",product=\"Norvel "
                                             "CANlink WLAN\",host=\"bench-10001\"} 1"),
                              QStringLiteral("norvel_device_up{serial=\"10002\",product=\"a "
                                             "\\\"b\\\" c\\\\d\\ne\",host=\"\",reason="
                                             "\"unplugged\"} 0")}));
        // A device that is down has no link series.
        for (const char* name :
             {"norvel_link_signal_dbm", "norvel_link_round_trip_seconds",
              "norvel_link_receive_bytes_per_second", "norvel_link_transmit_bytes_per_second"}) {
            const QStringList series = Series(text, QLatin1String(name));
            // A failed QCOMPARE leaves the test, so first() is not reached on an empty list, here
            // or in the value checks below.
            QCOMPARE(series.size(), 1);
            QVERIFY(series.first().contains(QLatin1String("serial=\"10001\"")));
        }
        // The leading space makes the check cover the whole value: " 6000000" below would not
        // match 16000000.
        QVERIFY(Series(text, QStringLiteral("norvel_link_signal_dbm")).first().endsWith(" -57"));
        QVERIFY(Series(text, QStringLiteral("norvel_link_round_trip_seconds"))
                    .first()
                    .endsWith(" 0.004"));
        QVERIFY(Series(text, QStringLiteral("norvel_link_receive_bytes_per_second"))
                    .first()
                    .endsWith(" 6750000"));
        // A whole number is written without an exponent.
        QVERIFY(Series(text, QStringLiteral("norvel_link_transmit_bytes_per_second"))
                    .first()
                    .endsWith(" 6000000"));
        // One series per state, 1 only for the present one.
        const QStringList states = Series(text, QStringLiteral("norvel_link_state"));
        QCOMPARE(states.size(), 12);
        // The space and the anchor pick lines whose value is exactly 1, not labels such as
        // serial="10001".
        QCOMPARE(states.filter(QRegularExpression(QStringLiteral(" 1$"))),
                 QStringList({QStringLiteral("norvel_link_state{serial=\"10001\",product=\"Norvel "
                                             "CANlink WLAN\",host=\"bench-10001\",state="
                                             "\"Connected\"} 1")}));
    }

    void ServerAnswers_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("statusLine");
        QTest::addColumn<bool>("withMetrics");
        QTest::newRow("metrics") << QByteArray("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n")
                                 << QByteArray("HTTP/1.1 200 OK") << true;
        // The query does not change which path is served, and a 1.0 request still gets a 1.1
        // status line.
        QTest::newRow("metrics with a query") << QByteArray("GET /metrics?x=1 HTTP/1.0\r\n\r\n")
                                              << QByteArray("HTTP/1.1 200 OK") << true;
        // HEAD succeeds like GET, but the metrics must not follow as a body.
        QTest::newRow("head") << QByteArray("HEAD /metrics HTTP/1.1\r\n\r\n")
                              << QByteArray("HTTP/1.1 200 OK") << false;
        QTest::newRow("other path") << QByteArray("GET / HTTP/1.1\r\n\r\n")
                                    << QByteArray("HTTP/1.1 404 Not Found") << false;
        QTest::newRow("post") << QByteArray("POST /metrics HTTP/1.1\r\n\r\n")
                              << QByteArray("HTTP/1.1 405 Method Not Allowed") << false;
        QTest::newRow("not http") << QByteArray("hello\r\n\r\n")
                                  << QByteArray("HTTP/1.1 400 Bad Request") << false;
        // The head is 9026 bytes with no blank line at its end, so the server must refuse it on
        // size alone instead of waiting for the rest.
        QTest::newRow("head too large")
            << QByteArray("GET /metrics HTTP/1.1\r\nX: ") + QByteArray(9000, 'a')
            << QByteArray("HTTP/1.1 431 Request Header Fields Too Large") << false;
    }

    void ServerAnswers() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        QFETCH(bool, withMetrics);
        // Made once and declared before the server, whose callback refers to it: it outlives the
        // server, and the body can be compared byte for byte.
        const QByteArray metrics = MetricsText({Wireless(10001)});
        TMetricsServer server([&] { return metrics; });
        QString problem;
        // Port 0 lets the system choose a free port, which Port() then tells.
        QVERIFY2(server.Listen(QHostAddress::LocalHost, 0, problem), qPrintable(problem));
        const QByteArray answer = Exchange(server.Port(), request);
        QVERIFY2(answer.startsWith(statusLine + "\r\n"), answer.left(200).constData());
        const QByteArray body = answer.mid(answer.indexOf("\r\n\r\n") + 4);
        // Rows without metrics only require that the body differs from them, not what it says.
        QCOMPARE(body == metrics, withMetrics);
        if (withMetrics)
            QVERIFY(
                answer.contains("\r\nContent-Type: text/plain; version=0.0.4; charset=utf-8\r\n"));
    }

    void RequestInPieces() {
        TMetricsServer server([] { return QByteArray("x 1\n"); });
        QString problem;
        QVERIFY(server.Listen(QHostAddress::LocalHost, 0, problem));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server.Port());
        QVERIFY(socket.waitForConnected(5000));
        // Splits the request inside its path: a server that judged the first piece alone would see
        // /metr and no end of the head.
        socket.write("GET /metr");
        socket.flush();
        // Runs the event loop so that the server can read the first piece by itself; without the
        // pause both writes could arrive as one.
        QTest::qWait(20);
        socket.write("ics HTTP/1.1\r\n\r\n");
        QByteArray answer;
        // Unlike in Exchange, the server not closing within 5 s fails the test.
        QVERIFY(QTest::qWaitFor(
            [&] {
                answer += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            5000));
        answer += socket.readAll();
        QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(answer.endsWith("\r\n\r\nx 1\n"));
    }

    // Rows that are not valid carry an empty host and port 0 as fillers, which ListenAddresses
    // does not compare.
    void ListenAddresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("loopback") << "127.0.0.1:9876" << true << "127.0.0.1" << 9876;
        QTest::newRow("any") << "0.0.0.0:80" << true << "0.0.0.0" << 80;
        QTest::newRow("localhost") << "localhost:9100" << true << "127.0.0.1" << 9100;
        QTest::newRow("ipv6") << "[::1]:9876" << true << "::1" << 9876;
        // Ambiguous without brackets, since ::1:9876 is itself a complete IPv6 address.
        QTest::newRow("ipv6 without brackets") << "::1:9876" << false << "" << 0;
        QTest::newRow("no port") << "127.0.0.1" << false << "" << 0;
        // One above the largest port; cut to 16 bits it would become 0.
        QTest::newRow("port too large") << "127.0.0.1:65536" << false << "" << 0;
        QTest::newRow("not a number") << "127.0.0.1:http" << false << "" << 0;
        QTest::newRow("a host name") << "example.org:80" << false << "" << 0;
    }

    void ListenAddresses() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, host);
        QFETCH(int, port);
        QHostAddress address;
        quint16 parsedPort = 0;
        QCOMPARE(ParseListenAddress(text, address, parsedPort), valid);
        if (valid) {
            QCOMPARE(address, QHostAddress(host));
            // QCOMPARE needs both sides to be of one type, and the column holds an int.
            QCOMPARE(int(parsedPort), port);
        }
    }
};

// Creates a QCoreApplication, whose event loop the sockets need, without requiring a display.
QTEST_GUILESS_MAIN(TestLinkMetrics)
#include "test_link_metrics.moc"
