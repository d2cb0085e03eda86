/*
 * Exercises the TrevAviXML reader from text to answers: a test builds a small XML document, passes
 * it to LoadFromText, then compares the getters, the message boxes and the debugger output with
 * what it expects. Table tests take their rows from the slot of the same name ending in _data.
 * Keys are not read from the document but generated by the remote device library, so tests on keys
 * either swap its two entries for recording fakes or load the simulated library. Those entries are
 * global state, which is why the fakes restore them on destruction and libraries are unloaded
 * around every test.
 */
#include "config/config_document.h"
#include "config/nvrlibxml.h"
#include "config/reader_answers.h"
#include "core/message_box.h"
#include "device/device_libraries.h"
#include "device/device_text.h"
#include "devsim/devsim_home.h"
#include "platform/debug_output.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cstring>
#include <functional>
#include <libxml/parser.h>
#include <libxml/xmlwriter.h>
#include <map>
#include <string>
#include <vector>

namespace {

namespace CD = ConfigDocument;

// Heads the text of the error box only. The debugger output carries the same message without this
// prefix, as badInput checks.
const QString LoadFailed = QStringLiteral("Could not load the XML configuration:\r\n\r\n");

// The default head holds the version and family that raise no warning, so a test that passes only
// a body can demand that no box appears. The text is declared as ISO-8859-1, so a byte such as
// \xD8 in a body or head stands for one character.
QByteArray Document(const QByteArray& body, const QByteArray& head = "<VERSION>4.3</VERSION>"
                                                                     "<PRODUCTFAMILY>corvane</"
                                                                     "PRODUCTFAMILY>") {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NORVEL>" + head + body + "</NORVEL>";
}

// A document as the writer builds it, with a passphrase for the WPA keys.
const QByteArray FullDocument = Document(
    "<DEVICE_ACCESS level=\"PROTECTED\" password=\"conn-pw\"/>"
    "<CONFIG_PROTECTION protected=\"YES\" password=\"dev-pw\"/>"
    "<NETWORK ssid=\"Workshop\" operation_mode=\"ADHOC\" channel=\"11\" search_all_channels=\"NO\" "
    "device_name=\"Bench 3\" host_name=\"nv-02113-000123\" address_type=\"STATIC\" "
    "device_ip_addr=\"192.168.7.20\" device_netmask=\"255.255.255.0\" "
    "device_gateway=\"192.168.7.1\" port=\"11417\" mtu=\"1400\"/>"
    "<PROFILE_INFO name=\"Line 2\"/>"
    "<NETWORK_SECURITY encryption_mode=\"WPA2\"><WPA_WPA2 group_encryption=\"TKIP\" "
    "pairwise_encryption=\"AES\" passphrase=\"correct horse\"/></NETWORK_SECURITY>"
    "<TRAFFIC_ENCRYPTION type=\"RC4\" key=\"can-secret\"/>"
    "<REGION_SETTINGS regulatory_domain=\"NORTH_AMERICA_FCC\"/>"
    "<WEBSERVER enabled=\"YES\" change_log_settings=\"NO\" user_data_download=\"YES\" "
    "debug_commands=\"NO\"/>");

// The key generation entries of the remote device library, replaced for one
// test by stand-ins that record their calls.
struct TKeyCalls {
    // Both counters go up before Status is looked at, so failed calls count too.
    int Wep = 0;
    int Wpa = 0;
    // Both fakes write this field, so it holds the passphrase of whichever key call came last.
    QByteArray Passphrase;
    QByteArray Ssid;
    // A test sets this to an error before asking for a key. Both fakes then return it and leave
    // the output buffers untouched.
    NvrStatus Status = NVR_OK;
};
// The library entries are plain function pointers and cannot carry an object, so the fakes reach
// their record through this global. It is set only while a TFakeKeyLibrary exists, and the fakes
// use it without a null check.
TKeyCalls* KeyCalls = nullptr;

// Fills all five keys in one call, as the entry it replaces is declared to. The caller's buffers
// need room for 10 digits and a terminator for each of the first four keys, and for 26 digits and
// a terminator for the last.
NvrStatus FakeWepKeys(const char* passphrase, char* key1, char* key2, char* key3, char* key4,
                      char* key128) {
    ++KeyCalls->Wep;
    // Assigning a char pointer to a QByteArray copies up to the terminator, so the record stays
    // valid after the caller's buffer is gone.
    KeyCalls->Passphrase = passphrase;
    if (KeyCalls->Status != NVR_OK)
        return KeyCalls->Status;
    std::strcpy(key1, "1111111111");
    std::strcpy(key2, "2222222222");
    std::strcpy(key3, "3333333333");
    std::strcpy(key4, "4444444444");
    std::strcpy(key128, "0123456789ABCDEF0123456789");
    return NVR_OK;
}

// Records the SSID as the raw bytes it receives, which lets tests check the encoding the reader
// chose for the library.
NvrStatus FakeWpaKeys(const char* passphrase, const char* ssid, char* key) {
    ++KeyCalls->Wpa;
    KeyCalls->Passphrase = passphrase;
    KeyCalls->Ssid = ssid;
    if (KeyCalls->Status != NVR_OK)
        return KeyCalls->Status;
    // 64 digits and a terminator at index 64, so the caller's buffer must hold 65 bytes.
    std::memset(key, 'e', 64);
    key[64] = '\0';
    return NVR_OK;
}

// Swaps the two key entries of RemoteLib for the fakes during its own lifetime. Only one may exist
// at a time, because the destructor sets KeyCalls to null and not back to an earlier record.
class TFakeKeyLibrary {
public:
    // The initializer list saves the current entries before the body overwrites them. They may be
    // null when no library is loaded, and the destructor puts back whatever was there.
    TFakeKeyLibrary()
        : FWep(RemoteLib.nvrNetworkGenerateWepKeys), FWpa(RemoteLib.nvrNetworkGenerateWpaKeys) {
        KeyCalls = &Calls;
        RemoteLib.nvrNetworkGenerateWepKeys = FakeWepKeys;
        RemoteLib.nvrNetworkGenerateWpaKeys = FakeWpaKeys;
    }
    ~TFakeKeyLibrary() {
        RemoteLib.nvrNetworkGenerateWepKeys = FWep;
        RemoteLib.nvrNetworkGenerateWpaKeys = FWpa;
        KeyCalls = nullptr;
    }
    // KeyCalls points into this object, and a copy would restore the entries a second time.
    TFakeKeyLibrary(const TFakeKeyLibrary&) = delete;
    TFakeKeyLibrary& operator=(const TFakeKeyLibrary&) = delete;

    // Public so that a test can preset Status and read the counts and arguments.
    TKeyCalls Calls;

private:
    nvrNetworkGenerateWepKeys_t FWep;
    nvrNetworkGenerateWpaKeys_t FWpa;
};

// What a test sees of the debugger output.
class TTraceCapture {
public:
    TTraceCapture() {
        // The sink keeps a pointer to this object, so the object must not be copied and the
        // destructor has to remove the sink before Lines goes away.
        Platform::SetDebugOutputSink([this](std::string_view line) {
            // A string_view need not end in a terminator, so its size is passed along.
            Lines << QString::fromUtf8(line.data(), qsizetype(line.size()));
        });
    }
    ~TTraceCapture() { Platform::SetDebugOutputSink({}); }
    TTraceCapture(const TTraceCapture&) = delete;
    TTraceCapture& operator=(const TTraceCapture&) = delete;

    // One entry for each call of the sink, with the line ending kept: badInput expects the message
    // followed by \r\n.
    QStringList Lines;
};

// The document that the writer will build: libxml2's text writer takes UTF-8
// and encodes it as the declared ISO-8859-1.
QByteArray WrittenDocument(const QString& ssid, const QString& passphrase) {
    // The buffer belongs to this function and not to the writer, so both have to be freed here.
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
    const auto utf8 = [](const QString& text) {
        return text.toUtf8();
    };
    // Returns a pointer into the QByteArray without copying. The temporaries passed below live
    // until the end of the full expression, which covers the writer call that uses them.
    const auto x = [](const QByteArray& text) {
        return reinterpret_cast<const xmlChar*>(text.constData());
    };
    const auto name = [](const char* text) {
        return reinterpret_cast<const xmlChar*>(text);
    };
    // The null last argument leaves the standalone declaration out. The encoding named here is
    // what makes the writer convert its UTF-8 input on output.
    xmlTextWriterStartDocument(writer, CD::XmlVersion, CD::Encoding, nullptr);
    xmlTextWriterStartElement(writer, name(CD::Element::Root));
    xmlTextWriterWriteElement(writer, name(CD::Element::Version), name(CD::FormatVersion));
    xmlTextWriterWriteElement(writer, name(CD::Element::ProductFamily), name(CD::FamilyWireless));
    xmlTextWriterStartElement(writer, name(CD::Element::Network));
    xmlTextWriterWriteAttribute(writer, name(CD::Attribute::Ssid), x(utf8(ssid)));
    xmlTextWriterEndElement(writer);
    xmlTextWriterStartElement(writer, name(CD::Element::NetworkSecurity));
    xmlTextWriterWriteAttribute(writer, name(CD::Attribute::EncryptionMode), name("WPA2"));
    xmlTextWriterStartElement(writer, name(CD::Element::WpaWpa2));
    xmlTextWriterWriteAttribute(writer, name(CD::Attribute::Passphrase), x(utf8(passphrase)));
    // The three calls close WPA_WPA2, NETWORK_SECURITY and the root, in that order.
    xmlTextWriterEndElement(writer);
    xmlTextWriterEndElement(writer);
    xmlTextWriterEndElement(writer);
    xmlTextWriterEndDocument(writer);
    // Freeing the writer flushes what it still holds into the buffer, so this has to come before
    // the content is read. The QByteArray then copies the bytes, and only after that can the
    // buffer be freed.
    xmlFreeTextWriter(writer);
    const QByteArray text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                          xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return text;
}

// The pattern would accept an empty string, so it is the size comparison that rejects a missing
// key.
bool IsHexKey(const QString& key, int digits) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    return key.size() == digits && hex.match(key).hasMatch();
}

// Does nothing when called. leavesLibxml2AsItFoundIt needs a handler whose address it can
// recognise afterwards.
void IgnoreGenericError(void*, const char*, ...) {}

using TGetter = std::function<QString(const TrevAviXML&)>;

// Lets a table row name a getter as text. All results are turned into QString so that one column
// type fits text, codes and flags: code -1 becomes "-1" and a flag becomes "true" or "false". The
// map is built once, on first use.
const std::map<QString, TGetter>& Getters() {
    static const std::map<QString, TGetter> getters = {
        {QStringLiteral("GetSsid"),
         [](const TrevAviXML& r) {
             return r.GetSsid();
         }},
        {QStringLiteral("GetEncryptionMode"),
         [](const TrevAviXML& r) {
             return QString::number(r.GetEncryptionMode());
         }},
        {QStringLiteral("GetGroupEncryption"),
         [](const TrevAviXML& r) {
             return QString::number(r.GetGroupEncryption());
         }},
        {QStringLiteral("GetOperationMode"),
         [](const TrevAviXML& r) {
             return QString::number(r.GetOperationMode());
         }},
        {QStringLiteral("GetAddressType"),
         [](const TrevAviXML& r) {
             return QString::number(r.GetAddressType());
         }},
        {QStringLiteral("GetAccessLevel"),
         [](const TrevAviXML& r) {
             return QString::number(r.GetAccessLevel());
         }},
        {QStringLiteral("GetRegulatoryDomain"),
         [](const TrevAviXML& r) {
             return QString::number(r.GetRegulatoryDomain());
         }},
        {QStringLiteral("GetChannel"),
         [](const TrevAviXML& r) {
             return QString::number(r.GetChannel());
         }},
        {QStringLiteral("GetActiveKey"),
         [](const TrevAviXML& r) {
             return QString::number(r.GetActiveKey());
         }},
        {QStringLiteral("GetAuthenticationType"),
         [](const TrevAviXML& r) {
             return QString::number(r.GetAuthenticationType());
         }},
        {QStringLiteral("GetSearchAllChannels"),
         [](const TrevAviXML& r) {
             // QString::number would print a flag as 1 or 0, while QVariant gives the words "true"
             // and "false" that the rows expect.
             return QVariant(r.GetSearchAllChannels()).toString();
         }},
        {QStringLiteral("GetWebserverEnabled"),
         [](const TrevAviXML& r) {
             return QVariant(r.GetWebserverEnabled()).toString();
         }},
        {QStringLiteral("GetTrafficEncryptionType"),
         [](const TrevAviXML& r) {
             return r.GetTrafficEncryptionType();
         }},
    };
    return getters;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in order of declaration.
// init and cleanup run around each test function and, for table tests, around each row.
class TestNvrLibXml : public QObject {
    Q_OBJECT

private slots:
    // keysWhenTheLibraryFails relies on this: it first asks for keys with no library loaded.
    // cleanup does the same, so that a library loaded by keysFromTheSimulatedLibrary does not
    // reach a later test.
    void init() { UnloadAllLibrariesForTesting(); }
    void cleanup() { UnloadAllLibrariesForTesting(); }

    // Checks every answer in one go against a document that sets nearly all of them, then checks
    // that freeing the document takes them all back to the absent state.
    void readsEverySetting() {
        MessageBox::TTestScope boxes;
        TFakeKeyLibrary library;
        TrevAviXML reader;
        QCOMPARE(reader.LoadFromText(FullDocument), 0);
        QVERIFY(boxes.Shown().isEmpty());
        QCOMPARE(reader.ProductFamily(), QStringLiteral("corvane"));
        // The order is that of ReaderAnswers. The password "conn-pw" is the one from
        // DEVICE_ACCESS, while "dev-pw" from CONFIG_PROTECTION does not appear in the answers.
        // FullDocument has no WEP64_WEP128 element, so active key and authentication show their
        // defaults of 0.
        const QStringList expected = {
            "Workshop", "Bench 3", "Line 2", "nv-02113-000123", "192.168.7.20", "255.255.255.0",
            "192.168.7.1", "11417", "1400", "conn-pw", "RC4", "can-secret",
            // encryption mode, group and pairwise cipher, operation mode,
            // address type, level, region, channel, active key, authentication
            "5", "2", "4", "1", "2", "2", "2", "11", "0", "0",
            // search all channels, the four web server flags
            "false", "true", "false", "true", "false",
            // WPA mode: the WEP keys come from the WPA passphrase too
            "1111111111", "2222222222", "3333333333", "4444444444", "0123456789ABCDEF0123456789",
            QString(64, QLatin1Char('e'))};
        QCOMPARE(ReaderAnswers(reader), expected);
        // ReaderAnswers has just asked for the keys, so the record now shows what the reader
        // passed to the library.
        QCOMPARE(library.Calls.Passphrase, QByteArray("correct horse"));
        QCOMPARE(library.Calls.Ssid, QByteArray("Workshop"));
        reader.FreeDocument();
        QCOMPARE(ReaderAnswers(reader), AbsentAnswers());
    }

    // Before the first load the family is already "corvane". That differs from a loaded document
    // without a PRODUCTFAMILY, for which versionAndFamily expects an empty family.
    void answersWithoutDocument() {
        TFakeKeyLibrary library;
        TrevAviXML reader;
        QCOMPARE(reader.ProductFamily(), QStringLiteral("corvane"));
        QCOMPARE(ReaderAnswers(reader), AbsentAnswers());
        // Asking for the keys without a document must stop before the library, as there is no
        // passphrase to pass on.
        QCOMPARE(library.Calls.Wep + library.Calls.Wpa, 0);
    }

    void getters_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("expected");
        // The expected text is decoded as UTF-8 because one row holds characters outside ASCII.
        // Getter names are plain ASCII keys of Getters().
        const auto row = [](const char* name, const QByteArray& body, const char* getter,
                            const char* expected) {
            QTest::newRow(name) << body << QString::fromLatin1(getter)
                                << QString::fromUtf8(expected);
        };
        row("first NETWORK counts", "<NETWORK ssid=\"one\"/><NETWORK ssid=\"two\"/>", "GetSsid",
            "one");
        row("empty ssid", "<NETWORK ssid=\"\"/>", "GetSsid", "");
        // A numeric reference can name a character that ISO-8859-1 has no byte for. Here &#xE9;
        // gives é and &#x263A; gives ☺, so the value must pass through the reader as Unicode.
        row("ssid with references", "<NETWORK ssid=\"a&amp;b&#xE9;&#x263A;\"/>", "GetSsid",
            "a&bé☺");
        row("attribute of another element", "<PROFILE_INFO ssid=\"x\"/>", "GetSsid", "");
        // Words from the tables match without regard to ASCII case. For the encryption mode, an
        // absent or unknown word gives 0, the same code as OPEN, whereas the other word settings
        // below answer -1 to an unknown word.
        row("mode wpa2 in lower case", "<NETWORK_SECURITY encryption_mode=\"wpa2\"/>",
            "GetEncryptionMode", "5");
        row("mode OPEN", "<NETWORK_SECURITY encryption_mode=\"OPEN\"/>", "GetEncryptionMode", "0");
        row("mode absent", "<NETWORK_SECURITY/>", "GetEncryptionMode", "0");
        row("mode not in table", "<NETWORK_SECURITY encryption_mode=\"WEP256\"/>",
            "GetEncryptionMode", "0");
        // The attribute holds words and not codes. Code 3 has no word either, as conversions_data
        // shows, so "3" falls back to 0 like any unknown word.
        row("mode unused code 3", "<NETWORK_SECURITY encryption_mode=\"3\"/>", "GetEncryptionMode",
            "0");
        row("no NETWORK_SECURITY", "", "GetEncryptionMode", "0");
        row("cipher aes",
            "<NETWORK_SECURITY><WPA_WPA2 group_encryption=\"aes\"/></NETWORK_SECURITY>",
            "GetGroupEncryption", "4");
        // A Unicode case folding would take the long s for an s.
        row("cipher with long s",
            "<NETWORK_SECURITY><WPA_WPA2 group_encryption=\"AE\xC5\xBF\"/></NETWORK_SECURITY>",
            "GetGroupEncryption", "-1");
        // WPA_WPA2 counts only inside NETWORK_SECURITY. Directly under the root it is passed over
        // and the cipher is unknown.
        row("cipher outside NETWORK_SECURITY", "<WPA_WPA2 group_encryption=\"AES\"/>",
            "GetGroupEncryption", "-1");
        row("operation mode AdHoc", "<NETWORK operation_mode=\"AdHoc\"/>", "GetOperationMode", "1");
        row("operation mode ANY", "<NETWORK operation_mode=\"ANY\"/>", "GetOperationMode", "2");
        row("operation mode absent", "<NETWORK/>", "GetOperationMode", "-1");
        row("address type static", "<NETWORK address_type=\"static\"/>", "GetAddressType", "2");
        // Spaces are not trimmed, so " DHCP" is an unknown word and not DHCP.
        row("address type padded", "<NETWORK address_type=\" DHCP\"/>", "GetAddressType", "-1");
        row("level private", "<DEVICE_ACCESS level=\"PRIVATE\"/>", "GetAccessLevel", "3");
        row("level empty", "<DEVICE_ACCESS level=\"\"/>", "GetAccessLevel", "-1");
        row("region china", "<REGION_SETTINGS regulatory_domain=\"china_mii\"/>",
            "GetRegulatoryDomain", "4");
        // 0 is a real region code here, so -1 has to mark the unknown one.
        row("region japan", "<REGION_SETTINGS regulatory_domain=\"JAPAN_TELEC\"/>",
            "GetRegulatoryDomain", "0");
        row("region unknown", "<REGION_SETTINGS regulatory_domain=\"MARS\"/>",
            "GetRegulatoryDomain", "-1");
        // 14 is the highest channel accepted. The number must also be written plainly: "06" gives
        // -1 and is not taken as 6.
        row("channel 14", "<NETWORK channel=\"14\"/>", "GetChannel", "14");
        row("channel 15", "<NETWORK channel=\"15\"/>", "GetChannel", "-1");
        row("channel 06", "<NETWORK channel=\"06\"/>", "GetChannel", "-1");
        row("channel 0", "<NETWORK channel=\"0\"/>", "GetChannel", "-1");
        // Absent and empty both give the default 0, and a number beyond 6 gives -1. The first row
        // also shows that the element is looked for only inside NETWORK_SECURITY.
        row("active key without NETWORK_SECURITY", "<WEP64_WEP128 active_key=\"2\"/>",
            "GetActiveKey", "0");
        row("active key empty",
            "<NETWORK_SECURITY><WEP64_WEP128 active_key=\"\"/></NETWORK_SECURITY>", "GetActiveKey",
            "0");
        row("active key 6", "<NETWORK_SECURITY><WEP64_WEP128 active_key=\"6\"/></NETWORK_SECURITY>",
            "GetActiveKey", "6");
        row("active key 7", "<NETWORK_SECURITY><WEP64_WEP128 active_key=\"7\"/></NETWORK_SECURITY>",
            "GetActiveKey", "-1");
        row("authentication shared",
            "<NETWORK_SECURITY><WEP64_WEP128 "
            "authentication_type=\"shared_key\"/></NETWORK_SECURITY>",
            "GetAuthenticationType", "1");
        row("authentication absent", "<NETWORK_SECURITY><WEP64_WEP128/></NETWORK_SECURITY>",
            "GetAuthenticationType", "0");
        row("authentication unknown",
            "<NETWORK_SECURITY><WEP64_WEP128 authentication_type=\"WEP\"/></NETWORK_SECURITY>",
            "GetAuthenticationType", "-1");
        // Flags, unlike the words above, are compared exactly. This one is true unless the text is
        // "NO", so "no" and an absent attribute both leave the search on.
        row("search all channels no", "<NETWORK search_all_channels=\"no\"/>",
            "GetSearchAllChannels", "true");
        row("search all channels NO", "<NETWORK search_all_channels=\"NO\"/>",
            "GetSearchAllChannels", "false");
        row("search all channels absent", "<NETWORK/>", "GetSearchAllChannels", "true");
        // The default is the other way round here: only the exact text "YES" switches the web
        // server on, and "Yes" or "yes" leaves it off.
        row("webserver Yes", "<WEBSERVER enabled=\"Yes\"/>", "GetWebserverEnabled", "false");
        row("webserver yes", "<WEBSERVER enabled=\"yes\"/>", "GetWebserverEnabled", "false");
        row("webserver YES", "<WEBSERVER enabled=\"YES\"/>", "GetWebserverEnabled", "true");
        // The type is handed out as text in the case the document uses, not mapped to a code.
        row("traffic none lower case", "<TRAFFIC_ENCRYPTION type=\"none\"/>",
            "GetTrafficEncryptionType", "none");
        // n:ssid comes first in the element but belongs to a namespace. The reader must skip it
        // and take the plain ssid.
        row("namespaced attribute", "<NETWORK xmlns:n=\"urn:x\" n:ssid=\"other\" ssid=\"own\"/>",
            "GetSsid", "own");
    }

    // An unknown or out-of-range value is not a load error: every row must load with result 0 and
    // without a box, and the getter alone reports the value as unknown.
    void getters() {
        QFETCH(QByteArray, body);
        QFETCH(QString, getter);
        QFETCH(QString, expected);
        MessageBox::TTestScope boxes;
        TrevAviXML reader;
        QCOMPARE(reader.LoadFromText(Document(body)), 0);
        QVERIFY(boxes.Shown().isEmpty());
        QCOMPARE(Getters().at(getter)(reader), expected);
    }

    // Version and family are present so that the root name CONFIG is the only unusual thing, and a
    // box could only be about that name.
    void rootNameIsNotChecked() {
        MessageBox::TTestScope boxes;
        TrevAviXML reader;
        QCOMPARE(reader.LoadFromText("<CONFIG><VERSION>4.3</VERSION><PRODUCTFAMILY>tessel</"
                                     "PRODUCTFAMILY><NETWORK ssid=\"lab\"/></CONFIG>"),
                 0);
        QVERIFY(boxes.Shown().isEmpty());
        QCOMPARE(reader.GetSsid(), QStringLiteral("lab"));
    }

    // Every word that the writer takes from the conversions reads back as its
    // code.
    void wordsReadBackAsTheirCodes() {
        MessageBox::TTestScope boxes;
        // One set of words, tested in both directions: text turns a code into its word, element is
        // a document body with %1 where the word goes, getter is the key in Getters() that reads
        // it back, and table lists the pairs to try.
        struct TVocabulary {
            std::function<QString(int)> text;
            QByteArray element;
            const char* getter;
            CD::TWordTable table;
        };
        const std::vector<TVocabulary> vocabularies = {
            {TrevAviXML::EncryptionModeText, "<NETWORK_SECURITY encryption_mode=\"%1\"/>",
             "GetEncryptionMode", CD::EncryptionModeWords},
            {TrevAviXML::CipherText,
             "<NETWORK_SECURITY><WPA_WPA2 group_encryption=\"%1\"/></NETWORK_SECURITY>",
             "GetGroupEncryption", CD::CipherWords},
            {TrevAviXML::OperationModeText, "<NETWORK operation_mode=\"%1\"/>", "GetOperationMode",
             CD::OperationModeWords},
            {TrevAviXML::AddressTypeText, "<NETWORK address_type=\"%1\"/>", "GetAddressType",
             CD::AddressTypeWords},
            {TrevAviXML::AccessLevelText, "<DEVICE_ACCESS level=\"%1\"/>", "GetAccessLevel",
             CD::AccessLevelWords},
            {TrevAviXML::RegulatoryDomainText, "<REGION_SETTINGS regulatory_domain=\"%1\"/>",
             "GetRegulatoryDomain", CD::RegionWords},
            {TrevAviXML::AuthenticationTypeText,
             "<NETWORK_SECURITY><WEP64_WEP128 authentication_type=\"%1\"/></NETWORK_SECURITY>",
             "GetAuthenticationType", CD::AuthenticationWords},
        };
        for (const TVocabulary& vocabulary : vocabularies) {
            for (const CD::TWordCode& pair : vocabulary.table) {
                // For code 5 of the encryption modes, for example, the conversion must give "WPA2"
                // as in the table. That word goes into the element, and a fresh reader must then
                // answer "5".
                const QString word = vocabulary.text(pair.Code);
                QCOMPARE(word.toStdString(), std::string(pair.Word));
                TrevAviXML reader;
                QCOMPARE(reader.LoadFromText(Document(
                             QString::fromLatin1(vocabulary.element).arg(word).toLatin1())),
                         0);
                QCOMPARE(Getters().at(QString::fromLatin1(vocabulary.getter))(reader),
                         QString::number(pair.Code));
            }
        }
        QVERIFY(boxes.Shown().isEmpty());
    }

    // Codes without a word give an empty text, whether they lie in a gap of the table, such as
    // cipher 3, or beyond its ends, such as operation mode -1 and region 5. The conversions are
    // static and run here while the rows are built, so conversions() merely compares.
    void conversions_data() {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("access level 0") << TrevAviXML::AccessLevelText(0) << QString();
        QTest::newRow("cipher 4") << TrevAviXML::CipherText(4) << QStringLiteral("AES");
        QTest::newRow("cipher 3") << TrevAviXML::CipherText(3) << QString();
        QTest::newRow("encryption 3") << TrevAviXML::EncryptionModeText(3) << QString();
        QTest::newRow("encryption 5")
            << TrevAviXML::EncryptionModeText(5) << QStringLiteral("WPA2");
        QTest::newRow("operation mode 2")
            << TrevAviXML::OperationModeText(2) << QStringLiteral("ANY");
        QTest::newRow("operation mode -1") << TrevAviXML::OperationModeText(-1) << QString();
        QTest::newRow("address type 0") << TrevAviXML::AddressTypeText(0) << QString();
        QTest::newRow("region 1") << TrevAviXML::RegulatoryDomainText(1)
                                  << QStringLiteral("EUROPE_ETSI");
        QTest::newRow("region 5") << TrevAviXML::RegulatoryDomainText(5) << QString();
        QTest::newRow("authentication 4")
            << TrevAviXML::AuthenticationTypeText(4) << QStringLiteral("WPA_WPA2_PSK");
    }

    void conversions() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        // QString's comparison treats null and empty text as equal, so the rows do not tell one
        // from the other.
        QCOMPARE(actual, expected);
    }

    // Each row gives the head elements, the family the reader should report and the full warning
    // text. An empty warning means that no box may appear.
    void versionAndFamily_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("warning");
        // Passing both values to one arg() call fills the two places in a single pass. The family
        // is expected in lower case, the version exactly as the document has it.
        const auto warning = [](const char* family, const char* version) {
            return QStringLiteral("This tool supports corvane and tessel v4.3, but the "
                                  "configuration is %1 v%2.\r\n"
                                  "If you experience any problems, please clear the configuration "
                                  "and restart.")
                .arg(QString::fromUtf8(family), QString::fromUtf8(version));
        };
        QTest::newRow("corvane 4.3")
            << QByteArray("<VERSION>4.3</VERSION><PRODUCTFAMILY>corvane</PRODUCTFAMILY>")
            << "corvane" << QString();
        // The order of the two elements does not matter, and the family matches in any ASCII case
        // but is reported in lower case.
        QTest::newRow("Tessel 4.3")
            << QByteArray("<PRODUCTFAMILY>Tessel</PRODUCTFAMILY><VERSION>4.3</VERSION>") << "tessel"
            << QString();
        QTest::newRow("neither") << QByteArray() << "" << warning("", "");
        QTest::newRow("no family")
            << QByteArray("<VERSION>4.3</VERSION>") << "" << warning("", "4.3");
        // The version is compared as text, not as a number, so "4.30" and, in the next row, " 4.3"
        // with its space both draw the warning.
        QTest::newRow("version 4.30")
            << QByteArray("<VERSION>4.30</VERSION><PRODUCTFAMILY>tessel</PRODUCTFAMILY>")
            << "tessel" << warning("tessel", "4.30");
        QTest::newRow("version padded")
            << QByteArray("<VERSION> 4.3</VERSION><PRODUCTFAMILY>tessel</PRODUCTFAMILY>")
            << "tessel" << warning("tessel", " 4.3");
        QTest::newRow("other family")
            << QByteArray("<VERSION>4.3</VERSION><PRODUCTFAMILY>Kestrel</PRODUCTFAMILY>")
            << "kestrel" << warning("kestrel", "4.3");
        QTest::newRow("first VERSION counts")
            << QByteArray("<VERSION>4.3</VERSION><VERSION>5.0</VERSION><PRODUCTFAMILY>corvane</"
                          "PRODUCTFAMILY>")
            << "corvane" << QString();
        // An element's text is joined from everything below it: 4, the "." inside <b> and 3 make
        // "4.3". A comment adds nothing, so CORV and ANE join to "CORVANE".
        QTest::newRow("content of children")
            << QByteArray(
                   "<VERSION>4<b>.</b>3</VERSION><PRODUCTFAMILY>CORV<!-- -->ANE</PRODUCTFAMILY>")
            << "corvane" << QString();
        // The byte \xD8 is Ø in ISO-8859-1, or \xC3\x98 in UTF-8. Lower-casing touches ASCII
        // letters only: TESSEL changes, but Ø stays and does not become ø.
        QTest::newRow("non-ASCII family")
            << QByteArray("<VERSION>4.3</VERSION><PRODUCTFAMILY>TESSEL-\xD8</PRODUCTFAMILY>")
            << "tessel-\xC3\x98" << warning("tessel-\xC3\x98", "4.3");
    }

    // The warning is advice and not a failure: the load still returns 0 and the settings stay
    // readable, which the last comparison checks.
    void versionAndFamily() {
        QFETCH(QByteArray, head);
        QFETCH(QString, family);
        QFETCH(QString, warning);
        MessageBox::TTestScope boxes;
        TrevAviXML reader;
        QCOMPARE(reader.LoadFromText(Document("<NETWORK ssid=\"read anyway\"/>", head)), 0);
        QCOMPARE(reader.ProductFamily(), family);
        // Taking the boxes out and counting them shows that version and family together raise one
        // warning and not one each.
        const QList<MessageBox::TShown> shown = boxes.TakeShown();
        if (warning.isEmpty()) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].kind, MessageBox::Kind::Warning);
            QCOMPARE(shown[0].buttons, MessageBox::Buttons::Ok);
            QCOMPARE(shown[0].text, warning);
        }
        QCOMPARE(reader.GetSsid(), QStringLiteral("read anyway"));
    }

    void badInput_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");

        // The ssid alone has 5000 - 120 = 4880 characters, so the closing tags lie beyond the 4096
        // bytes that are parsed.
        QByteArray pastLimit = Document("<NETWORK ssid=\"" + QByteArray(5000 - 120, 'x') + "\"/>");
        QTest::newRow("root closes after byte 4096")
            << pastLimit << "norvel.xml:1: Premature end of data in tag NORVEL line 1";
        QTest::newRow("empty text") << QByteArray() << "norvel.xml:1: Document is empty";
        QTest::newRow("zero byte ends the text")
            << QByteArray("<NORVEL><NETWORK/>\0</NORVEL>", 27)
            << "norvel.xml:1: Premature end of data in tag NORVEL line 1";
        QTest::newRow("truncated") << QByteArray("<NORVEL><VERSION>4.3</VERS")
                                   << "norvel.xml:1: Premature end of data in tag NORVEL line 1";
        QTest::newRow("no root") << QByteArray("<?xml version=\"1.0\"?>\n<!-- nothing -->")
                                 << "norvel.xml:2: Start tag expected, '<' not found";
        QTest::newRow("text only")
            << QByteArray("4.3") << "norvel.xml:1: Start tag expected, '<' not found";
        // The second line of libxml2's message shows the bytes, here those of
        // a password.
        QTest::newRow("wrong encoding declaration")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NORVEL><DEVICE_ACCESS "
                          "password=\"K\xF6ln\xFF\"/></NORVEL>")
            << "norvel.xml:1: Input is not proper UTF-8, indicate encoding !";
        QTest::newRow("unknown encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"X-NORVEL\"?><NORVEL/>")
            << "norvel.xml:1: Unsupported encoding X-NORVEL";
        QTest::newRow("undeclared entity")
            << QByteArray("<NORVEL><NETWORK ssid=\"&ssid;\"/></NORVEL>")
            << "norvel.xml:1: Entity 'ssid' not defined";
        // Each entity from a1 to a19 refers ten times to the one before it, so a19 would expand to
        // 10^19 copies of "laughs". The expected message shows that the document is refused for
        // its type declaration, whatever its entities would expand to.
        QByteArray laughs = "<!DOCTYPE NORVEL [<!ENTITY a0 \"laughs\">";
        for (int i = 1; i < 20; ++i) {
            laughs += "<!ENTITY a" + QByteArray::number(i) + " \"";
            for (int j = 0; j < 10; ++j)
                laughs += "&a" + QByteArray::number(i - 1) + ";";
            laughs += "\">";
        }
        laughs += "]><NORVEL><NETWORK ssid=\"&a19;\"/><VERSION>&a19;</VERSION></NORVEL>";
        QTest::newRow("entity amplification")
            << laughs << "norvel.xml:1: Document type declarations are not accepted";
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE NORVEL [<!ENTITY pw SYSTEM "
                          "\"file:///etc/passwd\">]><NORVEL><NETWORK ssid=\"&pw;\"/></NORVEL>")
            << "norvel.xml:2: Document type declarations are not accepted";
        // The same message as for the entity rows: the declaration itself is what gets refused,
        // whether it is internal or names something outside the document.
        QTest::newRow("external DTD")
            << QByteArray("<!DOCTYPE NORVEL SYSTEM \"http://127.0.0.1:9/norvel.dtd\"><NORVEL/>")
            << "norvel.xml:1: Document type declarations are not accepted";
        // 300 open elements go past the 256 levels that libxml2 allows by default. None of them is
        // closed, yet the depth is what the message must report.
        QByteArray deep;
        for (int i = 0; i < 300; ++i)
            deep += "<NETWORK>";
        QTest::newRow("deep nesting")
            << "<NORVEL>" + deep
            << "norvel.xml:1: Excessive depth in document: 256 use XML_PARSE_HUGE option";
        // libxml2 treats an undefined prefix as a namespace error and can still deliver a tree.
        // The reader must nevertheless count it as a failed load.
        QTest::newRow("undefined namespace prefix")
            << QByteArray("<NORVEL><n:NETWORK ssid=\"x\"/></NORVEL>")
            << "norvel.xml:1: Namespace prefix n on NETWORK is not defined";
        QTest::newRow("two roots") << QByteArray("<NORVEL/><NORVEL/>")
                                   << "norvel.xml:1: Extra content at the end of the document";
        QTest::newRow("duplicate attribute")
            << QByteArray("<NORVEL><NETWORK ssid=\"a\" ssid=\"b\"/></NORVEL>")
            << "norvel.xml:1: Attribute ssid redefined";
    }

    // A failed load must return -1, show a single error box, write a single trace line and leave
    // the reader as if nothing had been loaded.
    void badInput() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        MessageBox::TTestScope boxes;
        TTraceCapture traces;
        TFakeKeyLibrary library;
        TrevAviXML reader;
        QCOMPARE(reader.LoadFromText(text), -1);
        const QList<MessageBox::TShown> shown = boxes.TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        QCOMPARE(shown[0].buttons, MessageBox::Buttons::Ok);
        QCOMPARE(shown[0].text, LoadFailed + message);
        QCOMPARE(traces.Lines, QStringList{message + QStringLiteral("\r\n")});
        // This also asks for all keys, so it has to come before the next check, which shows that
        // none of those requests reached the library.
        QCOMPARE(ReaderAnswers(reader), AbsentAnswers());
        QCOMPARE(library.Calls.Wep + library.Calls.Wpa, 0);
    }

    // The parser reads 4096 bytes and no more: a document of exactly that size
    // is read, one byte more is not.
    void readLimit() {
        MessageBox::TTestScope boxes;
        TTraceCapture traces;
        // Measuring the document with an empty ssid gives the length of everything around it.
        // Filling the ssid with 4096 minus that length makes a document of exactly 4096 bytes, and
        // the single "s" added further down makes 4097.
        const QByteArray shell = Document("<NETWORK ssid=\"\"/>");
        const QByteArray ssid(4096 - shell.size(), QLatin1Char('s').toLatin1());
        const QByteArray atLimit = Document("<NETWORK ssid=\"" + ssid + "\"/>");
        QCOMPARE(atLimit.size(), 4096);
        TrevAviXML reader;
        QCOMPARE(reader.LoadFromText(atLimit), 0);
        QCOMPARE(reader.GetSsid(), QString::fromLatin1(ssid));
        QVERIFY(boxes.TakeShown().isEmpty());

        TrevAviXML longer;
        QCOMPARE(longer.LoadFromText(Document("<NETWORK ssid=\"" + ssid + "s\"/>")), -1);
        QCOMPARE(boxes.TakeShown().size(), 1);
        QCOMPARE(longer.GetSsid(), QString());
    }

    // The box and the trace carry no secret, not even the bytes that libxml2
    // quotes from an undecodable password.
    void failureMessageHidesSecretBytes() {
        MessageBox::TTestScope boxes;
        TTraceCapture traces;
        TrevAviXML reader;
        // \xE9 opens a multi-byte sequence that the next byte does not continue, so decoding fails
        // inside the password. The letter c is written as \x63 because it is a hex digit and would
        // otherwise become part of the escape before it.
        QCOMPARE(reader.LoadFromText("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NORVEL>"
                                     "<DEVICE_ACCESS password=\"s3\xE9\x63ret\"/></NORVEL>"),
                 -1);
        // value(0) gives an empty entry when no box was shown, so the next line then fails the
        // test in an orderly way. Without that check the search for secrets would pass on an empty
        // text.
        const QString shown = boxes.TakeShown().value(0).text;
        QVERIFY(shown.startsWith(LoadFailed));
        for (const QString& text : {shown, traces.Lines.join(QString())}) {
            // libxml2 prints undecodable input as hex, beginning with the first wrong byte, hence
            // the search for 0xE9 and 0x63. "ret" would show that the password's tail was quoted
            // as plain text.
            QVERIFY2(!text.contains(QLatin1String("0xE9")) &&
                         !text.contains(QLatin1String("0x63")) &&
                         !text.contains(QLatin1String("ret")),
                     qPrintable(text));
        }
    }

    // Only this parse's errors count, and libxml2's thread state is as the
    // reader found it.
    void leavesLibxml2AsItFoundIt() {
        MessageBox::TTestScope boxes;
        TTraceCapture traces;
        // Another user of libxml2 on this thread left an error behind.
        xmlDocPtr other =
            xmlReadMemory("<a>", 3, "other.xml", nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        // The unclosed <a> cannot be parsed, so no document comes back and there is nothing to
        // free. The error it leaves is the old state that the reader must not mistake for its own.
        QVERIFY(!other);
        QVERIFY(xmlGetLastError());
        // Only the address matters: it serves as the handler's context and is compared after both
        // loads.
        int marker = 0;
        const xmlGenericErrorFunc handler = IgnoreGenericError;
        xmlSetGenericErrorFunc(&marker, handler);

        TrevAviXML good;
        // The old error is still recorded at this point, so a reader that merely looked for a last
        // error would reject this good document.
        QCOMPARE(good.LoadFromText(FullDocument), 0);
        TrevAviXML bad;
        // The text is labelled UTF-16 but made of single bytes. With a good and a bad load behind
        // it, the handler check below covers both ways out of the reader.
        QCOMPARE(bad.LoadFromText("<?xml version=\"1.0\" encoding=\"UTF-16\"?><NORVEL/>"), -1);
        const QList<MessageBox::TShown> shown = boxes.TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text,
                 LoadFailed + QStringLiteral(
                                  "norvel.xml:1: Document labelled UTF-16 but has UTF-8 content"));
        QVERIFY(xmlGenericError == handler);
        QCOMPARE(xmlGenericErrorContext, static_cast<void*>(&marker));
        // Null arguments bring back libxml2's default handler. This has to happen before marker
        // goes out of scope, as the context still points to it.
        xmlSetGenericErrorFunc(nullptr, nullptr);
    }

    // In each row passphrase is what the library should receive, in its bytes. An empty one means
    // that the library must not be called and all keys are empty.
    void keys_data() {
        QTest::addColumn<QByteArray>("security");
        QTest::addColumn<QStringList>("wepKeys");
        QTest::addColumn<QString>("wpaKey");
        QTest::addColumn<QByteArray>("passphrase");
        const QStringList fakeWep = {"1111111111", "2222222222", "3333333333", "4444444444",
                                     "0123456789ABCDEF0123456789"};
        const QString fakeWpa(64, QLatin1Char('e'));
        // Five empty strings, one for each key index.
        const QStringList noWep(5);
        // The key1 attribute has no effect: the keys come from the passphrase, and the next row,
        // with key1 alone, yields none. The WPA key is generated from the same passphrase even in
        // a WEP mode.
        QTest::newRow("WEP64 with passphrase")
            << QByteArray("<NETWORK_SECURITY encryption_mode=\"WEP64\"><WEP64_WEP128 "
                          "passphrase=\"gate\" key1=\"AAAAAAAAAA\"/></NETWORK_SECURITY>")
            << fakeWep << fakeWpa << QByteArray("gate");
        QTest::newRow("WEP64 without passphrase")
            << QByteArray("<NETWORK_SECURITY encryption_mode=\"WEP64\"><WEP64_WEP128 "
                          "key1=\"AAAAAAAAAA\"/></NETWORK_SECURITY>")
            << noWep << QString() << QByteArray();
        // The mode decides which element supplies the passphrase. WPA2 looks only at WPA_WPA2 and
        // does not fall back to WEP64_WEP128, while OPEN in the next row takes "wep" and ignores
        // "wpa".
        QTest::newRow("WPA2 passphrase under WEP64_WEP128")
            << QByteArray("<NETWORK_SECURITY encryption_mode=\"WPA2\"><WPA_WPA2/><WEP64_WEP128 "
                          "passphrase=\"gate\"/></NETWORK_SECURITY>")
            << noWep << QString() << QByteArray();
        QTest::newRow("OPEN reads the WEP passphrase")
            << QByteArray(
                   "<NETWORK_SECURITY encryption_mode=\"OPEN\"><WPA_WPA2 "
                   "passphrase=\"wpa\"/><WEP64_WEP128 passphrase=\"wep\"/></NETWORK_SECURITY>")
            << fakeWep << fakeWpa << QByteArray("wep");
        // The mode is recognised in any case, and ü and ß reach the library as the single bytes
        // \xFC and \xDF. The literal is split before the e, which is a hex digit and would
        // otherwise be read as part of the escape.
        QTest::newRow("wpa in lower case")
            << QByteArray(
                   "<NETWORK_SECURITY encryption_mode=\"wpa\"><WPA_WPA2 passphrase=\"Gr\xFC\xDF"
                   "e\"/></NETWORK_SECURITY>")
            << fakeWep << fakeWpa
            << QByteArray("Gr\xFC\xDF"
                          "e");
        QTest::newRow("no NETWORK_SECURITY")
            << QByteArray("<WPA_WPA2 passphrase=\"stray\"/>") << noWep << QString() << QByteArray();
        // U+2600 has no ISO-8859-1 byte, so the passphrase cannot be passed on. The load still
        // succeeds and the keys are simply unknown.
        QTest::newRow("passphrase outside ISO-8859-1")
            << QByteArray("<NETWORK_SECURITY encryption_mode=\"WPA\"><WPA_WPA2 "
                          "passphrase=\"sun&#x2600;\"/></NETWORK_SECURITY>")
            << noWep << QString() << QByteArray();
    }

    void keys() {
        QFETCH(QByteArray, security);
        QFETCH(QStringList, wepKeys);
        QFETCH(QString, wpaKey);
        QFETCH(QByteArray, passphrase);
        MessageBox::TTestScope boxes;
        TFakeKeyLibrary library;
        TrevAviXML reader;
        QCOMPARE(reader.LoadFromText(Document("<NETWORK ssid=\"Lab\"/>" + security)), 0);
        // Indexes 0 to 3 are the four short keys and 4 is the long one.
        for (int index = 0; index <= 4; ++index)
            QCOMPARE(reader.GetWepKey(index), wepKeys[index]);
        QCOMPARE(reader.GetWpaKey(reader.GetSsid()), wpaKey);
        // The library is asked only when there is a passphrase it can take.
        const int calls = passphrase.isEmpty() ? 0 : 1;
        // The reader keeps no generated keys: each GetWepKey call runs the generator, which fills
        // all five, and picks one. Five requests therefore make five calls.
        QCOMPARE(library.Calls.Wep, 5 * calls);
        QCOMPARE(library.Calls.Wpa, calls);
        QCOMPARE(library.Calls.Passphrase, passphrase);
        QCOMPARE(library.Calls.Ssid, calls ? QByteArray("Lab") : QByteArray());
        // Outside the five WEP keys there is nothing to ask for.
        QCOMPARE(reader.GetWepKey(5), QString());
        QCOMPARE(reader.GetWepKey(-1), QString());
        QCOMPARE(library.Calls.Wep, 5 * calls);
    }

    // A key that the library does not deliver is unknown, not garbage.
    void keysWhenTheLibraryFails() {
        // The document is loaded before the fake library is installed, yet later requests reach
        // the fake. The reader thus looks up the library entry when a key is asked for, not when
        // the document is loaded.
        MessageBox::TTestScope boxes;
        TrevAviXML reader;
        QCOMPARE(reader.LoadFromText(FullDocument), 0);
        QCOMPARE(reader.GetWpaKey(reader.GetSsid()), QString()); // library not loaded
        QCOMPARE(reader.GetWepKey(0), QString());
        TFakeKeyLibrary library;
        library.Calls.Status = NVR_ERR_PARAMETER;
        QCOMPARE(reader.GetWpaKey(reader.GetSsid()), QString());
        QCOMPARE(reader.GetWepKey(4), QString());
        // One call each: the two earlier requests were made before the fake existed, and a failed
        // call is not repeated.
        QCOMPARE(library.Calls.Wpa, 1);
        QCOMPARE(library.Calls.Wep, 1);
    }

    // "Café-Ø" leaves the program as the ISO-8859-1 bytes of the document and
    // comes back as the same text: written as the writer writes it, read,
    // and handed to the device library.
    void nonAsciiSsidRoundTrip() {
        MessageBox::TTestScope boxes;
        TFakeKeyLibrary library;
        const QString ssid = QStringLiteral("Café-Ø");
        const QByteArray wire = WrittenDocument(ssid, QStringLiteral("naïve pass"));
        QVERIFY(wire.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
        // é and Ø must each be one byte, \xE9 and \xD8. In UTF-8 each would take two.
        QVERIFY(wire.contains("ssid=\"Caf\xE9-\xD8\""));

        TrevAviXML reader;
        QCOMPARE(reader.LoadFromText(wire), 0);
        QCOMPARE(reader.GetSsid(), ssid);
        // Writing the SSID that was read must give the same bytes again, so repeated saving and
        // loading does not alter it.
        QCOMPARE(WrittenDocument(reader.GetSsid(), QStringLiteral("naïve pass")), wire);
        // This call is what makes the library record the SSID and passphrase, so it must precede
        // the comparisons below.
        QCOMPARE(reader.GetWpaKey(reader.GetSsid()).size(), 64);
        QCOMPARE(library.Calls.Ssid, QByteArray("Caf\xE9-\xD8"));
        QCOMPARE(library.Calls.Passphrase, QByteArray("na\xEFve pass"));
        QCOMPARE(FromDeviceText(library.Calls.Ssid.constData(), size_t(library.Calls.Ssid.size())),
                 ssid);

        // The same document in UTF-8 reads the same.
        TrevAviXML utf8;
        // Latin-1 decoding maps each byte to one character, so the declaration can be changed in
        // the text before all of it is encoded as UTF-8. Declaration and bytes have to change
        // together, or the parser would misread é and Ø.
        QCOMPARE(utf8.LoadFromText(QString::fromLatin1(wire)
                                       .replace(QLatin1String("ISO-8859-1"), QLatin1String("UTF-8"))
                                       .toUtf8()),
                 0);
        QCOMPARE(utf8.GetSsid(), ssid);
        QVERIFY(boxes.Shown().isEmpty());
    }

    // The keys of the simulated library, checked against the derivations that
    // networks use: the 128-bit WEP key is MD5 over the passphrase repeated to
    // 64 bytes, the WPA key PBKDF2-HMAC-SHA1 with the SSID's ISO-8859-1 bytes
    // as salt.
    void keysFromTheSimulatedLibrary() {
        // No TFakeKeyLibrary is used here, so the key getters run against the library that
        // LoadRemoteLibrary loads.
        TDevsimHome home;
        QVERIFY(home.IsValid());
        LoadRemoteLibrary();
        MessageBox::TTestScope boxes;
        const QByteArray passphrase = "correct horse";

        TrevAviXML wep;
        QCOMPARE(
            wep.LoadFromText(Document("<NETWORK_SECURITY encryption_mode=\"WEP64\"><WEP64_WEP128 "
                                      "passphrase=\"" +
                                      passphrase + "\"/></NETWORK_SECURITY>")),
            0);
        // Four keys of 10 hex digits, 40 bits each, must all differ. Upper case keeps two
        // spellings of one key from counting as two.
        QSet<QString> wep64;
        for (int index = 0; index < 4; ++index) {
            const QString key = wep.GetWepKey(index);
            QVERIFY2(IsHexKey(key, 10), qPrintable(key));
            wep64.insert(key.toUpper());
        }
        QCOMPARE(wep64.size(), 4);
        // The passphrase has 13 bytes, so five rounds give 65 and the hash takes the first 64. Of
        // the 16 bytes of MD5 only the first 13 are kept, which makes 104 bits or 26 hex digits.
        QByteArray repeated;
        while (repeated.size() < 64)
            repeated += passphrase;
        const QByteArray md5 =
            QCryptographicHash::hash(repeated.left(64), QCryptographicHash::Md5).left(13);
        QCOMPARE(wep.GetWepKey(4).toUpper(), QString::fromLatin1(md5.toHex().toUpper()));

        TrevAviXML wpa;
        // WrittenDocument sets the mode to WPA2, so the passphrase is read from WPA_WPA2.
        QCOMPARE(wpa.LoadFromText(
                     WrittenDocument(QStringLiteral("Café-Ø"), QString::fromLatin1(passphrase))),
                 0);
        // 4096 rounds and 32 bytes of output, which make the 64 hex digits of the key. The salt
        // has to be the single-byte form of the SSID, since UTF-8 bytes would lead to a different
        // key.
        const QByteArray psk = QPasswordDigestor::deriveKeyPbkdf2(
            QCryptographicHash::Sha1, passphrase, "Caf\xE9-\xD8", 4096, 32);
        QCOMPARE(wpa.GetWpaKey(wpa.GetSsid()).toUpper(),
                 QString::fromLatin1(psk.toHex().toUpper()));
        QVERIFY(boxes.Shown().isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestNvrLibXml)
#include "test_nvrlibxml.moc"
