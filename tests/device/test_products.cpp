/*
 * Checks the rules that judge a device from plain values: its product number, hardware type,
 * driver name and firmware, along with the length limit for passwords. No simulated device takes
 * part. In the table tests a function ending in _data fills the rows, and Qt Test then calls the
 * function of the same name once for each row. A product number travels as a high and a low word
 * whose hexadecimal digits are the decimal digits of the printed number. The one lasting state is
 * a user setting, which the password test removes before and after its use.
 */
#include "device/eligibility.h"
#include "device/products.h"
#include "device/velm.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTest>

// The tests share no members and need no init or cleanup, so they don't depend on the order they
// run in.
class TestProducts : public QObject {
    Q_OBJECT

private slots:
    // The rules that refuse a device, by its product, the way it is reached
    // and its firmware.
    void eligibility_data() {
        QTest::addColumn<quint32>("low");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("anyDevice");
        // The enum travels as an int, so it needs no metatype declaration to be a table column.
        QTest::addColumn<int>("refusal");
        QTest::newRow("known by USB") << EanCorvanePlus << false << false << int(TRefusal::None);
        QTest::newRow("known over the network")
            << EanCorvanePlus << true << false << int(TRefusal::None);
        QTest::newRow("Hallgard Link3 by USB")
            << EanHallgardLink3 << false << false << int(TRefusal::None);
        // Any device is allowed here and the refusal still stands, so the network rule is not one
        // that the option lifts.
        QTest::newRow("Hallgard Link3 over the network")
            << EanHallgardLink3 << true << true << int(TRefusal::RemoteHallgard);
        QTest::newRow("another of the maker's")
            << 0x10902999u << false << false << int(TRefusal::UnknownProduct);
        // The same number as in the row above: allowing any device is what turns the refusal into
        // none.
        QTest::newRow("another of the maker's, any")
            << 0x10902999u << true << true << int(TRefusal::None);
    }
    void eligibility() {
        QFETCH(quint32, low);
        QFETCH(bool, remote);
        QFETCH(bool, anyDevice);
        QFETCH(int, refusal);
        QCOMPARE(int(ProductRefusal(MakerEanHigh, low, remote, anyDevice)), refusal);
    }

    // Only a hardware type 48 device needs firmware 1.8.766 or newer.
    void oldFirmware_data() {
        QTest::addColumn<int>("hwType");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("build");
        QTest::addColumn<bool>("old");
        // The numbers are compared from the major one down, and the first difference decides. So
        // 1.7.999 is old despite its higher build, 2.0.0 is new despite its zeros, and 0.9.900 is
        // old although both 9 and 900 exceed 8 and 766.
        QTest::newRow("1.8.765") << int(HwTypeLegacy) << 1 << 8 << 765 << true;
        QTest::newRow("1.8.766") << int(HwTypeLegacy) << 1 << 8 << 766 << false;
        QTest::newRow("1.7.999") << int(HwTypeLegacy) << 1 << 7 << 999 << true;
        QTest::newRow("2.0.0") << int(HwTypeLegacy) << 2 << 0 << 0 << false;
        QTest::newRow("0.9.900") << int(HwTypeLegacy) << 0 << 9 << 900 << true;
        QTest::newRow("another type, 1.8.765") << int(HwTypeUsb) << 1 << 8 << 765 << false;
    }
    void oldFirmware() {
        QFETCH(int, hwType);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, build);
        QFETCH(bool, old);
        TVelm device;
        device.HWType = hwType;
        // The array runs from build to major: 1.8.765 is stored as 765, 0, 8, 1.
        device.FirmwareRevision = {std::uint16_t(build), 0, std::uint16_t(minor),
                                   std::uint16_t(major)};
        QCOMPARE(HasOldFirmware(device), old);
    }

    void listing_data() {
        QTest::addColumn<quint32>("high");
        QTest::addColumn<quint32>("low");
        QTest::addColumn<bool>("anyDevice");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("name");
        QTest::newRow("known") << 0x20555u << 0x10001045u << false << true << "Norvel Corvane Plus";
        QTest::newRow("shared name")
            << 0x20555u << 0x10001076u << false << true << "Norvel Corvane v2";
        // Listed and named are separate questions: a known product may have only the placeholder
        // for a name, so the name can't be used to tell whether a product is known.
        QTest::newRow("known without name")
            << 0x20555u << 0x10902137u << false << true << "(Unknown product name)";
        QTest::newRow("other of the maker")
            << 0x20555u << 0x10902999u << false << false << "(Unknown product name)";
        QTest::newRow("other of the maker, any")
            << 0x20555u << 0x10902999u << true << true << "(Unknown product name)";
        // The name is looked up by the low word alone, so another maker's number still yields a
        // name. Only the listing looks at the high word.
        QTest::newRow("foreign high word")
            << 0x40123u << 0x10001045u << false << false << "Norvel Corvane Plus";
    }
    void listing() {
        QFETCH(quint32, high);
        QFETCH(quint32, low);
        QFETCH(bool, anyDevice);
        QTEST(IsListedProduct(high, low, anyDevice), "listed");
        QTEST(ProductName(low), "name");
    }

    // The digits of both words are joined and then split 2-5-5-1: 20555 and 10001045 make
    // 2055510001045, printed as 20-55510-00104-5.
    void eanText() {
        QCOMPARE(EanText(0x20555, 0x10001045), QStringLiteral("20-55510-00104-5"));
        QCOMPARE(EanText(0x20555, 0x10902137), QStringLiteral("20-55510-90213-7"));
    }

    // What a person types for a product: a mistyped digit or a stray hyphen
    // names no product, rather than one that no device is.
    void productNumbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("high");
        QTest::addColumn<quint32>("low");
        // The last digit is the EAN-13 check digit. The first twelve digits, weighted 1 and 3 in
        // turn, add up to 45 here, and 5 more reach the next multiple of ten, so 5 is right and
        // the 4 further down is refused.
        QTest::newRow("printed") << "20-55510-00104-5" << true << 0x20555u << 0x10001045u;
        QTest::newRow("without hyphens") << "2055510001045" << true << 0x20555u << 0x10001045u;
        // Eight digits alone are taken as the low word and the maker's high word is filled in. The
        // check digit still covers all thirteen digits, so 10902113 passes and 10902114 doesn't.
        QTest::newRow("low word") << "10902113" << true << 0x20555u << 0x10902113u;
        QTest::newRow("another maker") << "40-12310-00104-8" << true << 0x40123u << 0x10001048u;
        QTest::newRow("wrong check digit") << "20-55510-00104-4" << false << 0u << 0u;
        QTest::newRow("low word, wrong check digit") << "10902114" << false << 0u << 0u;
        // These are the digits of the first row with a correct check digit; the position of the
        // hyphens alone makes the text invalid.
        QTest::newRow("hyphens elsewhere") << "205-5510-00104-5" << false << 0u << 0u;
        QTest::newRow("too few digits") << "20-55510-0010" << false << 0u << 0u;
        QTest::newRow("letters") << "abc" << false << 0u << 0u;
        // The words are stored as hexadecimal, but what is typed must be decimal digits, so the a
        // is refused.
        QTest::newRow("hexadecimal low word") << "1000104a" << false << 0u << 0u;
        QTest::newRow("empty") << "" << false << 0u << 0u;
    }
    void productNumbers() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<TProductNumber> number = ParseProductNumber(text);
        QCOMPARE(number.has_value(), valid);
        // The zeros in the invalid rows are fillers and are not compared.
        if (number) {
            QTEST(number->EanHigh, "high");
            QTEST(number->EanLow, "low");
        }
    }

    void groups() {
        QCOMPARE(ProductGroup(EanCorvanePlusHsHs), GroupA);
        QCOMPARE(ProductGroup(EanHallgardLink3), GroupB);
        QCOMPARE(ProductGroup(EanCorvaneV2b), GroupC);
        QCOMPARE(ProductGroup(EanTeslEvk), GroupD);
        // A product may have a constant of its own and still belong to no group.
        QCOMPARE(ProductGroup(EanTeslUnnamed), GroupNone);
    }

    void deviceKind_data() {
        QTest::addColumn<int>("hardwareType");
        QTest::addColumn<quint32>("eanLow");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<int>("hwType");
        QTest::addColumn<int>("isRemote");
        QTest::newRow("48") << 48 << EanTesl << "kvpcicanii" << true << 2 << 0;
        QTest::newRow("58") << 58 << EanCorvanePlus << "usbcan" << true << 1 << 0;
        // For type 64 the product is looked at before the driver: this row and the next share the
        // driver ncanyr0, yet this one is type 3 and local while the other is type 6 and remote.
        QTest::newRow("64 hallgard") << 64 << EanHallgardLink3 << "ncanyr0" << true << 3 << 0;
        QTest::newRow("64 network driver") << 64 << EanCorvanePlus << "ncanyr0" << true << 6 << 1;
        QTest::newRow("64 usb") << 64 << EanCorvanePlus << "usbcan" << true << 4 << 0;
        // A driver name that is only the beginning of the network driver's name doesn't match it,
        // so the device counts as local.
        QTest::newRow("64 short name") << 64 << EanCorvanePlus << "ncan" << true << 4 << 0;
        QTest::newRow("70") << 70 << EanTesl << "" << true << 5 << 1;
        QTest::newRow("other") << 12 << EanTesl << "" << false << 0 << 0;
    }
    void deviceKind() {
        QFETCH(int, hardwareType);
        QFETCH(quint32, eanLow);
        QFETCH(QString, driver);
        std::int32_t hwType = 0;
        std::uint8_t isRemote = 0;
        // This call fills hwType and isRemote, so it has to come before the two checks that read
        // them.
        QTEST(DeviceKind(hardwareType, eanLow, driver, hwType, isRemote), "usable");
        QTEST(int(hwType), "hwType");
        QTEST(int(isRemote), "isRemote");
    }

    void passwordLimit() {
        QStandardPaths::setTestModeEnabled(true);
        // A value left by an earlier run would hide the built-in substitute that the second
        // comparison expects.
        QSettings().remove(QStringLiteral("Login/OverlongPasswordSubstitute"));
        // 31 characters is the longest password sent as it is. With one more, the whole password
        // is replaced by the substitute and not cut to length.
        const QString password31(31, QLatin1Char('p'));
        QCOMPARE(PasswordToSend(password31), password31);
        QCOMPARE(PasswordToSend(password31 + QLatin1Char('x')), QStringLiteral("zeroVovu"));
        // The substitute is the user's setting.
        QSettings().setValue(QStringLiteral("Login/OverlongPasswordSubstitute"),
                             QStringLiteral("other"));
        // The new value takes effect at the next call, so the setting is not remembered from the
        // first one.
        QCOMPARE(PasswordToSend(password31 + QLatin1Char('x')), QStringLiteral("other"));
        QSettings().remove(QStringLiteral("Login/OverlongPasswordSubstitute"));
    }
};

QTEST_GUILESS_MAIN(TestProducts)
#include "test_products.moc"
