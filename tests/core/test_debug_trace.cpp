/*
 * Checks trace output and the masking of secret attribute values. Qt Test calls init before and
 * cleanup after each test function, so the trace tests start with an empty list of lines and a
 * sink that appends every message it receives. Tests of DebugTrace switch tracing on themselves,
 * then compare the captured text byte for byte, including the "\r\n" that ends each message. The
 * masking tests use no sink: they pass text to MaskSecrets and compare the result.
 */
#include "core/debug_trace.h"
#include "core/startup_options.h"
#include "platform/debug_output.h"

#include <QTest>

#include <string>
#include <thread>
#include <vector>

class TestDebugTrace : public QObject {
    Q_OBJECT

    std::vector<std::string> lines;

private slots:
    void init() {
        lines.clear();
        Platform::SetDebugOutputSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    void cleanup() {
        // The sink holds a pointer to this object, so it is replaced by an empty one before the
        // object can go away.
        Platform::SetDebugOutputSink({});
        Platform::SetTraceEnabled(false);
    }

    void traceNeedsDebugOption() {
        Platform::SetTraceEnabled(false);
        DebugTrace("Device index: %d", 3);
        QVERIFY(lines.empty());
        DebugTraceAlways("HANDLE == 0");
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0], std::string("HANDLE == 0\r\n"));
    }

    void formatsLikeMessages() {
        Platform::SetTraceEnabled(true);
        DebugTrace("--------- DelayedInit -------------");
        DebugTrace("addrType %d, addr: %s, %s  ", 1, "192.168.1.20", "00:11:22:33:44:55");
        DebugTrace("code %8.8x %.2x", 0x7e, 5);
        // A line break inside an argument does not split the message: four calls must give four
        // captured entries.
        DebugTrace("value %s", "two\r\nlines");
        QCOMPARE(lines.size(), size_t(4));
        QCOMPARE(lines[0], std::string("--------- DelayedInit -------------\r\n"));
        QCOMPARE(lines[1], std::string("addrType 1, addr: 192.168.1.20, 00:11:22:33:44:55  \r\n"));
        QCOMPARE(lines[2], std::string("code 0000007e 05\r\n"));
        QCOMPARE(lines[3], std::string("value two\r\nlines\r\n"));
    }

    void longLineIsOneMessage() {
        const std::string value(5000, 'x');
        DebugTraceAlways("%s", value.c_str());
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0], value + "\r\n");
    }

    // The sink appends to lines without a lock, so this relies on messages reaching it one at a
    // time. Two writers with 200 messages each give 400 entries, read only after both joins.
    void linesFromTwoThreadsStayWhole() {
        Platform::SetTraceEnabled(true);
        const std::string a(300, 'a');
        const std::string b(300, 'b');
        auto writer = [](const std::string& text) {
            for (int i = 0; i < 200; ++i)
                DebugTrace("%s", text.c_str());
        };
        std::thread first(writer, a);
        std::thread second(writer, b);
        first.join();
        second.join();
        QCOMPARE(lines.size(), size_t(400));
        for (const std::string& line : lines)
            QVERIFY(line == a + "\r\n" || line == b + "\r\n");
    }

    void masksSecretAttributes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        QTest::newRow("device access")
            << R"(<DEVICE_ACCESS level="PROTECTED" password="s3cret"/>)"
            << R"(<DEVICE_ACCESS level="PROTECTED" password="********"/>)";
        // The mask is eight asterisks whatever the value's length, so "my pass" and "00ff" look
        // alike afterwards.
        QTest::newRow("wpa")
            << R"(<WPA_WPA2 group_encryption="AES" passphrase="my pass" key="00ff"/>)"
            << R"(<WPA_WPA2 group_encryption="AES" passphrase="********" key="********"/>)";
        QTest::newRow("wep keys")
            << R"(<WEP64_WEP128 key1="0102030405" key4='aabbccddee' active_key="1"/>)"
            << R"(<WEP64_WEP128 key1="********" key4='********' active_key="1"/>)";
        QTest::newRow("empty stays empty") << R"(<CONFIG_PROTECTION protected="NO" password=""/>)"
                                           << R"(<CONFIG_PROTECTION protected="NO" password=""/>)";
        QTest::newRow("spaces around =") << R"(<X key = "abc"/>)"
                                         << R"(<X key = "********"/>)";
        // Names must match in full: key5 and mykey stay, and so does "key" as a value.
        QTest::newRow("other names untouched")
            << R"(<X key5="1" mykey="2" active_key="3" ssid="key"/>)"
            << R"(<X key5="1" mykey="2" active_key="3" ssid="key"/>)";
    }
    void masksSecretAttributes() {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(MaskSecrets(text), masked);
        QCOMPARE(QString::fromStdString(MaskSecrets(text.toStdString())), masked);
    }

    void masksBytesOfAnyEncoding() {
        // The bytes e9 and d8 are not valid UTF-8 here, so a detour through QString would change
        // the first one.
        const std::string text = "<A ssid=\"Caf\xe9\" password=\"\xd8x\"/>";
        QCOMPARE(MaskSecrets(text), std::string("<A ssid=\"Caf\xe9\" password=\"********\"/>"));
    }
};

QTEST_GUILESS_MAIN(TestDebugTrace)
#include "test_debug_trace.moc"
