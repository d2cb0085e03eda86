#include "device/products.h"
#include "device/velm.h"
#include "settings/config_check.h"
#include "settings/editor_settings.h"

#include <QTest>

#include <functional>
#include <map>

namespace {

using TChange = std::function<void(TEditorSettings&)>;

// The texts the user sees, as the product's documentation states them.
const QStringList Frame = {
    "<br><b><font color=#ff0000>Configuration has ERRORS.</font></b><br><br>",
    "<ul>",
    "</ul>",
    "<br><br><hr><b>Correct the above problems and then try again.</b>",
};

const std::map<QString, QString>& RuleMessages() {
    // Rows refer to the texts by id, and at() throws on an unknown one, so a mistyped id cannot
    // pass unnoticed. The order of the map has no effect, though M10 sorts before M2: the order
    // expected is the one in the row. The texts are compared exactly, including the blank before
    // the closing tag in M9 and M11.
    static const std::map<QString, QString> messages = {
        {"M1", "<li>The SSID appears to be incorrect (Configuration Tab).</li>"},
        {"M2", "<li>The Static IP number appears to be incorrect (Network Tab).</li>"},
        {"M3", "<li>The Static netmask appears to be incorrect (Network Tab).</li>"},
        {"M4", "<li>The TCP/IP port number is empty (Network Tab).</li>"},
        {"M5", "<li>The TCP/IP port number is not valid (Network Tab).</li>"},
        {"M6", "<li>One or more of the WEP keys are empty or contains illegal characters "
               "(Security Tab).</li>"},
        {"M7", QString::fromUtf8("<li>You have selected WEP128 security but one or more of your "
                                 "WEP keys don\xC2\xB4t have the right length (Security Tab). "
                                 "Length of all four WEP Keys should be 26.</li>")},
        {"M8", QString::fromUtf8("<li>You have selected WEP64 security but one or more of your "
                                 "WEP keys don\xC2\xB4t have the right length (Security Tab). "
                                 "Length of all four WEP Keys should be 10.</li>")},
        {"M9", "<li>The WPA-PSK (TKIP) key has the wrong length (Security Tab). </li>"},
        {"M10", "<li>The WPA-PSK (TKIP) key is empty or has illegal characters (Security "
                "Tab).</li>"},
        {"M11", "<li>The WPA2-PSK (AES) key has the wrong length (Security Tab). </li>"},
        {"M12", "<li>The WPA2-PSK (AES) key is empty or has illegal characters (Security "
                "Tab).</li>"},
    };
    return messages;
}

// Keys of exactly the lengths the rules ask for: 10 for WEP64, 26 for WEP128 and 64 for WPA and
// WPA2. Hex26 mixes upper and lower case, so both have to be accepted.
const QString Hex10 = "0123456789";
const QString Hex26 = "0123456789abcdefABCDEF0123";
const QString Hex64 = QString("0123456789abcdef").repeated(4);

using EncryptionMode::Open;
using EncryptionMode::Wep128;
using EncryptionMode::Wep64;
using EncryptionMode::Wpa;
using EncryptionMode::Wpa2;

// Settings that pass every rule: a WPA2 network with its key, DHCP, a port.
TEditorSettings ValidSettings() {
    // Every row of rules() starts from a fresh copy of this, so a message can only come from what
    // the row changed. StaticAddress is not set here; the rows that need a static address switch
    // it on.
    TEditorSettings settings;
    settings.Ssid = "Workshop";
    // The first octet is in the highest byte: 0xFFFFFF00 is 255.255.255.0.
    settings.NetmaskValue = 0xFFFFFF00u;
    settings.IpValue = 0xC0A80714u;
    settings.PortText = "11416";
    settings.EncryptionMode = Wpa2;
    // Keys 0 to 3 are the WEP keys, 4 is the WPA key and 5 the WPA2 key.
    settings.Keys[5] = Hex64;
    return settings;
}

// A known wireless product of the maker.
TVelm Corvane() {
    TVelm device;
    device.EanHigh = MakerEanHigh;
    device.EanLow = 0x10001045; // Norvel Corvane Plus
    return device;
}

// Returns a change to be run later, in rules(), so mode and keys are captured by value; references
// would dangle by then. Only the first four keys are replaced, and the valid WPA2 key stays in
// place.
TChange Wep(int mode, std::array<QString, 4> keys) {
    return [=](TEditorSettings& s) {
        s.EncryptionMode = mode;
        for (size_t i = 0; i < keys.size(); ++i)
            s.Keys[i] = keys[i];
    };
}

// The capture copies the text although the parameter is a reference, so a temporary may be passed.
TChange Port(const QString& text) {
    return [=](TEditorSettings& s) {
        s.PortText = text;
    };
}

} // namespace

// Needed to store a function in a test column.
Q_DECLARE_METATYPE(TChange)

class TestConfigCheck : public QObject {
    Q_OBJECT

private slots:
    void isValidText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("options");
        QTest::addColumn<bool>("valid");
        // The options are bits that can be combined. The column is int and QTest insists on the
        // exact type, hence the casts where a single option is given.
        const int both = TextOption::NotEmpty | TextOption::HexOnly;
        QTest::newRow("empty, no option") << "" << 0 << true;
        QTest::newRow("empty, not empty") << "" << int(TextOption::NotEmpty) << false;
        // HexOnly alone lets an empty text pass; only NotEmpty refuses it. The key rules below
        // likewise accept empty keys.
        QTest::newRow("empty, hex only") << "" << int(TextOption::HexOnly) << true;
        QTest::newRow("empty, both") << "" << both << false;
        QTest::newRow("any text, not empty") << "Work shop!" << int(TextOption::NotEmpty) << true;
        QTest::newRow("all hex digits, both") << "0123456789abcdefABCDEF" << both << true;
        QTest::newRow("g is no hex digit") << "0g" << int(TextOption::HexOnly) << false;
        QTest::newRow("blank is no hex digit") << " 1" << int(TextOption::HexOnly) << false;
        // The bytes are U+FF21, a letter that looks like A but lies outside ASCII.
        QTest::newRow("full-width A is no hex digit")
            << QString::fromUtf8("\xEF\xBC\xA1") << int(TextOption::HexOnly) << false;
    }
    void isValidText() {
        QFETCH(QString, text);
        QFETCH(int, options);
        QTEST(IsValidText(text, options), "valid");
    }

    // Each row changes valid settings and names the messages expected, in
    // order.
    void rules_data() {
        QTest::addColumn<TChange>("change");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        // The typed parameters turn a lambda into a TChange and a braced list into a QStringList.
        // Streamed directly into the row, a lambda would not have the column's type.
        const auto row = [](const char* name, TChange change, QStringList expected) {
            QTest::newRow(name) << change << expected;
        };

        row(
            "everything valid", [](TEditorSettings&) {}, none);

        row("empty SSID", [](TEditorSettings& s) { s.Ssid.clear(); }, {"M1"});
        row(
            "empty SSID while disabled",
            [](TEditorSettings& s) {
                s.Ssid.clear();
                // The SSID is still empty here; being disabled is what takes it out of the check.
                s.SsidEnabled = false;
            },
            none);

        row(
            "DHCP with address 0.0.0.0",
            [](TEditorSettings& s) {
                // Both values would fail for a static address. With DHCP they are not looked at.
                s.IpValue = 0;
                s.NetmaskValue = 0;
            },
            none);
        row("static with address 0.0.0.0",
            [](TEditorSettings& s) {
                s.StaticAddress = true;
                s.IpValue = 0;
            },
            {"M2"});
        row("static with 0.0.0.0 and mask 255.255.255.255",
            [](TEditorSettings& s) {
                // The two ends of the range are refused for address and mask alike, and each has
                // its own message, so one row can give both.
                s.StaticAddress = true;
                s.IpValue = 0;
                s.NetmaskValue = 0xFFFFFFFFu;
            },
            {"M2", "M3"});
        row("static with address 255.255.255.255",
            [](TEditorSettings& s) {
                s.StaticAddress = true;
                s.IpValue = 0xFFFFFFFFu;
            },
            {"M2"});
        row("static with mask 0.0.0.0",
            [](TEditorSettings& s) {
                s.StaticAddress = true;
                s.NetmaskValue = 0;
            },
            {"M3"});
        row(
            "static with gateway 0.0.0.0",
            [](TEditorSettings& s) {
                // Unlike address and mask, a gateway of zero is accepted.
                s.StaticAddress = true;
                s.GatewayValue = 0;
            },
            none);

        row("port of letters", Port("abc"), {"M5"});
        // The rows pin a rule about signed 32-bit decimal numbers, not about the range of TCP
        // ports: -2, 0 and 70000 pass, while -1 is refused although it is such a number.
        row("port -1", Port("-1"), {"M5"});
        row("port -2", Port("-2"), none);
        row("port 0", Port("0"), none);
        row("port 70000", Port("70000"), none);
        row("port with plus sign", Port("+11416"), none);
        // An empty port gives M4 alone, without the M5 that other unreadable texts get.
        row("empty port", Port(""), {"M4"});
        row("port of a sign alone", Port("-"), {"M5"});
        row("port with leading blank", Port(" 11416"), {"M5"});
        row("port in hexadecimal", Port("0x2C98"), {"M5"});
        // 2147483647 is 2^31 - 1, the last value that fits; one more gives M5. The lower end is
        // tested in the same way.
        row("port at the 32-bit maximum", Port("2147483647"), none);
        row("port above the 32-bit maximum", Port("2147483648"), {"M5"});
        row("port at the 32-bit minimum", Port("-2147483648"), none);
        row("port below the 32-bit minimum", Port("-2147483649"), {"M5"});
        row("port far beyond 32 bits", Port("99999999999999999999999"), {"M5"});
        // The bytes are U+0661 and U+0662, which Unicode counts as decimal digits; the rule
        // accepts ASCII digits only.
        row("port in Arabic-Indic digits", Port(QString::fromUtf8("\xD9\xA1\xD9\xA2")), {"M5"});

        // Empty WEP keys are skipped, so one good key is enough, and even four empty ones pass.
        row("WEP128, one key of 26 digits", Wep(Wep128, {Hex26, "", "", ""}), none);
        row("WEP128, a key of 10 digits as well", Wep(Wep128, {Hex26, Hex10, "", ""}), {"M7"});
        // GZ breaks two rules, as it is not hexadecimal and has 2 characters where 26 are needed.
        // Both messages appear, the one about characters first.
        row("WEP128, a key with two letters outside A to F", Wep(Wep128, {Hex26, "", "GZ", ""}),
            {"M6", "M7"});
        // Four bad keys still give each message once, not once per key.
        row("WEP128, every key bad once", Wep(Wep128, {"x", "y", "z", "w"}), {"M6", "M7"});
        row("WEP128, all keys empty", Wep(Wep128, {"", "", "", ""}), none);
        row("WEP64, a key of 26 digits", Wep(Wep64, {Hex26, "", "", ""}), {"M8"});
        row("WEP64, four keys of 10 digits", Wep(Wep64, {Hex10, Hex10, Hex10, Hex10}), none);
        // Ten characters is the right length, so only the character rule fails.
        row("WEP64, a key of 10 characters not hex", Wep(Wep64, {"", "", "", "012345678g"}),
            {"M6"});

        row("WPA, 63 digits",
            [](TEditorSettings& s) {
                s.EncryptionMode = Wpa;
                // One digit short but all hexadecimal, so only the length is reported. The next
                // row has the right length and a wrong letter, the one after it fails both ways.
                s.Keys[4] = Hex64.left(63);
            },
            {"M9"});
        row("WPA, 64 characters with a G",
            [](TEditorSettings& s) {
                s.EncryptionMode = Wpa;
                s.Keys[4] = Hex64.left(63) + "G";
            },
            {"M10"});
        row("WPA, short and not hex",
            [](TEditorSettings& s) {
                s.EncryptionMode = Wpa;
                s.Keys[4] = "xyz";
            },
            {"M9", "M10"});
        row(
            "WPA, empty key; the WPA2 key is not looked at",
            [](TEditorSettings& s) {
                s.EncryptionMode = Wpa;
                s.Keys[4].clear();
                // This would give M11 and M12 if the mode were WPA2; only the key of the chosen
                // mode is checked.
                s.Keys[5] = "junk";
            },
            none);
        row("WPA2, 63 digits", [](TEditorSettings& s) { s.Keys[5] = Hex64.left(63); }, {"M11"});
        // The bad letter comes first here and last in the WPA row, so checking only one end of the
        // key would not do.
        row("WPA2, 64 characters with a G",
            [](TEditorSettings& s) { s.Keys[5] = "G" + Hex64.left(63); }, {"M12"});
        row("WPA2, short and not hex", [](TEditorSettings& s) { s.Keys[5] = "g"; }, {"M11", "M12"});
        row(
            "WPA2, empty key", [](TEditorSettings& s) { s.Keys[5].clear(); }, none);

        row(
            "Open has no key rules",
            [](TEditorSettings& s) {
                s.EncryptionMode = Open;
                s.Keys = {"x", "y", "z", "w", "v", "u"};
            },
            none);
        row(
            "placeholder skips the WEP rules",
            [](TEditorSettings& s) {
                // Wep() only returns the change; the second pair of parentheses applies it at
                // once. Without the placeholder flag the bracketed text would fail as hexadecimal
                // and both filled keys as 26 digits long.
                Wep(Wep128, {"[click to change]", Hex10, "", ""})(s);
                s.KeyPlaceholder = true;
            },
            none);
        row(
            "placeholder skips the WPA rules",
            [](TEditorSettings& s) {
                s.Keys[5] = "[click to change]";
                s.KeyPlaceholder = true;
            },
            none);

        row("failures in the order of the rules",
            [](TEditorSettings& s) {
                // Breaks a rule of every group at once. The messages must come in the order SSID,
                // address, mask, port, key characters, key length, whatever the order of the
                // assignments. Hex26 is too long for WEP64, and q is wrong in both ways, yet M6
                // and M8 appear once each.
                s.Ssid.clear();
                s.StaticAddress = true;
                s.IpValue = 0;
                s.NetmaskValue = 0;
                s.PortText = "x";
                Wep(Wep64, {"", Hex26, "q", ""})(s);
            },
            {"M1", "M2", "M3", "M5", "M6", "M8"});
    }
    void rules() {
        QFETCH(TChange, change);
        QFETCH(QStringList, expected);
        TEditorSettings settings = ValidSettings();
        change(settings);

        // The first two frame lines, heading and list start, go before the messages and the last
        // two after them. A row with M2 and M3 thus expects six lines, and a row without messages
        // the four frame lines.
        QStringList wanted = Frame.mid(0, 2);
        for (const QString& id : expected)
            wanted << RuleMessages().at(id);
        wanted << Frame.mid(2);

        // An old entry shows that the check replaces the list and does not append to it.
        QStringList messages = {"left over from before"};
        // The frame is filled in even when everything is valid, so a caller has to go by the
        // return value and not by whether the list is empty.
        QCOMPARE(CheckConfig(settings, messages), expected.isEmpty());
        QCOMPARE(messages, wanted);
    }

    // The check runs before anything is built: its problems come back and
    // nothing is built, not even the record's "No password" is taken.
    void buildGivesTheProblemsAndBuildsNothing() {
        TEditorSettings settings = ValidSettings();
        settings.Ssid.clear();
        // A successful build clears the device password when this is set, as the next test shows.
        // Finding the password unchanged therefore proves that the refusal comes before the record
        // is touched.
        settings.NoDevicePassword = true;
        TVelm device = Corvane();
        device.Password = "device-secret";
        QStringList problems;
        QVERIFY(BuildCheckedDocument(settings, device, problems).isEmpty());
        QVERIFY(
            problems.contains("<li>The SSID appears to be incorrect (Configuration Tab).</li>"));
        QCOMPARE(device.Password, "device-secret");
    }

    void buildWritesWhenTheCheckPasses() {
        TEditorSettings settings = ValidSettings();
        settings.Ssid = "Workshop";
        settings.NoDevicePassword = true;
        TVelm device = Corvane();
        device.Password = "device-secret";
        QStringList problems;
        const QByteArray document = BuildCheckedDocument(settings, device, problems);
        // Unlike CheckConfig, which leaves its frame in the list, the build gives back an empty
        // list on success.
        QVERIFY(problems.isEmpty());
        QVERIFY(document.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
        QVERIFY(document.contains("<NETWORK ssid=\"Workshop\" "));
        // The build changes the caller's record as well as returning the document.
        QVERIFY(device.Password.isEmpty());
    }

    // A document the device could not read back is refused, naming the
    // longest text, and the record is left as it was.
    void documentTooLongForTheDevice() {
        TEditorSettings settings = ValidSettings();
        settings.EncryptTraffic = true;
        // The other texts set here have at most 64 characters, so this is clearly the longest and
        // the one the message has to name.
        settings.CanEncryptionPassword = QString(3500, 'c');
        settings.NoDevicePassword = true;
        TVelm device = Corvane();
        device.Password = "device-secret";
        QStringList problems;
        // An empty document is the sign of refusal, and the reason is in the problems, just as for
        // a failed rule.
        QVERIFY(BuildCheckedDocument(settings, device, problems).isEmpty());
        QVERIFY(
            problems.filter("Shorten the CAN encryption password (Accessibility Tab).").size() ==
            1);
        QCOMPARE(device.Password, "device-secret");
    }
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestConfigCheck)
#include "test_config_check.moc"
