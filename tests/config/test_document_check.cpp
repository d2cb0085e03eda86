// The check of a configuration document as it is given: what it refuses and
// how it says so, and that every document the writer makes passes it.

#include "config/config_document.h"
#include "config/document_check.h"
#include "config/nvrlibxml.h"
#include "core/message_box.h"
#include "device/products.h"
#include "device/velm.h"
#include "settings/config_writer.h"
#include "settings/editor_settings.h"

#include <QTest>

#include <functional>

namespace {

namespace CD = ConfigDocument;

const QByteArray Head = "<VERSION>4.3</VERSION><PRODUCTFAMILY>corvane</PRODUCTFAMILY>";

QByteArray Document(const QByteArray& body, const QByteArray& head = Head) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NORVEL>" + head + body + "</NORVEL>";
}

QStringList Checked(const QByteArray& text) {
    MessageBox::TTestScope boxes; // the reader's warning for another version
    TrevAviXML reader;
    if (reader.LoadFromText(text) != 0)
        return {QStringLiteral("(not parsed)")};
    return CheckDocumentAsGiven(reader);
}

using TChange = std::function<void(TEditorSettings&, TVelm&)>;

} // namespace

Q_DECLARE_METATYPE(TChange)

class TestDocumentCheck : public QObject {
    Q_OBJECT

private slots:
    void refusals_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("problems");
        const auto row = [](const char* name, const QByteArray& text,
                            const QList<QByteArray>& problems) {
            QStringList lines;
            for (const QByteArray& problem : problems)
                lines << QString::fromUtf8(problem);
            QTest::newRow(name) << text << lines;
        };
        row("empty attributes read as absent",
            Document("<NETWORK channel=\"\" port=\"\" device_ip_addr=\"\"/>"
                     "<NETWORK_SECURITY encryption_mode=\"\"/><WEBSERVER enabled=\"\"/>"),
            {});
        row("words without regard to letter case",
            Document(
                "<NETWORK operation_mode=\"adhoc\"/><NETWORK_SECURITY encryption_mode=\"wpa2\">"
                "<WPA_WPA2 group_encryption=\"Aes\"/></NETWORK_SECURITY>"),
            {});
        row("no product family", Document("<NETWORK ssid=\"Lab\"/>", "<VERSION>4.3</VERSION>"), {});
        row("product family in capitals",
            Document("", "<VERSION>4.3</VERSION><PRODUCTFAMILY>TESSEL</PRODUCTFAMILY>"), {});
        row("limits that pass",
            Document("<NETWORK channel=\"14\" port=\"65535\" mtu=\"68\" "
                     "device_netmask=\"255.255.255.0\" ssid=\"" +
                     QByteArray(CD::MaxSsidLength, 's') + "\" device_name=\"" +
                     QByteArray(CD::MaxNameLength, 'n') +
                     "\"/>"
                     "<NETWORK_SECURITY><WEP64_WEP128 active_key=\"4\"/></NETWORK_SECURITY>"),
            {});
        row("no version", Document("", "<PRODUCTFAMILY>corvane</PRODUCTFAMILY>"),
            {"VERSION is missing; the format's version is 4.3."});
        row("version with blanks", Document("", "<VERSION> 4.3 </VERSION>"),
            {"VERSION \" 4.3 \" is not the format's version 4.3."});
        row("another root", "<NORVAL><VERSION>4.3</VERSION><NETWORK channel=\"99\"/></NORVAL>",
            {"The root element is <NORVAL>, not <NORVEL>."});
        row("numbers as the device reads them",
            Document("<NETWORK port=\"+80\" mtu=\"1501\"/>"
                     "<REGION_SETTINGS regulatory_domain=\"WORLD\"/>"),
            {"NETWORK port \"+80\" is not a number from 1 to 65535.",
             "NETWORK mtu \"1501\" is not a number from 68 to 1500."});
        row("digits of another script", Document("<NETWORK port=\"&#x668;&#x660;\"/>"),
            {"NETWORK port \"\u0668\u0660\" is not a number from 1 to 65535."});
        row("addresses",
            Document("<NETWORK device_ip_addr=\"10.0.0\" device_netmask=\"255.255.255.0.0\" "
                     "device_gateway=\"10.0.0.1 \"/>"),
            {"NETWORK device_ip_addr \"10.0.0\" is not an IPv4 address such as 192.168.1.20.",
             "NETWORK device_netmask \"255.255.255.0.0\" is not an IPv4 address such as "
             "192.168.1.20.",
             "NETWORK device_gateway \"10.0.0.1 \" is not an IPv4 address such as 192.168.1.20."});
        row("active key the editor reads as 4",
            Document("<NETWORK_SECURITY><WEP64_WEP128 active_key=\"6\"/></NETWORK_SECURITY>"),
            {"NETWORK_SECURITY/WEP64_WEP128 active_key \"6\" is not a key number from 1 to 4."});
        // The getters read search_all_channels as true unless exactly "NO".
        row("Boolean in another case", Document("<NETWORK search_all_channels=\"No\"/>"),
            {"NETWORK search_all_channels \"No\" is not one of YES, NO, written in upper case."});
        row("secrets are never quoted",
            Document("<CONFIG_PROTECTION protected=\"YES\" password=\"" +
                     QByteArray(CD::MaxPasswordLength + 1, 'x') + "\" passwort=\"geheim\"/>"),
            {"CONFIG_PROTECTION password is longer than 31 characters.",
             "CONFIG_PROTECTION passwort is not an attribute the format knows."});
        row("attribute in a namespace",
            Document("<NETWORK xmlns:n=\"urn:n\" n:channel=\"6\" channel=\"6\"/>"),
            {"NETWORK n:channel is not an attribute the format knows."});
        row("what lies in an unknown element is not listed again",
            Document(
                "<EXTRA><NETWORK channel=\"99\"/></EXTRA><NETWORK ssid=\"Lab\"><FOO/></NETWORK>"),
            {"EXTRA is not an element the format knows.",
             "NETWORK/FOO is not an element the format knows."});
        row("key element outside NETWORK_SECURITY",
            Document("<WPA_WPA2 group_encryption=\"AES\"/>"),
            {"WPA_WPA2 is not an element the format knows."});
        row("the second of two is not read",
            Document("<NETWORK_SECURITY encryption_mode=\"WPA2\"><WPA_WPA2/><WPA_WPA2/>"
                     "</NETWORK_SECURITY><NETWORK_SECURITY encryption_mode=\"OOPS\">"
                     "<WPA_WPA2 group_encryption=\"OOPS\"/></NETWORK_SECURITY>"),
            {"NETWORK_SECURITY/WPA_WPA2 is given more than once; a device reads only the first.",
             "NETWORK_SECURITY is given more than once; a device reads only the first."});
        row("control characters are escaped",
            Document("<NETWORK ssid=\"" + QByteArray(CD::MaxSsidLength, 's') +
                         "&#9;\" operation_mode=\"&#x85;ANY\"/>",
                     "<VERSION>4.3&#x9b;</VERSION>"),
            {"VERSION \"4.3\\x9b\" is not the format's version 4.3.",
             "NETWORK ssid \"" + QByteArray(CD::MaxSsidLength, 's') +
                 "\\x09\" is longer than 32 characters.",
             "NETWORK operation_mode \"\\x85ANY\" is not one of ADHOC, INFRASTRUCTURE, ANY."});
    }
    void refusals() {
        QFETCH(QByteArray, text);
        QTEST(Checked(text), "problems");
    }

    void noDocument() {
        TrevAviXML reader;
        QCOMPARE(CheckDocumentAsGiven(reader),
                 QStringList{QStringLiteral("No document was read.")});
    }

    // Every document the writer makes, and so every file Save to File
    // writes, passes as it is.
    void writtenDocumentsPass_data() {
        QTest::addColumn<TChange>("change");
        QTest::newRow("the editor's defaults") << TChange([](TEditorSettings&, TVelm&) {});
        QTest::newRow("static address, WPA key, CAN encryption")
            << TChange([](TEditorSettings& s, TVelm& device) {
                   s.Ssid = QStringLiteral("Workshop");
                   s.Channel = 14;
                   s.RegionCode = CD::Region::JapanTelec;
                   s.StaticAddress = true;
                   s.IpText = QStringLiteral("192.168.7.20");
                   s.NetmaskText = QStringLiteral("255.255.255.0");
                   s.PortText = QStringLiteral("11417");
                   s.MtuText = QStringLiteral("1400");
                   s.Keys[5] = QStringLiteral("0123456789abcdef").repeated(4);
                   s.AccessLevel = CD::AccessLevel::Private;
                   s.ConnectionPassword = QString(CD::MaxPasswordLength, QLatin1Char('c'));
                   s.NoDevicePassword = false;
                   device.Password = QStringLiteral("dev-pw");
                   s.EncryptTraffic = true;
                   s.CanEncryptionPassword = QStringLiteral("can-secret");
                   s.Webserver = s.LogSettings = s.UserData = s.DebugCmds = true;
               });
        QTest::newRow("WEP64 with shared key") << TChange([](TEditorSettings& s, TVelm&) {
            s.EncryptionMode = CD::EncryptionMode::Wep64;
            s.Authentication = CD::Authentication::SharedKey;
            s.ActiveKey = 3;
            s.Keys = {QStringLiteral("0a1b2c3d4e"), QStringLiteral("0a1b2c3d4e"),
                      QStringLiteral("0a1b2c3d4e"), QStringLiteral("0a1b2c3d4e")};
        });
        QTest::newRow("Ethernet family") << TChange([](TEditorSettings& s, TVelm& device) {
            s.SsidEnabled = false;
            s.EncryptionMode = CD::EncryptionMode::Open;
            device.EanLow = EanTesl;
        });
        QTest::newRow("another maker's product")
            << TChange([](TEditorSettings&, TVelm& device) { device.EanHigh = 0x40123; });
    }
    void writtenDocumentsPass() {
        QFETCH(TChange, change);
        TEditorSettings settings;
        TVelm device;
        device.EanHigh = MakerEanHigh;
        device.EanLow = EanCorvanePlus;
        change(settings, device);
        MessageBox::TTestScope boxes; // the writer's warning for another maker's product
        const QByteArray text = WriteConfigDocument(settings, device);
        QVERIFY(!text.isEmpty());
        QCOMPARE(Checked(text), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDocumentCheck)
#include "test_document_check.moc"
