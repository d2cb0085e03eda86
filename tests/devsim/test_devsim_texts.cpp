// Calls of the simulated remote device library that need no device: key
// derivation, the device's check of a configuration document, and texts.

#include "device/device_libraries.h"
#include "devsim/config_builder.h"
#include "devsim/devsim_home.h"

#include <QTest>

#include <cstring>
#include <memory>

// Checks the remote library's text and key functions by calling them through RemoteLib and
// comparing the status, the text written and the bytes around it. The library is loaded once
// before the first test and unloaded after the last, so the tests share it along with the home
// object. Most tests are table-driven: a slot ending in _data fills rows, and Qt Test runs the
// slot of the same name once for each row. Document tests go through Verify, which turns a status
// and a reason into one comparable text. Buffers are often filled with '#' beforehand, so that a
// missing terminator, a stale result or a write past the stated size shows up.
class TestDevsimTexts : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;

    // Runs the device's check; the reason, or "ok" when accepted.
    static QByteArray Verify(const QByteArray& document) {
        char reason[4096];
        // With the '#' fill, an accepted document passes only if the library itself wrote an empty
        // reason. A buffer left untouched would give "ok with a reason?" and fail the row.
        std::memset(reason, '#', sizeof reason);
        const NvrStatus status = RemoteLib.nvrConfigVerifyXml(document.constData(), reason, 4096);
        if (status == NVR_OK)
            return reason[0] == '\0' ? QByteArray("ok") : QByteArray("ok with a reason?");
        // Any status other than acceptance or rejection comes back as its number, so it cannot
        // match an expected reason and the failure output shows the code.
        return status == NVR_ERR_REJECTED ? QByteArray(reason) : QByteArray::number(status);
    }

private slots:
    // The order matters: the home must exist and be valid before the library is loaded, and
    // unloading first makes sure that LoadRemoteLibrary starts with nothing loaded earlier.
    void initTestCase() {
        home = std::make_unique<TDevsimHome>();
        QVERIFY(home->IsValid());
        UnloadAllLibrariesForTesting();
        LoadRemoteLibrary();
    }
    // Runs in the reverse order of the setup: the library is unloaded while the home still exists,
    // and only then is the home destroyed.
    void cleanupTestCase() {
        UnloadAllLibrariesForTesting();
        home.reset();
    }

    // The test vectors of IEEE 802.11i, annex H.4.
    void wpaKeysFollowIeee80211i_data() {
        QTest::addColumn<QByteArray>("passphrase");
        QTest::addColumn<QByteArray>("ssid");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("password/IEEE")
            << QByteArray("password") << QByteArray("IEEE")
            << QByteArray("f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e");
        QTest::newRow("ThisIsAPassword")
            << QByteArray("ThisIsAPassword") << QByteArray("ThisIsASSID")
            << QByteArray("0dc0d6eb90555ed6419756b9a15ec3e3209b63df707dd508d14581f8982721af");
        // A 32-byte SSID is the longest accepted; the refusal table below has the row with 33.
        QTest::newRow("32 a, 32 Z")
            << QByteArray(32, 'a') << QByteArray(32, 'Z')
            << QByteArray("becb93866bb8c3832cb777c2f559807c8c59afcb6eae734885001300a981cc62");
    }
    // The expected key is 64 hexadecimal digits, that is 256 bits. The buffer is four bytes longer
    // than the size the library may fill, and the first of these must still hold '#' after the
    // call.
    void wpaKeysFollowIeee80211i() {
        QFETCH(QByteArray, passphrase);
        QFETCH(QByteArray, ssid);
        char key[NVR_WPA_KEY_SIZE + 4];
        std::memset(key, '#', sizeof key);
        QCOMPARE(RemoteLib.nvrNetworkGenerateWpaKeys(passphrase.constData(), ssid.constData(), key),
                 NvrStatus(NVR_OK));
        QTEST(QByteArray(key), "key");
        QCOMPARE(key[NVR_WPA_KEY_SIZE], '#');
    }

    // Each row breaks one rule and keeps the other argument acceptable. Lengths 7 and 64 lie just
    // outside the 8 to 63 characters of a passphrase, and the row with the tab has a valid length,
    // so only the character itself can cause the refusal.
    void wpaKeysRefuseWhatNoStationTakes_data() {
        QTest::addColumn<QByteArray>("passphrase");
        QTest::addColumn<QByteArray>("ssid");
        QTest::newRow("7 characters") << QByteArray("1234567") << QByteArray("Net");
        QTest::newRow("64 characters") << QByteArray(64, 'a') << QByteArray("Net");
        QTest::newRow("control character") << QByteArray("pass\tword") << QByteArray("Net");
        QTest::newRow("empty SSID") << QByteArray("password") << QByteArray();
        QTest::newRow("33 character SSID") << QByteArray("password") << QByteArray(33, 'S');
    }
    void wpaKeysRefuseWhatNoStationTakes() {
        QFETCH(QByteArray, passphrase);
        QFETCH(QByteArray, ssid);
        // The old content proves that a refused call empties the output: without it, a key left
        // untouched could pass for a cleared one.
        char key[NVR_WPA_KEY_SIZE] = "stale";
        QCOMPARE(RemoteLib.nvrNetworkGenerateWpaKeys(passphrase.constData(), ssid.constData(), key),
                 NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(key[0], '\0');
    }

    // The expected list follows the argument order key1 to key4, then key128. A 64-bit key has 10
    // hexadecimal digits (5 bytes) and the 128-bit key 26 (13 bytes).
    void wepKeysFromAPassphrase_data() {
        QTest::addColumn<QByteArray>("passphrase");
        QTest::addColumn<QByteArrayList>("keys");
        // 64-bit keys: the passphrase folded into a seed for the generator
        // x = x * 0x343fd + 0x269ec3, a key byte from bits 16 to 23; the
        // 128-bit key: MD5 of the passphrase repeated to 64 bytes.
        QTest::newRow("forklift") << QByteArray("forklift")
                                  << QByteArrayList{"a327b3b4f7", "cd1ab29d37", "0a9908d9b8",
                                                    "153e756da0", "da8643bda3a40de58ea02b469d"};
        // A single character is enough. With the seed 0x61, the first step gives 0x61 * 0x343fd +
        // 0x269ec3 = 0x16361a0; bits 16 to 23 are 0x63, the first byte of key1.
        QTest::newRow("one character")
            << QByteArray("a")
            << QByteArrayList{"63cace42d9", "f201f42a09", "d275059af9", "b4721c60fd",
                              "014842d480b571495a4a036379"};
    }
    void wepKeysFromAPassphrase() {
        QFETCH(QByteArray, passphrase);
        QFETCH(QByteArrayList, keys);
        // The sizes the configuration reader uses, with a guard byte each.
        char key1[12], key2[12], key3[12], key4[12], key128[28];
        // Ten digits and a terminator fill indexes 0 to 10, so index 11 is the guard; for the
        // 128-bit key, 26 digits and a terminator leave index 27.
        for (char* key : {key1, key2, key3, key4})
            key[11] = '#';
        key128[27] = '#';
        QCOMPARE(RemoteLib.nvrNetworkGenerateWepKeys(passphrase.constData(), key1, key2, key3, key4,
                                                     key128),
                 NvrStatus(NVR_OK));
        // The extra parentheses keep the commas of the braced list from being read as separate
        // macro arguments.
        QCOMPARE((QByteArrayList{key1, key2, key3, key4, key128}), keys);
        for (char* key : {key1, key2, key3, key4})
            QCOMPARE(key[11], '#');
        QCOMPARE(key128[27], '#');

        char unused[12];
        // key1 still holds the text of the successful call above, so finding it empty afterwards
        // shows that the refusal cleared it.
        QCOMPARE(RemoteLib.nvrNetworkGenerateWepKeys("", key1, key2, key3, key4, key128),
                 NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(key1[0], '\0');
        // The passphrase is acceptable, as the one-character row shows; a single null output is
        // enough to have the whole call refused.
        QCOMPARE(RemoteLib.nvrNetworkGenerateWepKeys("x", key1, unused, nullptr, key4, key128),
                 NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrNetworkGenerateWepKeys(nullptr, key1, key2, key3, key4, key128),
                 NvrStatus(NVR_ERR_PARAMETER));
    }

    void deviceChecksTheDocument_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("verdict");
        // Builds a fresh configuration for each row, so a change never carries over to the next.
        // The parameter is auto because every lambda passed in has its own type. The verdict is
        // compared as a whole, so rewording a reason in the library breaks its row here.
        const auto row = [](const char* name, auto change, const char* verdict) {
            TConfigBuilder config;
            change(config);
            QTest::newRow(name) << config.Document() << QByteArray(verdict);
        };
        using B = TConfigBuilder;
        row(
            "as the program writes it", [](B&) {}, "ok");
        // WepKeys counts from 0 while the reasons count from 1, so the key not set here is key3.
        // Digits may be in either case, and a key left empty does not make the document invalid.
        row(
            "WEP64 with keys, one empty",
            [](B& c) {
                c.Encryption = QStringLiteral("WEP64");
                c.Passphrase.clear();
                c.WepKeys[0] = QStringLiteral("0123456789");
                c.WepKeys[1] = QStringLiteral("ABCDEFabcd");
                c.WepKeys[3] = QStringLiteral("0000000000");
            },
            "ok");
        row(
            "static address",
            [](B& c) {
                c.AddressType = QStringLiteral("STATIC");
                c.Address = QStringLiteral("192.168.1.20");
                c.Netmask = QStringLiteral("255.255.255.0");
            },
            "ok");
        row(
            "words in any letter case", [](B& c) { c.Encryption = QStringLiteral("wpa2"); }, "ok");
        // An empty port is accepted, whereas the port 0 further down is refused: leaving the value
        // out is not the same as giving zero.
        row(
            "no port", [](B& c) { c.Port.clear(); }, "ok");
        row(
            "version", [](B& c) { c.Version = QStringLiteral("4.2"); }, "VERSION must be 4.3.");
        row(
            "family", [](B& c) { c.Family = QStringLiteral("toaster"); },
            "PRODUCTFAMILY must be corvane or tessel.");
        row(
            "channel 0", [](B& c) { c.Channel = QStringLiteral("0"); },
            "NETWORK channel must be a number from 1 to 14.");
        row(
            "channel 15", [](B& c) { c.Channel = QStringLiteral("15"); },
            "NETWORK channel must be a number from 1 to 14.");
        // 14 passes the range check of 1 to 14, so this row reaches the separate comparison with
        // the regulatory domain.
        row(
            "channel 14 in Europe", [](B& c) { c.Channel = QStringLiteral("14"); },
            "REGION_SETTINGS regulatory_domain does not allow the channel of NETWORK.");
        row(
            "port 0", [](B& c) { c.Port = QStringLiteral("0"); },
            "NETWORK port must be a number from 1 to 65535.");
        row(
            "port 65536", [](B& c) { c.Port = QStringLiteral("65536"); },
            "NETWORK port must be a number from 1 to 65535.");
        row(
            "port with a sign", [](B& c) { c.Port = QStringLiteral("-1"); },
            "NETWORK port must be a number from 1 to 65535.");
        row(
            "IPv4 with five parts", [](B& c) { c.Gateway = QStringLiteral("10.0.0.0.1"); },
            "NETWORK device_gateway must be an IPv4 address such as 192.168.1.20.");
        row(
            "IPv4 above 255", [](B& c) { c.Netmask = QStringLiteral("255.256.0.0"); },
            "NETWORK device_netmask must be an IPv4 address such as 192.168.1.20.");
        row(
            "static address 0.0.0.0", [](B& c) { c.AddressType = QStringLiteral("STATIC"); },
            "NETWORK device_ip_addr must be a host address with a static address.");
        // Each part is a valid number, so the text passes as an IPv4 address. As a mask it fails
        // because its one bits are not contiguous: 255, then 0, then 255 again.
        row(
            "static address, holes in the mask",
            [](B& c) {
                c.AddressType = QStringLiteral("STATIC");
                c.Address = QStringLiteral("192.168.1.20");
                c.Netmask = QStringLiteral("255.0.255.0");
            },
            "NETWORK device_netmask must be a network mask with a static address.");
        row(
            "SSID of 33 characters", [](B& c) { c.Ssid = QString(33, QLatin1Char('s')); },
            "NETWORK ssid must have at most 32 characters.");
        row(
            "host name with a blank", [](B& c) { c.HostName = QStringLiteral("my host"); },
            "NETWORK host_name may hold only letters, digits and inner hyphens.");
        row(
            "operation mode", [](B& c) { c.Mode = QStringLiteral("MESH"); },
            "NETWORK operation_mode must be one of INFRASTRUCTURE, ADHOC, ANY.");
        row(
            "WPA passphrase of 7", [](B& c) { c.Passphrase = QStringLiteral("1234567"); },
            "WPA_WPA2 passphrase must have 8 to 63 printable ASCII characters.");
        // Too long has a different reason from too short: 64 characters meet the limit of 63,
        // while 7 characters get the text naming the whole range.
        row(
            "WPA passphrase of 64", [](B& c) { c.Passphrase = QString(64, QLatin1Char('p')); },
            "WPA_WPA2 passphrase must have at most 63 characters.");
        // All 63 characters are hexadecimal, so only the count is wrong; the next row has the
        // right count and wrong digits. Both get the same reason.
        row(
            "WPA key of 63 digits", [](B& c) { c.WpaKey = QString(63, QLatin1Char('a')); },
            "WPA_WPA2 key must have 64 hexadecimal digits.");
        row(
            "WPA key not hexadecimal", [](B& c) { c.WpaKey = QString(64, QLatin1Char('g')); },
            "WPA_WPA2 key must have 64 hexadecimal digits.");
        row(
            "cipher", [](B& c) { c.GroupCipher = QStringLiteral("WEP"); },
            "WPA_WPA2 group_encryption must be one of TKIP, AES.");
        // The same ten digits are accepted as a WEP64 key above; WEP128 asks for 26.
        row(
            "WEP128 key of 10 digits",
            [](B& c) {
                c.Encryption = QStringLiteral("WEP128");
                c.Passphrase.clear();
                c.WepKeys[2] = QStringLiteral("0123456789");
            },
            "WEP64_WEP128 key3 must have 26 hexadecimal digits.");
        row(
            "WEP64 key with a letter beyond F",
            [](B& c) {
                c.Encryption = QStringLiteral("WEP64");
                c.Passphrase.clear();
                c.WepKeys[0] = QStringLiteral("012345678G");
            },
            "WEP64_WEP128 key1 must have 10 hexadecimal digits.");
        row(
            "active key 5",
            [](B& c) {
                c.Encryption = QStringLiteral("WEP64");
                c.ActiveKey = QStringLiteral("5");
            },
            "WEP64_WEP128 active_key must be a number from 1 to 4.");
        row(
            "password of 32 characters",
            [](B& c) { c.ProtectionPassword = QString(32, QLatin1Char('x')); },
            "CONFIG_PROTECTION password must have at most 31 characters.");
    }
    void deviceChecksTheDocument() {
        QFETCH(QByteArray, document);
        QTEST(Verify(document), "verdict");
    }

    // These documents are written by hand because the faults lie in the framing, outside the
    // values that the builder sets.
    void deviceChecksTheFraming_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("verdict");
        QTest::newRow("not XML") << QByteArray("hello")
                                 << QByteArray("The document is not well-formed XML (line 1).");
        QTest::newRow("unclosed") << QByteArray("<NORVEL>\n<VERSION>4.3</VERSION>\n")
                                  << QByteArray("The document is not well-formed XML (line 3).");
        // The version is right, so the name of the root is the only fault.
        QTest::newRow("other root") << QByteArray("<CONFIG><VERSION>4.3</VERSION></CONFIG>")
                                    << QByteArray("The root element must be NORVEL.");
        QTest::newRow("no version")
            << QByteArray("<NORVEL/>") << QByteArray("VERSION must be 4.3.");
        // Everything except the version may be left out; a section is checked only when it is
        // present.
        QTest::newRow("only a version")
            << QByteArray("<NORVEL><VERSION>4.3</VERSION></NORVEL>") << QByteArray("ok");
        // Entities are never expanded, nor is anything fetched.
        QTest::newRow("document type")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE NORVEL [<!ENTITY a \"aaaa\">]>"
                          "<NORVEL><VERSION>4.3</VERSION></NORVEL>")
            << QByteArray("The document must not have a document type declaration.");
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE NORVEL SYSTEM \"http://example.com/x\">"
                          "<NORVEL><VERSION>4.3</VERSION></NORVEL>")
            << QByteArray("The document must not have a document type declaration.");
        // The padding sits in an XML comment, so the document stays well-formed and matches the
        // accepted row above in all but its size.
        QTest::newRow("larger than the area")
            << QByteArray("<NORVEL><VERSION>4.3</VERSION><!--" + QByteArray(65536, 'x') +
                          "--></NORVEL>")
            << QByteArray("The document is larger than the parameter area.");
    }
    void deviceChecksTheFraming() {
        QFETCH(QByteArray, document);
        QTEST(Verify(document), "verdict");
    }

    void reasonsNeverQuoteSecrets() {
        TConfigBuilder config;
        config.Passphrase = QStringLiteral("short!");
        config.ProtectionPassword = QStringLiteral("PasswordThatIsFarTooLongToBeKeptHere");
        QVERIFY(!Verify(config.Document()).contains("short!"));
        // With an acceptable passphrase the check gets past the first secret, and the protection
        // password, 36 characters against a limit of 31, becomes the fault.
        config.Passphrase = QStringLiteral("norvel-lab-2024");
        QVERIFY(!Verify(config.Document()).contains("PasswordThatIs"));

        // A reason cut to a small buffer stays terminated.
        char reason[9];
        std::memset(reason, '#', sizeof reason);
        // A size of 8 leaves room for 7 characters and the terminator, so "VERSION must be 4.3."
        // is cut to "VERSION" and index 8 stays untouched. The status remains the rejection; the
        // cut is not reported as an error.
        QCOMPARE(RemoteLib.nvrConfigVerifyXml("<NORVEL/>", reason, 8), NvrStatus(NVR_ERR_REJECTED));
        QCOMPARE(QByteArray(reason), QByteArray("VERSION"));
        QCOMPARE(reason[8], '#');
        QCOMPARE(RemoteLib.nvrConfigVerifyXml(nullptr, reason, 8), NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrConfigVerifyXml("<NORVEL/>", nullptr, 8),
                 NvrStatus(NVR_ERR_PARAMETER));
    }

    // The first two rows differ only in bit 0x10 of the capability, the privacy bit of IEEE
    // 802.11, which turns "Open" into "WEP" when neither element names a cipher. When both
    // elements do, the text lists WPA before WPA2.
    void securityTexts_data() {
        QTest::addColumn<int>("capability");
        QTest::addColumn<uint>("wpaGroup");
        QTest::addColumn<uint>("wpaList");
        QTest::addColumn<uint>("rsnGroup");
        QTest::addColumn<uint>("rsnList");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("open") << 0x01 << 255u << 0u << 255u << 0u << QByteArray("Open");
        QTest::newRow("WEP") << 0x11 << 255u << 0u << 255u << 0u << QByteArray("WEP");
        QTest::newRow("WPA2 PSK") << 0x11 << 255u << 0u << 4u << 0x4Au
                                  << QByteArray("WPA2-PSK (CCMP)");
        QTest::newRow("WPA TKIP") << 0x11 << 2u << 0x2Au << 255u << 0u
                                  << QByteArray("WPA-PSK (TKIP)");
        QTest::newRow("mixed") << 0x11 << 2u << 0x42Au << 2u << 0x42Au
                               << QByteArray("WPA-PSK (TKIP/CCMP), WPA2-PSK (TKIP/CCMP)");
        QTest::newRow("enterprise")
            << 0x11 << 255u << 0u << 4u << 0x49u << QByteArray("WPA2-Enterprise (CCMP)");
    }
    void securityTexts() {
        QFETCH(int, capability);
        QFETCH(uint, wpaGroup);
        QFETCH(uint, wpaList);
        QFETCH(uint, rsnGroup);
        QFETCH(uint, rsnList);
        // 221 and 48 are the IEEE 802.11 element numbers for vendor-specific data, which carries
        // WPA, and for RSN, which carries WPA2.
        const CipherInfoElement wpa{221, 0, wpaGroup, wpaList};
        const CipherInfoElement rsn{48, 0, rsnGroup, rsnList};
        char text[256];
        QCOMPARE(RemoteLib.nvrWlanGetSecurityText(text, sizeof text, capability, 0, &wpa, &rsn),
                 NvrStatus(NVR_OK));
        QTEST(QByteArray(text), "text");
        // Five bytes hold four characters and the terminator, so only "Open" and "WEP" fit. The
        // expected status reads text, which the same call rewrites, but the order of evaluation
        // does not matter: a longer text cut to four characters equals neither word, and the short
        // ones stay as they were.
        QCOMPARE(RemoteLib.nvrWlanGetSecurityText(text, 5, capability, 0, &wpa, &rsn),
                 QByteArray(text) == "Open" || QByteArray(text) == "WEP"
                     ? NvrStatus(NVR_OK)
                     : NvrStatus(NVR_ERR_BUFFER_TOO_SMALL));
        QVERIFY(std::strlen(text) <= 4);
        // A null element is refused even when the other is given; a network without WPA is
        // described by an element with group 255 and an empty list, as in the rows above.
        QCOMPARE(RemoteLib.nvrWlanGetSecurityText(text, sizeof text, capability, 0, nullptr, &rsn),
                 NvrStatus(NVR_ERR_PARAMETER));
    }

    void addressTexts() {
        char text[64];
        NetAddress address{};
        address.Type = NET_ADDRESS_IPV4;
        const std::uint8_t ipv4[] = {192, 168, 1, 20};
        std::memcpy(address.Bytes, ipv4, 4);
        QCOMPARE(RemoteLib.nvrStringFromAddress(text, sizeof text, &address), NvrStatus(NVR_OK));
        QCOMPARE(QByteArray(text), QByteArray("192.168.1.20"));
        // The earlier text reached past index 8, so the buffer is filled again to make the guard
        // check below meaningful. A size of 8 cuts the address to the 7 characters "192.168".
        std::memset(text, '#', sizeof text);
        QCOMPARE(RemoteLib.nvrStringFromAddress(text, 8, &address),
                 NvrStatus(NVR_ERR_BUFFER_TOO_SMALL));
        QCOMPARE(QByteArray(text), QByteArray("192.168"));
        QCOMPARE(text[8], '#');

        address.Type = NET_ADDRESS_MAC;
        const std::uint8_t mac[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
        // The record is reused: the new type makes the library read six bytes instead of four, and
        // each is written as two digits, so 0x00 becomes "00".
        std::memcpy(address.Bytes, mac, 6);
        QCOMPARE(RemoteLib.nvrStringFromAddress(text, sizeof text, &address), NvrStatus(NVR_OK));
        QCOMPARE(QByteArray(text), QByteArray("00:11:22:33:44:55"));

        // A record of no known type, as a zero-filled one, has no text.
        address = NetAddress{};
        QCOMPARE(RemoteLib.nvrStringFromAddress(text, sizeof text, &address),
                 NvrStatus(NVR_ERR_PARAMETER));
        // The buffer held the MAC address text before the call, so an empty string here shows that
        // the refusal cleared it.
        QCOMPARE(text[0], '\0');
        QCOMPARE(RemoteLib.nvrStringFromAddress(text, sizeof text, nullptr),
                 NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrStringFromAddress(nullptr, 64, &address),
                 NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrStringFromAddress(text, 0, &address), NvrStatus(NVR_ERR_PARAMETER));
    }
};

// The tests need no window system, so this main creates a QCoreApplication only. The moc output is
// included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestDevsimTexts)
#include "test_devsim_texts.moc"
