// The simulated CAN driver library, reached through the program's loader.

#include "device/device_libraries.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"

#include <QTest>

#include <cstring>
#include <memory>

namespace {

// Reads a text item into a buffer filled with 0x7f and cuts it at the terminator. If none was
// written, strnlen stops at size and the filler stays in the result, so a comparison fails instead
// of reading past the end.
QByteArray Text(std::int32_t channel, std::int32_t item, std::int32_t size = 256) {
    QByteArray buffer(size, '\x7f');
    BusLib.busGetChannelData(channel, item, buffer.data(), size);
    return QByteArray(buffer.constData(),
                      static_cast<qsizetype>(strnlen(buffer.constData(), size)));
}

} // namespace

// Cases are independent: init makes a new world and loads the libraries against it, cleanup
// unloads them and drops the world. A device unplugged in one case is therefore back in the next.
class TestDevsimChannels : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;

private slots:
    void init() { QVERIFY((home = StartDevsimCase())); }
    void cleanup() { FinishDevsimCase(home); }

    // One row for each device looked up. USB rows expect a port number and no host name, network
    // rows port 0 and a host name, so a mix-up of the two kinds fails in more than one column.
    void channelFacts_data() {
        QTest::addColumn<uint>("serial");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<uint>("hardwareType");
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<uint>("eanLow");
        QTest::addColumn<uint>("usbPort");
        QTest::addColumn<QByteArray>("description");
        QTest::addColumn<QByteArray>("driver");
        QTest::addColumn<QByteArray>("hostName");
        QTest::newRow("USB wireless")
            << 10001u << false << 64u << "3.4.210" << 0x10001045u << 1u
            << QByteArray("Norvel Corvane Plus") << QByteArray("ncanusb") << QByteArray();
        QTest::newRow("USB Ethernet")
            << 10003u << false << 58u << "2.1.44" << 0x10902113u << 3u << QByteArray("Norvel Tesl")
            << QByteArray("ncanusb") << QByteArray();
        QTest::newRow("old firmware")
            << 10008u << false << 48u << "1.8.765" << 0x10001038u << 5u
            << QByteArray("Norvel Corvane Plus HS/HS") << QByteArray("ncanusb") << QByteArray();
        QTest::newRow("outside the table")
            << 10011u << false << 64u << "0.9.3" << 0x10001090u << 7u
            << QByteArray("Norvel Corvane Prototype") << QByteArray("ncanusb") << QByteArray();
        QTest::newRow("network type 70") << 10005u << true << 70u << "2.3.15" << 0x10001083u << 0u
                                         << QByteArray("Norvel Tessel Light HS")
                                         << QByteArray("ncanyrlan") << QByteArray("tessel-lab");
        QTest::newRow("network Hallgard")
            << 10010u << true << 64u << "3.0.7" << 0x10001052u << 0u << QByteArray("Hallgard Link3")
            << QByteArray("ncanyrnet") << QByteArray("link3-yard");
    }
    void channelFacts() {
        QFETCH(uint, serial);
        QFETCH(bool, remote);
        // The index is left at its default of 0, so this is the device's first channel; the check
        // of the channel number on the card below relies on that.
        const std::int32_t channel = DevsimChannel(serial, remote);
        QVERIFY(channel >= 0);
        QCOMPARE(DevsimChannelWord(channel, BUS_CHANNELDATA_CHANNEL_CAP) & BUS_CHANNEL_CAP_REMOTE,
                 remote ? BUS_CHANNEL_CAP_REMOTE : 0u);
        QTEST(uint(DevsimChannelWord(channel, BUS_CHANNELDATA_CARD_TYPE)), "hardwareType");
        QCOMPARE(DevsimChannelWord(channel, BUS_CHANNELDATA_CARD_NUMBER), 0u);
        QCOMPARE(DevsimChannelWord(channel, BUS_CHANNELDATA_CHAN_NO_ON_CARD), 0u);
        QTEST(uint(DevsimChannelWord(channel, BUS_CHANNELDATA_USB_PORT)), "usbPort");
        QTEST(Text(channel, BUS_CHANNELDATA_DEVDESCR_ASCII), "description");
        QTEST(Text(channel, BUS_CHANNELDATA_DRIVER_NAME), "driver");
        QTEST(Text(channel, BUS_CHANNELDATA_REMOTE_HOST_NAME, 65), "hostName");

        // Firmware: eight 16-bit words, major in word 3, minor in 2, build in 0.
        std::uint16_t words[8];
        // Filled with ones first, so that a compared word the driver leaves alone reads 65535 and
        // cannot match an expected version.
        std::memset(words, 0xff, sizeof words);
        QCOMPARE(BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_FIRMWARE_REV, words, 16),
                 BusStatus(BUS_OK));
        // Words 3, 2 and 0 holding 3, 4 and 210 give 3.4.210; word 1 is not looked at.
        QTEST(QStringLiteral("%1.%2.%3").arg(words[3]).arg(words[2]).arg(words[0]), "firmware");
        // Product number: low word, then the maker's high word.
        std::uint32_t product[2] = {};
        QCOMPARE(BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_UPC_NO, product, 8),
                 BusStatus(BUS_OK));
        QTEST(uint(product[0]), "eanLow");
        QCOMPARE(product[1], 0x20555u);
    }

    // Both channels carry serial 10001 and differ in their number on the card, which is why
    // DevsimChannel takes an index besides the serial.
    void deviceWithSeveralChannels() {
        const std::int32_t first = DevsimChannel(10001, false, 0);
        const std::int32_t second = DevsimChannel(10001, false, 1);
        QVERIFY(first >= 0 && second >= 0 && first != second);
        QCOMPARE(DevsimChannelWord(second, BUS_CHANNELDATA_CARD_SERIAL_NO), 10001u);
        QCOMPARE(DevsimChannelWord(second, BUS_CHANNELDATA_CHAN_NO_ON_CARD), 1u);
    }

    // Two rules for a short buffer, both reported as BUS_ERR_PARAM: a text is cut and still
    // terminated, a binary item is not written at all.
    void shortBuffersAreCutNeverOverrun() {
        const std::int32_t channel = DevsimChannel(10001, false);
        char text[12];
        std::memset(text, '#', sizeof text);
        QCOMPARE(BusLib.busGetChannelData(channel, BUS_CHANNELDATA_DEVDESCR_ASCII, text, 8),
                 BusStatus(BUS_ERR_PARAM));
        // Size 8 leaves room for seven characters and the terminator, hence the trailing space;
        // bytes 8 to 11 lie beyond the stated size and must keep their filler.
        QCOMPARE(QByteArray(text), QByteArray("Norvel "));
        QCOMPARE(QByteArray(text + 8, 4), QByteArray("####"));

        std::uint8_t bytes[16];
        // One buffer serves three calls because none of them may touch it. Each size is one byte
        // short of what the item takes elsewhere: 3 of 4, 15 of 16 and 7 of 8.
        std::memset(bytes, 0xAB, sizeof bytes);
        QCOMPARE(BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_SERIAL_NO, bytes, 3),
                 BusStatus(BUS_ERR_PARAM));
        QCOMPARE(BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_FIRMWARE_REV, bytes, 15),
                 BusStatus(BUS_ERR_PARAM));
        QCOMPARE(BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_UPC_NO, bytes, 7),
                 BusStatus(BUS_ERR_PARAM));
        for (const std::uint8_t byte : bytes)
            QCOMPARE(byte, std::uint8_t(0xAB));
    }

    void badArguments() {
        std::uint32_t value = 0;
        QCOMPARE(BusLib.busGetNumberOfChannels(nullptr), BusStatus(BUS_ERR_PARAM));
        // Channels run from 0 to the count less one, so -1 and the count itself are the nearest
        // values outside on either side.
        QCOMPARE(BusLib.busGetChannelData(-1, BUS_CHANNELDATA_CARD_TYPE, &value, 4),
                 BusStatus(BUS_ERR_NOT_FOUND));
        QCOMPARE(
            BusLib.busGetChannelData(DevsimChannelCount(), BUS_CHANNELDATA_CARD_TYPE, &value, 4),
            BusStatus(BUS_ERR_NOT_FOUND));
        QCOMPARE(BusLib.busGetChannelData(0, BUS_CHANNELDATA_CARD_TYPE, nullptr, 4),
                 BusStatus(BUS_ERR_PARAM));
        QCOMPARE(BusLib.busGetChannelData(0, BUS_CHANNELDATA_CARD_TYPE, &value, 0),
                 BusStatus(BUS_ERR_PARAM));
        QCOMPARE(BusLib.busGetChannelData(0, 999, &value, 4), BusStatus(BUS_ERR_NOT_IMPLEMENTED));
        QCOMPARE(BusLib.busOpenChannel(DevsimChannelCount(), 0), BusStatus(BUS_ERR_NOT_FOUND));
        QCOMPARE(BusLib.nvFlashLeds(12345, BUS_LED_ALL_ON, 300), BusStatus(BUS_ERR_INVALID_HANDLE));
        // The result is a handle when it is zero or above. A real one is needed for the two calls
        // below, as an unknown handle is refused for itself and would hide the check of the other
        // arguments.
        const BusStatus handle = BusLib.busOpenChannel(0, 0);
        QVERIFY(handle >= 0);
        QCOMPARE(BusLib.nvFlashLeds(handle, 7, 300), BusStatus(BUS_ERR_PARAM));
        QCOMPARE(BusLib.nvFlashLeds(handle, BUS_LED_ALL_ON, -1), BusStatus(BUS_ERR_PARAM));
    }

    // The function list applies one macro to each group of entry points. The two unused groups
    // expand to a check, the called and the empty ones to nothing. A check calls its member
    // without arguments and prints the member's name when it fails, so an entry moved to another
    // group changes what is tested here.
    void entryPointsNeverCalledAnswerNotImplemented() {
#define CHECK_CALLED(name, member)
#define CHECK_UNUSED(name, member) QVERIFY2(BusLib.member() == BUS_ERR_NOT_IMPLEMENTED, #member);
#define CHECK_EMPTY(member)
        BUS_FUNCTION_LIST(CHECK_CALLED, CHECK_UNUSED, CHECK_UNUSED, CHECK_EMPTY)
#undef CHECK_CALLED
#undef CHECK_UNUSED
#undef CHECK_EMPTY
    }

    void driverRefreshEnumeratesAnew() {
        const std::int32_t before = DevsimChannelCount();
        home->ChangeDevice(10003, [](Devsim::TDevice& device) { device.Plugged = false; });
        // The driver keeps its enumeration until it is loaded again.
        QCOMPARE(DevsimChannelCount(), before);
        RefreshBusDriver();
        // Device 10003 accounts for one channel, so the count falls by exactly one, and it returns
        // to the old value once the device is plugged in and the driver refreshed.
        QCOMPARE(DevsimChannelCount(), before - 1);
        QCOMPARE(DevsimChannel(10003, false), -1);
        home->ChangeDevice(10003, [](Devsim::TDevice& device) { device.Plugged = true; });
        RefreshBusDriver();
        QCOMPARE(DevsimChannelCount(), before);
        QVERIFY(DevsimChannel(10003, false) >= 0);
    }

    void ledFlashesAreRecorded() {
        const std::int32_t channel = DevsimChannel(10002, false);
        const BusStatus handle = BusLib.busOpenChannel(channel, 0);
        QVERIFY(handle >= 0);
        // Two rounds of on and off make the four records counted below.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(BusLib.nvFlashLeds(handle, BUS_LED_ALL_ON, 300), BusStatus(BUS_OK));
            QCOMPARE(BusLib.nvFlashLeds(handle, BUS_LED_ALL_OFF, 300), BusStatus(BUS_OK));
        }
        const Devsim::TDevice device = home->Device(10002);
        QCOMPARE(device.Flashes.size(), size_t(4));
        for (size_t i = 0; i < device.Flashes.size(); ++i) {
            // On is recorded as 0 and off as 1, so the actions read 0, 1, 0, 1 in the order of the
            // calls.
            QCOMPARE(device.Flashes[i].Action, int(i % 2));
            // Two flashes may fall in the same millisecond, so the times must not go back but need
            // not grow.
            QVERIFY(i == 0 || device.Flashes[i].TimeMs >= device.Flashes[i - 1].TimeMs);
        }
        QVERIFY(home->Device(10001).Flashes.empty());

        // An unplugged device does not flash.
        home->ChangeDevice(10002, [](Devsim::TDevice& changed) { changed.Plugged = false; });
        // The handle from before the unplugging is still known, so the answer is that the device
        // is missing, not that the handle is invalid. The refused flash leaves no record: the
        // count stays at four.
        QCOMPARE(BusLib.nvFlashLeds(handle, BUS_LED_ALL_ON, 300), BusStatus(BUS_ERR_NOT_FOUND));
        QCOMPARE(home->Device(10002).Flashes.size(), size_t(4));
    }
};

QTEST_GUILESS_MAIN(TestDevsimChannels)
#include "test_devsim_channels.moc"
