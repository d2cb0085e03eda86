// The settings that a document comes to without the editor, and those that
// applying a file to a device writes.

#include "config/nvrlibxml.h"
#include "core/message_box.h"
#include "device/device_libraries.h"
#include "device/products.h"
#include "devsim/devsim_home.h"
#include "editor/editor_fixture.h"
#include "settings/document_settings.h"

#include <QTest>

#include <memory>

namespace CD = ConfigDocument;

namespace {

// The body goes in as it stands between the product family and the closing root tag, so it has to
// be whole sibling elements. An empty body gives a document that holds only the version and the
// product family.
QByteArray Document(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NORVEL><VERSION>4.3</VERSION>"
           "<PRODUCTFAMILY>corvane</PRODUCTFAMILY>" +
           body + "</NORVEL>";
}

// A device of the maker, as the editor knows it.
TDocumentDevice Corvane(const QString& password = {}) {
    // The serial number 10001 comes back at the end of the default device name that
    // secretsInTheFileAreWritten() expects. Without an argument the session password is empty, as
    // for a device that was opened without one.
    TDocumentDevice device;
    device.SerialNumber = 10001;
    device.EanHigh = MakerEanHigh;
    device.EanLow = 0x10001045;
    device.SessionPassword = password;
    return device;
}

// Ties the parsed document to a scope: the constructor loads the text and the destructor frees it,
// also when a failing QCOMPARE returns early from the test. The settings have to be read while the
// TReader lives.
struct TReader {
    TrevAviXML reader;
    explicit TReader(const QByteArray& text) { reader.LoadFromText(text); }
    ~TReader() { reader.FreeDocument(); }
};

// What the device holds before a file is applied. The SSID, channel, names and access level differ
// from those in the files below (Yard against Fleet, 6 against 11), so a result shows which
// document it came from. It has no CONFIG_PROTECTION element, so a device password in a result
// can't stem from here.
const QByteArray DeviceBody =
    "<DEVICE_ACCESS level=\"PROTECTED\" password=\"dev-conn\"/>"
    "<NETWORK ssid=\"Yard\" operation_mode=\"INFRASTRUCTURE\" channel=\"6\" "
    "device_name=\"Bench 3\" host_name=\"bench-3\" address_type=\"STATIC\" "
    "device_ip_addr=\"10.0.0.7\" device_netmask=\"255.255.255.0\" device_gateway=\"10.0.0.1\"/>"
    "<NETWORK_SECURITY encryption_mode=\"WPA2\"><WPA_WPA2 group_encryption=\"AES\" "
    "pairwise_encryption=\"AES\" passphrase=\"device-phrase\"/></NETWORK_SECURITY>"
    "<TRAFFIC_ENCRYPTION type=\"RC4\" key=\"dev-can\"/>";

} // namespace

// Two routes are checked here: SettingsFromDocument() against what the editor shows for the same
// document, and SettingsToApply(), which merges a file with the device's own document. The
// simulated home lives for the whole run, while the message box scope is renewed for each data
// row.
class TestDocumentSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    // Not yet there in initTestCase(), which Qt Test runs before the first init().
    std::unique_ptr<MessageBox::TTestScope> boxes;

private slots:
    void initTestCase() {
        // The home has to stand before the library is loaded. When it isn't valid, QVERIFY leaves
        // this function and Qt Test runs none of the tests.
        home = std::make_unique<TDevsimHome>();
        QVERIFY(home->IsValid());
        LoadRemoteLibrary(); // the keys come from the library
    }
    void init() { boxes = std::make_unique<MessageBox::TTestScope>(); }
    // Ends the scope here instead of leaving it to the next init(): there make_unique would
    // construct the new scope before the assignment destroyed the old one, and the two would
    // overlap.
    void cleanup() { boxes.reset(); }

    // The command line and the window come to the same settings for every
    // document of the simulated world.
    void agreesWithTheEditor_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<uint>("eanLow");
        // Qt Test calls this after initTestCase(), so the home is there to be read. A device added
        // to the simulated world with a document becomes a row without a change here.
        for (const Devsim::TDevice& device : home->World().Devices) {
            if (device.Document.empty())
                continue;
            // The serial number only names the row. The test gives both routes the serial number
            // of Corvane() and takes just the product from the device.
            QTest::addRow("%u", device.Serial)
                << QByteArray::fromStdString(device.Document) << uint(device.Product.Low);
        }
        // With nearly everything absent, this row compares the defaults that the two routes fall
        // back on.
        QTest::newRow("almost empty") << Document("<NETWORK ssid=\"x\"/>") << 0x10001045u;
        // The file has a passphrase and an active key but none of the key attributes, so both
        // routes have to agree on what the keys are in that case.
        QTest::newRow("WEP64 with a passphrase")
            << Document("<NETWORK_SECURITY encryption_mode=\"WEP64\"><WEP64_WEP128 "
                        "active_key=\"2\" authentication_type=\"SHARED_KEY\" "
                        "passphrase=\"abc\"/></NETWORK_SECURITY>")
            << 0x10001045u;
    }
    // The same text takes two ways: through the editor's pages and back out with GatherSettings(),
    // and straight through SettingsFromDocument(). A new field of TEditorSettings is covered only
    // once it gets a comparison below. The first mismatch ends the row, so later fields go
    // unreported.
    void agreesWithTheEditor() {
        QFETCH(QByteArray, document);
        QFETCH(uint, eanLow);
        TDocumentDevice device = Corvane();
        device.EanLow = eanLow;
        TEditor editor;
        TFillSource source;
        source.ConfigText = document;
        // Serial number and product are copied from the device that SettingsFromDocument() gets,
        // so that anything derived from them comes out alike on both sides.
        source.SerialNumber = device.SerialNumber;
        source.EanLow = device.EanLow;
        FillEditor(editor.EditorPages(), source);
        const TEditorSettings shown = GatherSettings(editor.EditorPages(), QString());
        TReader file(document);
        const TEditorSettings read = SettingsFromDocument(file.reader, device);

        QCOMPARE(read.Ssid, shown.Ssid);
        QCOMPARE(read.OperationMode, shown.OperationMode);
        QCOMPARE(read.Channel, shown.Channel);
        QCOMPARE(read.SearchAllChannels, shown.SearchAllChannels);
        QCOMPARE(read.RegionCode, shown.RegionCode);
        QCOMPARE(read.StaticAddress, shown.StaticAddress);
        // The address text is compared only when the document gives an address; without one the
        // two routes aren't held to the same text.
        if (!file.reader.GetDeviceIpAddr().isEmpty())
            QCOMPARE(read.IpText, shown.IpText);
        QCOMPARE(read.NetmaskText, shown.NetmaskText);
        QCOMPARE(read.GatewayText, shown.GatewayText);
        QCOMPARE(read.DeviceName, shown.DeviceName);
        QCOMPARE(read.HostName, shown.HostName);
        QCOMPARE(read.PortText, shown.PortText);
        QCOMPARE(read.MtuText, shown.MtuText);
        QCOMPARE(read.EncryptionMode, shown.EncryptionMode);
        QCOMPARE(read.KeyPlaceholder, shown.KeyPlaceholder);
        // The flag itself was compared just above, so here both sides agree on it. The keys count
        // only when they are real ones and not stood in for by the placeholder.
        if (!read.KeyPlaceholder)
            QCOMPARE(read.Keys, shown.Keys);
        QCOMPARE(read.ActiveKey, shown.ActiveKey);
        QCOMPARE(read.Authentication, shown.Authentication);
        QCOMPARE(read.GroupCipher, shown.GroupCipher);
        QCOMPARE(read.PairwiseCipher, shown.PairwiseCipher);
        QCOMPARE(read.AccessLevel, shown.AccessLevel);
        QCOMPARE(read.ConnectionPassword, shown.ConnectionPassword);
        QCOMPARE(read.NoDevicePassword, shown.NoDevicePassword);
        QCOMPARE(read.EncryptTraffic, shown.EncryptTraffic);
        // Works like the keys: the switch has to agree in any case, the password only while
        // traffic is encrypted.
        if (read.EncryptTraffic)
            QCOMPARE(read.CanEncryptionPassword, shown.CanEncryptionPassword);
        QCOMPARE(read.Webserver, shown.Webserver);
        QCOMPARE(read.LogSettings, shown.LogSettings);
        QCOMPARE(read.UserData, shown.UserData);
        QCOMPARE(read.DebugCmds, shown.DebugCmds);
    }

    // A file without secrets keeps the device's; the editor's placeholder
    // is no secret either.
    void secretsAbsentFromTheFileStayTheDevices() {
        // "own" is what the device holds and "file" is what gets applied. Both readers have the
        // same type, so the compiler won't notice if they are swapped in the call below.
        TReader own(Document(DeviceBody));
        TReader file(Document(
            "<DEVICE_ACCESS level=\"PRIVATE\" password=\"[click to change]\"/>"
            "<NETWORK ssid=\"Fleet\" channel=\"11\"/>"
            "<NETWORK_SECURITY encryption_mode=\"WPA2\"><WPA_WPA2 group_encryption=\"AES\" "
            "pairwise_encryption=\"AES\"/></NETWORK_SECURITY>"
            "<TRAFFIC_ENCRYPTION type=\"RC4\"/>"));
        // The last argument is false: the device keeps its own identity. The session password
        // "login" is the only device password around, as neither document has a CONFIG_PROTECTION
        // element.
        const TApplySettings apply =
            SettingsToApply(file.reader, own.reader, Corvane(QStringLiteral("login")), false);
        const TEditorSettings& s = apply.Settings;
        // SSID, channel and access level are no secrets and come from the file, although the
        // device has its own values for them.
        QCOMPARE(s.Ssid, QStringLiteral("Fleet"));
        QCOMPARE(s.Channel, 11);
        QCOMPARE(s.AccessLevel, int(CD::AccessLevel::Private));
        // The file does have a password attribute here, but it holds the placeholder text, so the
        // device's "dev-conn" wins. The traffic key is missing from the file altogether and
        // "dev-can" stays in the same way.
        QCOMPARE(s.ConnectionPassword, QStringLiteral("dev-conn"));
        QCOMPARE(s.CanEncryptionPassword, QStringLiteral("dev-can"));
        QVERIFY(s.KeyPlaceholder); // the device keeps its keys
        // The passphrase in the device's document isn't carried over as one to write:
        // KeyPlaceholder alone says that the keys stay.
        QVERIFY(s.PendingPassphrase.isEmpty());
        QVERIFY(!s.NoDevicePassword);
        QCOMPARE(apply.DevicePassword, QStringLiteral("login"));
        // The device's identity stays.
        QCOMPARE(s.DeviceName, QStringLiteral("Bench 3"));
        QCOMPARE(s.HostName, QStringLiteral("bench-3"));
        // The file's NETWORK element has no address type. The static address belongs to the
        // identity and is kept with the names.
        QVERIFY(s.StaticAddress);
        QCOMPARE(s.IpText, QStringLiteral("10.0.0.7"));
    }

    // Each row puts one kind of secret into the file and expects the other two columns to stay
    // empty, so a secret that lands in the wrong field fails too.
    void secretsInTheFileAreWritten_data() {
        QTest::addColumn<QByteArray>("security");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("key6");
        QTest::addColumn<QString>("key1");
        QTest::newRow("passphrase") << QByteArray("<NETWORK_SECURITY encryption_mode=\"WPA2\">"
                                                  "<WPA_WPA2 passphrase=\"fleet-phrase\"/>"
                                                  "</NETWORK_SECURITY>")
                                    << "fleet-phrase" << QString() << QString();
        // 64 hex digits are the 256 bits of a WPA2 key. Given as a key and not as a passphrase, it
        // is expected in the sixth slot, with no passphrase pending.
        const QByteArray hex64(64, 'a');
        QTest::newRow("WPA2 key") << QByteArray("<NETWORK_SECURITY encryption_mode=\"WPA2\">"
                                                "<WPA_WPA2 key=\"" +
                                                hex64 + "\"/></NETWORK_SECURITY>")
                                  << QString() << QString::fromLatin1(hex64) << QString();
        // Ten hex digits are the 40 secret bits of a WEP64 key. The empty key2 beside it must not
        // turn the keys back into a placeholder.
        QTest::newRow("WEP keys") << QByteArray("<NETWORK_SECURITY encryption_mode=\"WEP64\">"
                                                "<WEP64_WEP128 key1=\"0123456789\" key2=\"\"/>"
                                                "</NETWORK_SECURITY>")
                                  << QString() << QString() << "0123456789";
    }
    void secretsInTheFileAreWritten() {
        QFETCH(QByteArray, security);
        QFETCH(QString, passphrase);
        QFETCH(QString, key6);
        QFETCH(QString, key1);
        TReader own(Document(DeviceBody));
        TReader file(Document("<NETWORK ssid=\"Fleet\"/>" + security +
                              "<CONFIG_PROTECTION protected=\"YES\" password=\"new-pw\"/>"));
        // Here the last argument is true, so the identity comes from the file. The device has no
        // session password, which leaves the file's "new-pw" as the only one.
        const TApplySettings apply = SettingsToApply(file.reader, own.reader, Corvane(), true);
        QVERIFY(!apply.Settings.KeyPlaceholder);
        QCOMPARE(apply.Settings.PendingPassphrase, passphrase);
        // Keys counts from 0 while the file counts from 1: key6 is Keys[5] and key1 is Keys[0].
        QCOMPARE(apply.Settings.Keys[5], key6);
        QCOMPARE(apply.Settings.Keys[0], key1);
        QCOMPARE(apply.DevicePassword, QStringLiteral("new-pw"));
        QVERIFY(!apply.Settings.NoDevicePassword);
        // With the identity: the file's name.
        QCOMPARE(apply.Settings.DeviceName, QStringLiteral("Norvel Remote #10001"));
    }

    // The host name the device reported when it was opened is its own: it
    // stays without the identity and gives way to the file's with it.
    void identityAndTheReportedHostName_data() {
        QTest::addColumn<bool>("withIdentity");
        QTest::addColumn<QString>("hostName");
        QTest::newRow("device's identity") << false << QStringLiteral("reported-host");
        QTest::newRow("file's identity") << true << QStringLiteral("file-host");
    }
    void identityAndTheReportedHostName() {
        QFETCH(bool, withIdentity);
        TReader own(Document(DeviceBody));
        TReader file(Document("<NETWORK ssid=\"Fleet\" device_name=\"File Name\" "
                              "host_name=\"file-host\"/>"));
        TDocumentDevice device = Corvane();
        // Three host names compete: "bench-3" in the device's document, this one, and "file-host".
        // Without the file's identity the reported name beats the one in the device's document,
        // which is used only when nothing was reported, as in
        // secretsAbsentFromTheFileStayTheDevices().
        device.SessionHostName = QStringLiteral("reported-host");
        const TApplySettings apply = SettingsToApply(file.reader, own.reader, device, withIdentity);
        // QTEST fetches the expected value from the named column itself, so hostName needs no
        // QFETCH.
        QTEST(apply.Settings.HostName, "hostName");
        QCOMPARE(apply.Settings.DeviceName,
                 withIdentity ? QStringLiteral("File Name") : QStringLiteral("Bench 3"));
    }

    void protectionOffClearsThePassword() {
        TReader own(Document(DeviceBody));
        // An explicit "NO" differs from a missing element: without CONFIG_PROTECTION the session
        // password "login" stays, with "NO" it is dropped. This holds without the file's identity
        // as well.
        TReader file(Document("<CONFIG_PROTECTION protected=\"NO\" password=\"\"/>"));
        const TApplySettings apply =
            SettingsToApply(file.reader, own.reader, Corvane(QStringLiteral("login")), false);
        QVERIFY(apply.Settings.NoDevicePassword);
        QVERIFY(apply.DevicePassword.isEmpty());
    }
};

// The class with Q_OBJECT is declared in this source file, so moc's output has to be included
// after it.
QTEST_MAIN(TestDocumentSettings)
#include "test_document_settings.moc"
