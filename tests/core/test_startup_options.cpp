/*
 * Checks how command line arguments become startup options. Each test function runs once per row
 * of the function with the same name plus _data. The first pair compares every parsed field with
 * its expected value; the second expects EConvertError for a channel that is not a whole number.
 */
#include "core/exceptions.h"
#include "core/startup_options.h"

#include <QTest>

class TestStartupOptions : public QObject {
    Q_OBJECT

private slots:
    void parses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("trace");
        QTest::addColumn<bool>("anyDevice");
        QTest::addColumn<bool>("dumpConfig");
        QTest::addColumn<bool>("dumpConfigFile");
        QTest::addColumn<int>("useChannel");
        // Without a channel argument UseChannel is -1; the flags are false.
        QTest::newRow("none") << QStringList{} << false << false << false << false << -1;
        QTest::newRow("channel and debug")
            << QStringList{"-usechannel=3", "-debug"} << true << false << false << false << 3;
        QTest::newRow("capital U ignored")
            << QStringList{"-Usechannel=3"} << false << false << false << false << -1;
        // Negative numbers are accepted, so the later -2 replaces 3 rather than raising an error.
        QTest::newRow("last channel wins") << QStringList{"-usechannel=3", "-usechannel=-2"}
                                           << false << false << false << false << -2;
        QTest::newRow("plus sign")
            << QStringList{"-usechannel=+7"} << false << false << false << false << 7;
        QTest::newRow("all flags") << QStringList{"-anydevice", "-dumpconfigfile", "-dumpconfig"}
                                   << false << true << true << true << -1;
        // Extra characters, a missing dash or capitals each make an argument unknown, and it is
        // skipped without an error.
        QTest::newRow("compared in full")
            << QStringList{"-debugx", "-dumpconfig2", "debug", "-DEBUG"} << false << false << false
            << false << -1;
        QTest::newRow("unknown ignored")
            << QStringList{"--help", "x"} << false << false << false << false << -1;
    }
    void parses() {
        QFETCH(QStringList, arguments);
        const TStartupOptions options = ParseCommandLine(arguments);
        QTEST(options.TraceEnabled, "trace");
        QTEST(options.AnyDevice, "anyDevice");
        QTEST(options.DumpConfig, "dumpConfig");
        QTEST(options.DumpConfigFile, "dumpConfigFile");
        // The cast matches the int column, since QTEST needs both sides to have the same type.
        QTEST(int(options.UseChannel), "useChannel");
    }

    void malformedChannel_data() {
        QTest::addColumn<QString>("argument");
        QTest::newRow("letters") << "-usechannel=abc";
        QTest::newRow("empty") << "-usechannel=";
        QTest::newRow("trailing") << "-usechannel=3x";
        QTest::newRow("blank") << "-usechannel= 3";
        QTest::newRow("double sign") << "-usechannel=+-3";
        // This is 2 to the power 32, one more than 32 bits can hold, so it must be refused rather
        // than wrap to 0.
        QTest::newRow("too large") << "-usechannel=4294967296";
    }
    void malformedChannel() {
        QFETCH(QString, argument);
        try {
            // The valid -debug comes first to show that a good option does not stop the bad
            // channel from throwing.
            ParseCommandLine({QStringLiteral("-debug"), argument});
            QFAIL("no exception");
        } catch (const EConvertError& error) {
            // Only the end of the message is compared, leaving the text before it free.
            QVERIFY(QString::fromUtf8(error.what())
                        .endsWith(QStringLiteral("is not a valid integer value")));
        }
    }
};

QTEST_GUILESS_MAIN(TestStartupOptions)
#include "test_startup_options.moc"
