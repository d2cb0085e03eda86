/*
 * Checks how TWirelessNetwork turns raw scan values into the ones it presents. A data table pairs
 * a capability word and two cipher elements with the expected mode, privacy, encryption index and
 * cipher answers, and Network builds the object for each row. The other tests cover the narrowing
 * done by Assign and the comparison made by SameBss. No session or worker is involved, so the
 * tests are independent of each other.
 */
#include "device/wireless_network.h"
#include "session_fixture.h"

#include <QTest>

namespace {

// Marks an element the network does not have. An element of all zeros is a different value,
// because the third field here is 255.
constexpr CipherInfoElement Absent{0, 0, 255, 0};

// Sets just the three inputs of the table; everything else keeps its default, so the expected
// values must follow from these alone.
TWirelessNetwork Network(std::uint16_t capability, CipherInfoElement wpa, CipherInfoElement rsn) {
    TWirelessNetwork network;
    network.Capability = capability;
    network.WpaInfo = wpa;
    network.RsnInfo = rsn;
    return network;
}

} // namespace

// Needed before the type can be a column or be fetched, and it must stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(CipherInfoElement)

class TestWirelessNetwork : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        TFakeLibrary fake;
        QVERIFY(fake.Load());
    }

    void derivedValues_data() {
        QTest::addColumn<int>("capability");
        QTest::addColumn<CipherInfoElement>("wpa");
        QTest::addColumn<CipherInfoElement>("rsn");
        QTest::addColumn<int>("modeIndex");
        QTest::addColumn<QString>("modeText");
        QTest::addColumn<QString>("privacy");
        QTest::addColumn<int>("encryptionIndex");
        QTest::addColumn<bool>("tkipGroup");
        QTest::addColumn<bool>("tkipPairwise");
        QTest::addColumn<bool>("ccmpGroup");
        QTest::addColumn<bool>("ccmpPairwise");

        // The rows show that the two lowest capability bits choose the mode: 1 gives index 0, 2
        // gives index 1, while 0 and 3 give -1 and an empty text. Bit 0x10 alone decides the
        // privacy text. Protected without any element yields encryption index 2.
        QTest::newRow("protected without elements")
            << 0x0011 << Absent << Absent << 0 << "Infrastruture"
            << "Protected" << 2 << false << false << false << false;
        QTest::newRow("open ad hoc") << 0x0002 << Absent << Absent << 1 << "Adhoc"
                                     << "Open" << 0 << false << false << false << false;
        QTest::newRow("mode bits 3") << 0x0003 << Absent << Absent << -1 << ""
                                     << "Open" << 0 << false << false << false << false;
        QTest::newRow("mode bits 0") << 0x0010 << Absent << Absent << -1 << ""
                                     << "Protected" << 2 << false << false << false << false;
        QTest::newRow("wpa2 psk ccmp")
            << 0x0011 << Absent << CipherInfoElement{0, 0, 4, 0x0000004A} << 0 << "Infrastruture"
            << "Protected" << 4 << false << false << true << true;
        // 0x29 and the 0x2A of the next row differ only in their two lowest bits. The TKIP answers
        // stay the same, but the encryption index changes from -1 to 3.
        QTest::newRow("wpa enterprise tkip")
            << 0x0011 << CipherInfoElement{0, 0, 2, 0x00000029} << Absent << 0 << "Infrastruture"
            << "Protected" << -1 << true << true << false << false;
        QTest::newRow("wpa psk") << 0x0011 << CipherInfoElement{0, 0, 2, 0x0000002A} << Absent << 0
                                 << "Infrastruture"
                                 << "Protected" << 3 << true << true << false << false;
        // Both elements: the RSN element answers the cipher questions alone.
        QTest::newRow("mixed, rsn wins")
            << 0x0011 << CipherInfoElement{0, 0, 2, 0x0000002A}
            << CipherInfoElement{0, 0, 4, 0x0000024A} << 0 << "Infrastruture"
            << "Protected" << 4 << false << true << true << true;
        // The two questions part here: the RSN element ending in 0x49 does not qualify as PSK, so
        // the encryption index falls back to the WPA element and becomes 3. The cipher answers
        // still come from RSN, hence CCMP and no TKIP.
        QTest::newRow("rsn not psk, wpa psk")
            << 0x0011 << CipherInfoElement{0, 0, 2, 0x0000002A}
            << CipherInfoElement{0, 0, 4, 0x00000049} << 0 << "Infrastruture"
            << "Protected" << 3 << false << false << true << true;
    }
    void derivedValues() {
        QFETCH(int, capability);
        QFETCH(CipherInfoElement, wpa);
        QFETCH(CipherInfoElement, rsn);
        const TWirelessNetwork network = Network(std::uint16_t(capability), wpa, rsn);
        QTEST(network.OperationalModeIndex(), "modeIndex");
        QTEST(network.OperationalModeText(), "modeText");
        QTEST(network.PrivacyText(), "privacy");
        QTEST(network.EncryptionModeIndex(), "encryptionIndex");
        QTEST(network.UsesTkip(CipherGroup), "tkipGroup");
        QTEST(network.UsesTkip(CipherPairwise), "tkipPairwise");
        QTEST(network.UsesCcmp(CipherGroup), "ccmpGroup");
        QTEST(network.UsesCcmp(CipherPairwise), "ccmpPairwise");
        // A kind of 3 is answered with false even in the rows where both CCMP answers are true, so
        // kinds cannot be combined.
        QVERIFY(!network.UsesCcmp(3));
    }

    void assignKeepsLowBytes() {
        TWirelessNetwork::TScanOutputs outputs;
        outputs.Rssi = -60;
        // Keeping the low byte turns 0x10b into 0x0b, which is 11, and 0x201 into 1. Capability
        // keeps 16 bits, so 0x10011 becomes 0x11, while TypeWpa keeps its full width.
        outputs.Channel = 0x10b;
        outputs.BssType = 0x201;
        outputs.Capability = 0x10011;
        outputs.TypeWpa = 0x12345678;
        // Twelve bytes are the eleven written here plus the terminator. The name must end at the
        // embedded zero, so "junk" may not appear, and its bytes are read as Latin-1.
        std::memcpy(outputs.Ssid, "Caf\xe9-\xd8\0junk", 12);
        TWirelessNetwork network;
        network.Assign(outputs);
        QCOMPARE(network.Rssi, std::int8_t(-60));
        QCOMPARE(network.Channel, std::uint8_t(11));
        QCOMPARE(network.BssType, std::uint8_t(1));
        QCOMPARE(network.Capability, std::uint16_t(0x11));
        QCOMPARE(network.TypeWpa, 0x12345678);
        QCOMPARE(network.SSID, QStringLiteral("Café-Ø"));
    }

    void sameBssByAddressOnly() {
        TWirelessNetwork a, b;
        a.SSID = QStringLiteral("one");
        b.SSID = QStringLiteral("two");
        a.MacAddress = b.MacAddress =
            NetAddress{NET_ADDRESS_MAC, {0, 0x11, 0x22, 0x33, 0x44, 0x55}};
        QCOMPARE(a.MacAddressText(), QStringLiteral("00:11:22:33:44:55"));
        QVERIFY(TWirelessNetwork::SameBss(a, b));
        // Changing the last byte alone is enough to make it another BSS, just as different names
        // above were not.
        b.MacAddress.Bytes[5] = 0x56;
        QVERIFY(!TWirelessNetwork::SameBss(a, b));
    }
};

QTEST_GUILESS_MAIN(TestWirelessNetwork)
#include "test_wireless_network.moc"
