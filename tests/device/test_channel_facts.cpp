// The CAN channels as the driver lists them, against the simulated devices.

#include "device/channel_facts.h"
#include "device/products.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"

#include <QTest>

#include <algorithm>
#include <memory>

namespace {

constexpr std::uint32_t UsbCorvanePlus = 10001; // two channels on USB
constexpr std::uint32_t UsbLegacy = 10008;      // hardware type 48
constexpr std::uint32_t UsbPrototype = 10011;   // a product outside the table
constexpr std::uint32_t NetworkTessel = 10005;  // hardware type 70, kept connection

// Says only that the serial number occurs, not how often; the test counts rows separately.
bool Listed(const std::vector<TChannelFacts>& channels, std::uint32_t serial) {
    return std::any_of(channels.begin(), channels.end(),
                       [&](const TChannelFacts& facts) { return facts.SerialNumber == serial; });
}

} // namespace

class TestChannelFacts : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;

private slots:
    // QtTest runs this before each data row as well, so every row has its own simulated devices.
    // If the check fails, the row's test function is not run.
    void init() {
        home = StartDevsimCase();
        QVERIFY(home);
    }
    void cleanup() { FinishDevsimCase(home); }

    // The flag anyDevice admits a product outside the table, but not hardware type 48: that row
    // sets the flag and still expects no listing.
    void listedChannelsFollowTheRowRules_data() {
        QTest::addColumn<uint>("serial");
        QTest::addColumn<bool>("anyDevice");
        QTest::addColumn<bool>("listed");
        // The casts matter because the type of a cell has to match the type of its column.
        QTest::newRow("known product") << uint(UsbCorvanePlus) << false << true;
        QTest::newRow("type 48") << uint(UsbLegacy) << true << false;
        QTest::newRow("unknown product") << uint(UsbPrototype) << false << false;
        QTest::newRow("unknown product, any device") << uint(UsbPrototype) << true << true;
        QTest::newRow("network channel") << uint(NetworkTessel) << false << true;
    }
    void listedChannelsFollowTheRowRules() {
        QFETCH(uint, serial);
        QFETCH(bool, anyDevice);
        QFETCH(bool, listed);
        const std::vector<TChannelFacts> channels = ListedChannels(anyDevice);
        QCOMPARE(Listed(channels, serial), listed);
        // One row for a device, its first channel.
        QCOMPARE(std::count_if(channels.begin(), channels.end(),
                               [](const TChannelFacts& facts) {
                                   // Checked in every row, whichever serial number the row is
                                   // about. This device has two channels, so a list with a row for
                                   // each channel would count 2.
                                   return facts.SerialNumber == UsbCorvanePlus;
                               }),
                 1);
    }

    void networkChannelNamesItsHost() {
        const std::vector<TChannelFacts> channels = ListedChannels(false);
        const auto tessel = std::find_if(channels.begin(), channels.end(), [](const auto& facts) {
            return facts.SerialNumber == NetworkTessel;
        });
        // A failed QVERIFY leaves the function, so the end iterator is not dereferenced below.
        QVERIFY(tessel != channels.end());
        QVERIFY(tessel->IsRemote());
        QVERIFY(!tessel->RemoteHostName.isEmpty());
    }

    // The type 48 device appears here although it is never listed: reading the device of a given
    // channel does not apply the rules of the list.
    void channelDeviceHasItsKind_data() {
        QTest::addColumn<uint>("serial");
        QTest::addColumn<int>("hwType");
        QTest::addColumn<bool>("remote");
        QTest::newRow("USB") << uint(UsbCorvanePlus) << int(HwTypeUsb) << false;
        QTest::newRow("type 48") << uint(UsbLegacy) << int(HwTypeLegacy) << false;
        QTest::newRow("type 70") << uint(NetworkTessel) << int(HwTypeNetwork) << true;
    }
    void channelDeviceHasItsKind() {
        QFETCH(uint, serial);
        QFETCH(int, hwType);
        QFETCH(bool, remote);
        // Channel numbers depend on the simulated devices present, so the number is looked up by
        // serial number.
        const std::int32_t channel = DevsimChannel(serial, remote);
        const std::optional<TVelm> device = ReadChannelDevice(channel);
        // The optional must hold a device before the lines below dereference it.
        QVERIFY(device);
        QCOMPARE(device->SerialNumber, std::int32_t(serial));
        QCOMPARE(device->HWType, hwType);
        QCOMPARE(bool(device->IsRemote), remote);
        QCOMPARE(device->Channel, channel);
        QVERIFY(device->Password.isEmpty());
        QVERIFY(ChannelHoldsDevice(channel, std::int32_t(serial)));
        // A different serial number on the same channel has to be refused: for 10001 the check
        // asks for 10002, which exists but sits on another channel.
        QVERIFY(!ChannelHoldsDevice(channel, std::int32_t(serial) + 1));
        // A device's second channel is no device of its own.
        if (serial == UsbCorvanePlus)
            QVERIFY(!ReadChannelDevice(DevsimChannel(serial, false, 1)));
    }

    void missingChannel() {
        QVERIFY(!ReadChannelDevice(-1));
        // Channels count from zero, so the channel count is the first number past the end; -1
        // tests the other side.
        QVERIFY(!ReadChannelDevice(ChannelCount()));
        QVERIFY(!ChannelHoldsDevice(ChannelCount(), int(UsbCorvanePlus)));
        QVERIFY(!CardTypeOf(59));
        // The same verdicts on types 48 and 70 as in the rows of the channel list, asked of the
        // rule directly.
        QVERIFY(!IsListedCardType(48));
        QVERIFY(IsListedCardType(70));
    }
};

// Runs the tests with a QCoreApplication and so without a display. The moc file has to be included
// after the class because its Q_OBJECT stands in a source file.
QTEST_GUILESS_MAIN(TestChannelFacts)
#include "test_channel_facts.moc"
