/*
 * Checks the writer of the configuration document: settings and a device record go through
 * WriteConfigDocument, and the result is compared as bytes or fragments, read back with TrevAviXML
 * and, for some cases, given to the simulated device library. Most cases start from the same full
 * settings and device and apply one change, so a difference points at that change. Other cases
 * drive TConfigXmlWriter directly or make libxml2 run out of memory. The debug output sink, the
 * message boxes and libxml2's allocator are process-wide, so small scope objects take them over
 * and give them back.
 */
#include "config/nvrlibxml.h"
#include "core/debug_trace.h"
#include "core/exceptions.h"
#include "core/message_box.h"
#include "core/startup_options.h"
#include "device/device_libraries.h"
#include "device/products.h"
#include "device/velm.h"
#include "devsim/devsim_home.h"
#include "platform/debug_output.h"
#include "settings/config_writer.h"
#include "settings/editor_settings.h"

#include <QRegularExpression>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <memory>

namespace {

using TChange = std::function<void(TEditorSettings&, TVelm&)>;

// 16 digits repeated 4 times make the 64 digits of a WPA key. They are lower case so that an
// upper-case copy in another key slot can be told apart from it.
const QString Hex64 = QString("0123456789abcdef").repeated(4);
// Ten hexadecimal digits are a WEP64 key. The two values differ, so a fragment shows which key
// landed in which attribute.
const QString Hex10a = "0a1b2c3d4e";
const QString Hex10b = "5f6a7b8c9d";

namespace CD = ConfigDocument;
using EncryptionMode::Open;
using EncryptionMode::Wep128;
using EncryptionMode::Wep64;
using EncryptionMode::Wpa;
using EncryptionMode::Wpa2;

// A device of the maker and settings that use every element of the document.
TVelm CorvanePlus() {
    // The number is the maker's own and in the product table, so the writer adds a product family
    // and a host name and shows no warning.
    TVelm device;
    device.EanHigh = MakerEanHigh;
    device.EanLow = EanCorvanePlus;
    device.Password = "dev-pw";
    return device;
}

// The base that the table rows change. Changing a value here also means changing FullDocument, and
// the rows whose fragments or absences rely on it.
TEditorSettings FullSettings() {
    TEditorSettings s;
    s.Ssid = "Workshop";
    s.OperationMode = CD::OperationMode::Infrastructure;
    s.Channel = 11;
    s.SearchAllChannels = false;
    // Written as NORTH_AMERICA_FCC.
    s.RegionCode = 2;
    s.StaticAddress = true;
    s.IpText = "192.168.7.20";
    s.NetmaskText = "255.255.255.0";
    s.GatewayText = "192.168.7.1";
    // The same address as IpText, first octet in the highest byte: C0 A8 07 14 is 192.168.7.20.
    // Text and number have to be changed together.
    s.IpValue = 0xC0A80714u;
    s.NetmaskValue = 0xFFFFFF00u;
    s.GatewayValue = 0xC0A80701u;
    s.DeviceName = "Bench 3";
    s.HostName = "nv-bench-3";
    s.PortText = "11417";
    s.MtuText = "1400";
    s.EncryptionMode = Wpa2;
    // Slot 5 holds the WPA2 key, slot 4 the WPA key and slots 0 to 3 the WEP keys. Only the slot
    // of the current mode may reach the document.
    s.Keys[5] = Hex64;
    s.GroupCipher = CD::Cipher::Tkip;
    s.PairwiseCipher = CD::Cipher::Aes;
    s.AccessLevel = 2;
    s.ConnectionPassword = "conn-pw";
    // The document then says protected="YES" and takes the password from the device record, not
    // from these settings.
    s.NoDevicePassword = false;
    s.EncryptTraffic = true;
    s.CanEncryptionPassword = "can-secret";
    // LogSettings and DebugCmds keep their defaults, which the expected document shows as NO.
    s.Webserver = true;
    s.UserData = true;
    s.ScriptUpload = true;
    s.ScriptControl = true;
    s.ProfileName = "Line 2";
    return s;
}

// Built from Hex64 during static initialisation, so it has to stay below Hex64 in this file. Both
// the byte comparison and the out-of-memory test measure against it.
const QByteArray FullDocument =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<NORVEL><VERSION>4.3</VERSION><PRODUCTFAMILY>corvane</PRODUCTFAMILY>"
    "<DEVICE_ACCESS level=\"PROTECTED\" password=\"conn-pw\"/>"
    "<CONFIG_PROTECTION protected=\"YES\" password=\"dev-pw\"/>"
    "<NETWORK ssid=\"Workshop\" operation_mode=\"INFRASTRUCTURE\" channel=\"11\" "
    "search_all_channels=\"NO\" device_name=\"Bench 3\" host_name=\"nv-bench-3\" "
    "address_type=\"STATIC\" device_ip_addr=\"192.168.7.20\" device_netmask=\"255.255.255.0\" "
    "device_gateway=\"192.168.7.1\" port=\"11417\" mtu=\"1400\"/>"
    "<PROFILE_INFO name=\"Line 2\"/>"
    "<NETWORK_SECURITY encryption_mode=\"WPA2\"><WPA_WPA2 group_encryption=\"TKIP\" "
    "pairwise_encryption=\"AES\" key=\"" +
    Hex64.toLatin1() +
    "\"/></NETWORK_SECURITY>"
    "<TRAFFIC_ENCRYPTION type=\"RC4\" key=\"can-secret\"/>"
    "<REGION_SETTINGS regulatory_domain=\"NORTH_AMERICA_FCC\"/>"
    "<WEBSERVER enabled=\"YES\" change_log_settings=\"NO\" user_data_download=\"YES\" "
    "debug_commands=\"NO\"/></NORVEL>\n";

// Compared word for word with the box the writer shows, so both texts have to change together.
const QString NonStandardEan = "Warning: a device with non-standard ean was found. Attempt to "
                               "save its parameters from GUI may fail!";

// The debugger output while it lives, with tracing switched on or off.
class TTraceCapture {
public:
    // The switch does not decide whether lines are collected: the sink is set either way, and the
    // finished document arrives even with tracing off. The sink keeps a pointer to this object,
    // and each line is copied because a string_view lasts only for the call.
    explicit TTraceCapture(bool tracing) {
        Platform::SetTraceEnabled(tracing);
        Platform::SetDebugOutputSink([this](std::string_view line) {
            Lines << QString::fromUtf8(line.data(), qsizetype(line.size()));
        });
    }
    // The sink goes first, while Lines still exists, so no later output can write into a dead
    // object. Tracing ends up off whatever it was before, so two captures must not be nested.
    ~TTraceCapture() {
        Platform::SetDebugOutputSink({});
        Platform::SetTraceEnabled(false);
    }
    // A copy would not receive any lines, as the sink points at the first object, yet its
    // destructor would take that sink away.
    TTraceCapture(const TTraceCapture&) = delete;
    TTraceCapture& operator=(const TTraceCapture&) = delete;

    // One entry per call of the sink, line ends included.
    QStringList Lines;
};

// The secrets of the settings and the device; none may reach a trace.
QStringList SecretsOf(const TEditorSettings& s, const QString& devicePassword) {
    // The device's password is passed separately because it lives in the device record, which
    // building may clear.
    QStringList secrets = {s.ConnectionPassword, devicePassword, s.CanEncryptionPassword,
                           s.PendingPassphrase};
    for (const QString& key : s.Keys)
        secrets << key;
    // Every text contains the empty string, so an unset key left in the list would make each trace
    // line look like a leak.
    secrets.removeAll(QString());
    return secrets;
}

// A failed check returns from this helper only. The test is marked as failed, but its remaining
// lines still run.
void VerifyNoSecretIn(const QStringList& lines, const QStringList& secrets) {
    for (const QString& line : lines) {
        for (const QString& secret : secrets)
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }
}

// Reads the document back and compares every setting that the reader knows
// with what was written. The reader warns about a missing product family.
void CompareReadBack(const QByteArray& document, const TEditorSettings& s, const TVelm& device) {
    // Has to exist before the load, so that the reader's warning is recorded here instead of being
    // shown.
    MessageBox::TTestScope boxes;
    TrevAviXML reader;
    QCOMPARE(reader.LoadFromText(document), 0);
    // The upper part of the number alone decides: another maker's device gets no PRODUCTFAMILY,
    // and the reader answers that with exactly one box.
    const bool makers = device.EanHigh == MakerEanHigh;
    QCOMPARE(boxes.Shown().size(), makers ? 0 : 1);
    const int mode = s.EncryptionMode;
    // Modes 4 and 5 write a WPA_WPA2 element, modes 1 and 2 a WEP64_WEP128 element, and open mode
    // neither. The getters of an element that is not there give -1 for ciphers and 0 for the
    // active key and the authentication.
    const bool wpa = mode == 4 || mode == 5;
    const bool wep = mode == 1 || mode == 2;

    // Everything outside GroupD counts as corvane, including a maker's number that the product
    // table lacks.
    QCOMPARE(reader.ProductFamily(),
             makers ? (ProductGroup(device.EanLow) == GroupD ? "tessel" : "corvane") : "");
    QCOMPARE(reader.GetSsid(), s.Ssid);
    QCOMPARE(reader.GetOperationMode(), s.OperationMode);
    // Channel 0 means none is chosen. It is written as an empty attribute, which reads back as -1.
    QCOMPARE(reader.GetChannel(), s.Channel == 0 ? -1 : s.Channel);
    QCOMPARE(reader.GetSearchAllChannels(), s.SearchAllChannels);
    QCOMPARE(reader.GetDeviceName(), s.DeviceName);
    // The writer leaves the host name out for another maker's device, even when the settings hold
    // one.
    QCOMPARE(reader.GetHostName(), makers ? s.HostName : QString());
    QCOMPARE(reader.GetAddressType(), s.StaticAddress ? 2 : 1);
    QCOMPARE(reader.GetDeviceIpAddr(), s.IpText);
    QCOMPARE(reader.GetDeviceNetmask(), s.NetmaskText);
    QCOMPARE(reader.GetDeviceGateway(), s.GatewayText);
    QCOMPARE(reader.GetPort(), s.PortText);
    QCOMPARE(reader.GetMtu(), s.MtuText);
    QCOMPARE(reader.GetProfileName(), s.ProfileName.isEmpty() ? "Unnamed Profile" : s.ProfileName);
    // Levels 1 and 2 are PUBLIC and PROTECTED; any other value is written as PRIVATE and so reads
    // back as 3.
    QCOMPARE(reader.GetAccessLevel(), s.AccessLevel == 1 || s.AccessLevel == 2 ? s.AccessLevel : 3);
    // A connection password is cut to 31 characters without an error, whereas a device password
    // that is too long stops the building.
    QCOMPARE(reader.GetAccessPassword(), s.ConnectionPassword.left(31));
    QCOMPARE(reader.GetEncryptionMode(), mode);
    QCOMPARE(reader.GetGroupEncryption(), wpa ? s.GroupCipher : -1);
    QCOMPARE(reader.GetPairwiseEncryption(), wpa ? s.PairwiseCipher : -1);
    QCOMPARE(reader.GetActiveKey(), wep ? s.ActiveKey : 0);
    QCOMPARE(reader.GetAuthenticationType(), wep ? s.Authentication : 0);
    QCOMPARE(reader.GetTrafficEncryptionType(), s.EncryptTraffic ? "RC4" : "NONE");
    // A typed password is dropped when traffic is not encrypted, so it must read back empty.
    QCOMPARE(reader.GetTrafficEncryptionKey(),
             s.EncryptTraffic ? s.CanEncryptionPassword : QString());
    // No selection, a negative code, is written as EUROPE_ETSI, which reads back as 1.
    QCOMPARE(reader.GetRegulatoryDomain(), s.RegionCode < 0 ? 1 : s.RegionCode);
    QCOMPARE(reader.GetWebserverEnabled(), s.Webserver);
    QCOMPARE(reader.GetChangeLogSettings(), s.LogSettings);
    QCOMPARE(reader.GetUserDataDownload(), s.UserData);
    QCOMPARE(reader.GetDebugCommands(), s.DebugCmds);
}

// Builds the document with message boxes answered; the boxes shown are
// handed back.
QByteArray Build(const TEditorSettings& settings, TVelm& device,
                 QList<MessageBox::TShown>* shown = nullptr) {
    // The device is passed by reference because the writer may change it: with NoDevicePassword
    // set, its password is empty afterwards. Without `shown`, the recorded boxes are discarded.
    MessageBox::TTestScope boxes;
    const QByteArray document = WriteConfigDocument(settings, device);
    if (shown)
        *shown = boxes.TakeShown();
    return document;
}

// libxml2's allocator, made to run dry after a number of allocations.
struct TFailingAllocator {
    // Static because libxml2's allocation hooks take no context argument. Once it reaches 0 it
    // stays there, so every later request fails too.
    static inline long Left = -1; // below 0: never runs dry

    // Each malloc, realloc or strdup takes one from the count. With Left at 2, two requests
    // succeed and the third gets a null pointer.
    static bool Take() {
        if (Left == 0)
            return false;
        if (Left > 0)
            --Left;
        return true;
    }
    static void* Malloc(size_t size) { return Take() ? std::malloc(size) : nullptr; }
    // A refused request leaves the old block untouched and still owned by the caller, as realloc
    // does when it fails.
    static void* Realloc(void* block, size_t size) {
        return Take() ? std::realloc(block, size) : nullptr;
    }
    static char* Strdup(const char* text) { return Take() ? ::strdup(text) : nullptr; }
    // Freeing is not counted. Blocks may be allocated before the swap and freed during it, or the
    // reverse, which works because libxml2 itself uses malloc and free by default.
    static void Free(void* block) { std::free(block); }
};

// A null handler would bring back libxml2's default one, which prints, so silence needs a function
// that does nothing.
void IgnoreXmlError(void*, const char*, ...) {}

// Swaps libxml2's allocator for the counting one during its lifetime. The allocator belongs to the
// whole process, so only one limit may exist at a time, and no other thread may use libxml2
// meanwhile.
class TAllocationLimit {
public:
    explicit TAllocationLimit(long allocations) {
        xmlInitParser(); // its one-time set-up must not be what runs dry
        xmlMemGet(&FFree, &FMalloc, &FRealloc, &FStrdup);
        // Set before the hooks go in, so the first request that reaches them already counts
        // against the limit.
        TFailingAllocator::Left = allocations;
        xmlMemSetup(TFailingAllocator::Free, TFailingAllocator::Malloc, TFailingAllocator::Realloc,
                    TFailingAllocator::Strdup);
        // libxml2 reports its own running dry on standard error.
        xmlSetGenericErrorFunc(nullptr, IgnoreXmlError);
    }
    // The original functions return before the counter is reset. A null handler restores libxml2's
    // default error output.
    ~TAllocationLimit() {
        xmlMemSetup(FFree, FMalloc, FRealloc, FStrdup);
        xmlSetGenericErrorFunc(nullptr, nullptr);
        TFailingAllocator::Left = -1;
    }
    TAllocationLimit(const TAllocationLimit&) = delete;
    TAllocationLimit& operator=(const TAllocationLimit&) = delete;

    // Ask while the limit lives, since the destructor sets the count back to -1. It is also true
    // when the building used exactly the number allowed: if it needs N, a limit of N gives a whole
    // document and still reports dry, and only N + 1 reports false.
    static bool RanDry() { return TFailingAllocator::Left == 0; }

private:
    xmlFreeFunc FFree = nullptr;
    xmlMallocFunc FMalloc = nullptr;
    xmlReallocFunc FRealloc = nullptr;
    xmlStrdupFunc FStrdup = nullptr;
};

} // namespace

// Lets the data tables carry a TChange as a column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TChange)

class TestConfigWriter : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;

private slots:
    // The simulated home is set up before the library is loaded, and cleanupTestCase undoes the
    // two in the opposite order.
    void initTestCase() {
        home = std::make_unique<TDevsimHome>();
        QVERIFY(home->IsValid());
        UnloadAllLibrariesForTesting();
        LoadRemoteLibrary();
        // deviceLibraryAcceptsTheDocument calls through this pointer without a check. A failure
        // here makes Qt Test skip every test function.
        QVERIFY(RemoteLib.nvrConfigVerifyXml);
    }
    void cleanupTestCase() {
        UnloadAllLibrariesForTesting();
        home.reset();
    }

    // The whole document to the byte: declaration, order, no indentation,
    // empty-element tags; the script switches leave no trace in it.
    void buildsTheCompleteDocument() {
        TEditorSettings settings = FullSettings();
        TVelm device = CorvanePlus();
        QList<MessageBox::TShown> shown;
        const QByteArray document = Build(settings, device, &shown);
        QCOMPARE(document, FullDocument);
        QVERIFY(shown.isEmpty());
        // The record keeps its password when NoDevicePassword is not set.
        QCOMPARE(device.Password, "dev-pw");
        CompareReadBack(document, settings, device);
    }

    // Each row changes the full settings; the document must hold the
    // fragments of `present` and none of `absent`, and read back with the
    // same values.
    void edgeCases_data() {
        QTest::addColumn<TChange>("change");
        QTest::addColumn<QList<QByteArray>>("present");
        QTest::addColumn<QList<QByteArray>>("absent");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<QString>("devicePassword");
        // The defaults describe the common case: nothing forbidden, no warning, and the device
        // password left as CorvanePlus sets it. The values are streamed in the order of the
        // columns above.
        const auto row = [](const char* name, TChange change, QList<QByteArray> present,
                            QList<QByteArray> absent = {}, bool warned = false,
                            QString devicePassword = "dev-pw") {
            QTest::newRow(name) << change << present << absent << warned << devicePassword;
        };

        row("public without connection password",
            [](TEditorSettings& s, TVelm&) {
                // An empty connection password gives an empty attribute, not a missing one.
                s.AccessLevel = 1;
                s.ConnectionPassword.clear();
            },
            {"<DEVICE_ACCESS level=\"PUBLIC\" password=\"\"/>"});
        row("private", [](TEditorSettings& s, TVelm&) { s.AccessLevel = 3; },
            {"<DEVICE_ACCESS level=\"PRIVATE\" password=\"conn-pw\"/>"});
        row("connection password of 40 characters",
            [](TEditorSettings& s, TVelm&) {
                // 31 letters and 9 digits make 40. The closing quote right after the letters in
                // the expected fragment shows that the cut falls exactly after the 31st.
                s.ConnectionPassword = QString(31, 'p') + "123456789";
            },
            {"<DEVICE_ACCESS level=\"PROTECTED\" password=\"" + QByteArray(31, 'p') + "\"/>"});
        // The setting wins over the record, and the last argument expects the record's own
        // password to be cleared as well.
        row(
            "no password while the record holds one",
            [](TEditorSettings& s, TVelm&) { s.NoDevicePassword = true; },
            {"<CONFIG_PROTECTION protected=\"NO\" password=\"\"/>"}, {}, false, "");
        // 31 characters is the longest device password accepted; devicePasswordTooLong tries 32.
        row(
            "device password of 31 characters",
            [](TEditorSettings&, TVelm& d) { d.Password = QString(31, 'd'); },
            {"<CONFIG_PROTECTION protected=\"YES\" password=\"" + QByteArray(31, 'd') + "\"/>"}, {},
            false, QString(31, 'd'));

        // With no key the attribute is left out altogether, unlike an empty password, which is
        // written as "".
        row("WPA2 without key, passphrase or placeholder",
            [](TEditorSettings& s, TVelm&) { s.Keys[5].clear(); },
            {"<WPA_WPA2 group_encryption=\"TKIP\" pairwise_encryption=\"AES\"/>"});
        row("WPA with its key and AES groups",
            [](TEditorSettings& s, TVelm&) {
                // Slot 5 still holds the lower-case key from the full settings. Its absence shows
                // that WPA reads slot 4 only.
                s.EncryptionMode = Wpa;
                s.Keys[4] = Hex64.toUpper();
                s.GroupCipher = CD::Cipher::Aes;
                s.PairwiseCipher = CD::Cipher::Tkip;
            },
            {"<NETWORK_SECURITY encryption_mode=\"WPA\"><WPA_WPA2 group_encryption=\"AES\" "
             "pairwise_encryption=\"TKIP\" key=\"" +
             Hex64.toUpper().toLatin1() + "\"/>"},
            {Hex64.toLatin1()});
        // As soon as one WEP key is set, all four attributes are written, the unset ones empty.
        row("WEP64 with keys 1 and 3",
            [](TEditorSettings& s, TVelm&) {
                s.EncryptionMode = Wep64;
                s.Keys = {Hex10a, "", Hex10b, "", "", Hex64};
            },
            {"<NETWORK_SECURITY encryption_mode=\"WEP64\"><WEP64_WEP128 "
             "authentication_type=\"OPEN\" "
             "active_key=\"1\" key1=\"" +
             Hex10a.toLatin1() + "\" key2=\"\" key3=\"" + Hex10b.toLatin1() +
             "\" key4=\"\"/></NETWORK_SECURITY>"},
            {Hex64.toLatin1()});
        // With no WEP key at all, none of the four key attributes appears and the element ends
        // after active_key.
        row("WEP128 with shared key, key 3 and no keys",
            [](TEditorSettings& s, TVelm&) {
                s.EncryptionMode = Wep128;
                s.Authentication = CD::Authentication::SharedKey;
                s.ActiveKey = 3;
                s.Keys = {"", "", "", "", "", ""};
            },
            {"<NETWORK_SECURITY encryption_mode=\"WEP128\"><WEP64_WEP128 "
             "authentication_type=\"SHARED_KEY\" active_key=\"3\"/></NETWORK_SECURITY>"});
        // A passphrase takes the place of a stored key; the two are not written together.
        row("pending passphrase instead of the WPA2 key",
            [](TEditorSettings& s, TVelm&) { s.PendingPassphrase = "correct horse"; },
            {"<WPA_WPA2 group_encryption=\"TKIP\" pairwise_encryption=\"AES\" "
             "passphrase=\"correct horse\"/>"},
            {Hex64.toLatin1()});
        row("pending passphrase instead of the WEP keys",
            [](TEditorSettings& s, TVelm&) {
                s.EncryptionMode = Wep128;
                s.Keys = {Hex10a, Hex10b, "", "", "", ""};
                s.PendingPassphrase = "correct horse";
            },
            {"active_key=\"1\" passphrase=\"correct horse\"/>"}, {Hex10a.toLatin1(), " key1="});
        // The placeholder outranks both the passphrase and the key: neither is written, only the
        // ciphers.
        row("placeholder with passphrase and keys",
            [](TEditorSettings& s, TVelm&) {
                s.KeyPlaceholder = true;
                s.PendingPassphrase = "correct horse";
            },
            {"<WPA_WPA2 group_encryption=\"TKIP\" pairwise_encryption=\"AES\"/>"},
            {"correct horse", Hex64.toLatin1()});
        // Open mode writes no child element, and the key still stored in slot 5 must not slip out.
        row("open", [](TEditorSettings& s, TVelm&) { s.EncryptionMode = Open; },
            {"<NETWORK_SECURITY encryption_mode=\"OPEN\"/>"}, {Hex64.toLatin1()});

        row("no region selected", [](TEditorSettings& s, TVelm&) { s.RegionCode = -1; },
            {"<REGION_SETTINGS regulatory_domain=\"EUROPE_ETSI\"/>"});
        row("region World", [](TEditorSettings& s, TVelm&) { s.RegionCode = 3; },
            {"<REGION_SETTINGS regulatory_domain=\"WORLD\"/>"});
        row("any operation mode",
            [](TEditorSettings& s, TVelm&) { s.OperationMode = CD::OperationMode::Any; },
            {" operation_mode=\"ANY\" "});
        row("AdHoc, no channel, searching all",
            [](TEditorSettings& s, TVelm&) {
                // Unlike an empty port or MTU, a channel that is not set keeps its attribute, with
                // an empty value.
                s.OperationMode = CD::OperationMode::Adhoc;
                s.Channel = 0;
                s.SearchAllChannels = true;
            },
            {" operation_mode=\"ADHOC\" channel=\"\" search_all_channels=\"YES\" "});
        row("DHCP keeps the addresses", [](TEditorSettings& s, TVelm&) { s.StaticAddress = false; },
            {" address_type=\"DHCP\" device_ip_addr=\"192.168.7.20\" "});
        // The tag closing right after the gateway shows that both attributes are gone, not merely
        // empty.
        row("empty MTU and port are left out",
            [](TEditorSettings& s, TVelm&) {
                s.MtuText.clear();
                s.PortText.clear();
            },
            {" device_gateway=\"192.168.7.1\"/>"}, {" mtu=", " port="});
        row("no profile name", [](TEditorSettings& s, TVelm&) { s.ProfileName.clear(); },
            {"<PROFILE_INFO name=\"Unnamed Profile\"/>"});
        row("traffic unencrypted with a password typed",
            [](TEditorSettings& s, TVelm&) { s.EncryptTraffic = false; },
            {"<TRAFFIC_ENCRYPTION type=\"NONE\" key=\"\"/>"}, {"can-secret"});
        // Each switch is the opposite of its value in the full settings, so an attribute with a
        // fixed value would fail here or in the full document.
        row("web server switches",
            [](TEditorSettings& s, TVelm&) {
                s.Webserver = false;
                s.LogSettings = true;
                s.UserData = false;
                s.DebugCmds = true;
            },
            {"<WEBSERVER enabled=\"NO\" change_log_settings=\"YES\" user_data_download=\"NO\" "
             "debug_commands=\"YES\"/>"});
        // The apostrophe may stay as it is because attribute values stand in double quotes. Tab
        // and line feed need references, since an XML parser turns raw ones in an attribute into
        // spaces.
        row("markup characters are escaped",
            [](TEditorSettings& s, TVelm&) {
                s.Ssid = "a\"b<c>&d'e";
                s.DeviceName = "tab\there\nline";
            },
            {" ssid=\"a&quot;b&lt;c&gt;&amp;d'e\" ", " device_name=\"tab&#9;here&#10;line\" "});

        row("Norvel Tesl", [](TEditorSettings&, TVelm& d) { d.EanLow = EanTesl; },
            {"<PRODUCTFAMILY>tessel</PRODUCTFAMILY>", " host_name=\"nv-bench-3\" "});
        row("Norvel Tessel Light HS",
            [](TEditorSettings&, TVelm& d) { d.EanLow = EanTesselLightHs; },
            {"<PRODUCTFAMILY>tessel</PRODUCTFAMILY>"});
        row("the unnamed known product is of the wireless family",
            [](TEditorSettings&, TVelm& d) { d.EanLow = EanTeslUnnamed; },
            {"<PRODUCTFAMILY>corvane</PRODUCTFAMILY>", " host_name=\"nv-bench-3\" "});
        // The only row in which the writer itself warns. The document is still built, with the
        // default family and the host name.
        row(
            "maker's number outside the product table",
            [](TEditorSettings&, TVelm& d) { d.EanLow = 0x10009999; },
            {"<PRODUCTFAMILY>corvane</PRODUCTFAMILY>", " host_name=\"nv-bench-3\" "}, {}, true);
        // The writer shows no box for another maker. The single box that CompareReadBack expects
        // comes from the reader, which misses the family.
        row("another maker's number",
            [](TEditorSettings&, TVelm& d) {
                d.EanHigh = 0x40123;
                d.EanLow = 0x10009999;
            },
            {"<NORVEL><VERSION>4.3</VERSION><DEVICE_ACCESS "}, {"PRODUCTFAMILY", " host_name="});
    }
    void edgeCases() {
        QFETCH(TChange, change);
        QFETCH(QList<QByteArray>, present);
        QFETCH(QList<QByteArray>, absent);
        QFETCH(bool, warned);
        TEditorSettings settings = FullSettings();
        TVelm device = CorvanePlus();
        change(settings, device);

        QList<MessageBox::TShown> shown;
        const QByteArray document = Build(settings, device, &shown);
        // Checked first, because an empty document would pass every test for an absent fragment.
        QVERIFY(!document.isEmpty());
        for (const QByteArray& fragment : present)
            QVERIFY2(document.contains(fragment), fragment.constData());
        for (const QByteArray& fragment : absent)
            QVERIFY2(!document.contains(fragment), fragment.constData());
        // Compared after the building, as that is what may clear the password.
        QTEST(device.Password, "devicePassword");

        QCOMPARE(shown.size(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(shown[0].kind, MessageBox::Kind::Warning);
            QCOMPARE(shown[0].text, NonStandardEan);
            QCOMPARE(shown[0].buttons, MessageBox::Buttons::Ok);
        }
        CompareReadBack(document, settings, device);
    }

    // Values leave as ISO-8859-1 bytes; what ISO-8859-1 lacks becomes a
    // character reference. Both read back unchanged.
    void textsKeepEveryCharacter() {
        TEditorSettings settings = FullSettings();
        settings.Ssid = "Café-Ø";
        settings.DeviceName = "Ωmega €";
        settings.ProfileName = "Zürich";
        TVelm device = CorvanePlus();
        const QByteArray document = Build(settings, device);
        // Both characters exist in ISO-8859-1, so each is a single byte here, not its two-byte
        // UTF-8 form.
        QVERIFY(document.contains(" ssid=\"Caf\xE9-\xD8\" "));
        // The references are decimal code points: U+03A9 is 937 and U+20AC is 8364.
        QVERIFY(document.contains(" device_name=\"&#937;mega &#8364;\" "));
        QVERIFY(document.contains("<PROFILE_INFO name=\"Z\xFCrich\"/>"));
        CompareReadBack(document, settings, device);
    }

    // A device password that the document cannot carry stops the building;
    // nothing comes back and the finished-document trace never appears.
    void devicePasswordTooLong() {
        TEditorSettings settings = FullSettings();
        TVelm device = CorvanePlus();
        // One character more than the document can carry.
        device.Password = QString(32, 'x');
        TTraceCapture trace(true);
        QString message;
        // If nothing is thrown, the message stays empty and the comparison below fails.
        try {
            Build(settings, device);
        } catch (const EInternalError& error) {
            message = QString::fromUtf8(error.what());
        }
        QCOMPARE(message, "Internal error: password too long");
        // The refusal must leave the record as it was.
        QCOMPARE(device.Password, QString(32, 'x'));
        QVERIFY(trace.Lines.filter("<NORVEL>").isEmpty());
        VerifyNoSecretIn(trace.Lines, SecretsOf(settings, device.Password));

        // With "No password" the long password is dropped before it matters.
        settings.NoDevicePassword = true;
        QVERIFY(!Build(settings, device).isEmpty());
        QVERIFY(device.Password.isEmpty());
    }

    // The finished document always goes to the debugger output, once, with
    // every secret masked, whatever the key material.
    void tracedDocumentHidesSecrets_data() {
        QTest::addColumn<TChange>("change");
        QTest::newRow("WPA2 key") << TChange([](TEditorSettings&, TVelm&) {});
        QTest::newRow("WEP keys") << TChange([](TEditorSettings& s, TVelm&) {
            s.EncryptionMode = Wep64;
            s.Keys = {Hex10a, Hex10b, "1234567890", "abcdefabcd", "", ""};
        });
        QTest::newRow("passphrase")
            << TChange([](TEditorSettings& s, TVelm&) { s.PendingPassphrase = "correct horse"; });
        // These values could mislead masking done on markup: a quote, a tag opener, something
        // shaped like an attribute and a ready-made entity. Here too the two fragments checked
        // must come out as eight stars.
        QTest::newRow("secrets with markup and Latin-1")
            << TChange([](TEditorSettings& s, TVelm& d) {
                   s.ConnectionPassword = "p\"ss<wörd";
                   s.CanEncryptionPassword = "key='x' &amp;";
                   d.Password = "Grüße";
               });
    }
    void tracedDocumentHidesSecrets() {
        QFETCH(TChange, change);
        TEditorSettings settings = FullSettings();
        TVelm device = CorvanePlus();
        change(settings, device);
        // With tracing off the single line expected below is the document itself, which does not
        // depend on the switch.
        TTraceCapture trace(false);
        const QByteArray document = Build(settings, device);
        QVERIFY(!document.isEmpty());
        QCOMPARE(trace.Lines.size(), 1);
        const QString line = trace.Lines[0];
        QVERIFY(line.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
        // Eight stars stand for a password of six characters here, and for a key of ten in the
        // next check, so the mask does not give away the length.
        QVERIFY(line.contains("<CONFIG_PROTECTION protected=\"YES\" password=\"********\"/>"));
        QVERIFY(line.contains("<TRAFFIC_ENCRYPTION type=\"RC4\" key=\"********\"/>"));
        QVERIFY(line.contains("</NORVEL>"));
        VerifyNoSecretIn(trace.Lines, SecretsOf(settings, device.Password));
    }

    // A step that libxml2 refuses is traced in its own words, secrets masked,
    // and the document with a hole in it is never handed out.
    void failedStepsAreTracedAndDropTheDocument() {
        TTraceCapture trace(true);
        TConfigXmlWriter xml;
        QVERIFY(xml.IsOpen());
        xml.StartDocument();
        xml.StartXmlElement("NORVEL");
        // XML 1.0 does not allow the bell character, so libxml2 refuses the value. The element
        // stays open and the steps go on.
        xml.WriteXmlAttribute("ssid", "bell\x07");
        xml.WriteXmlElement("VERSION", "4.3");
        // Writing VERSION has closed the start tag of NORVEL, so an attribute has no place to go.
        // The name alone makes the trace mask the value.
        xml.WriteXmlAttribute("password", "pw-secret");
        // Refused for the same reason. An empty value is traced as empty, since there is nothing
        // to mask.
        xml.WriteXmlAttribute("passphrase", "");
        xml.WriteXmlElement("", "4.3");
        xml.StartXmlElement("");
        // Three ends for two starts, of which one was refused. The first end succeeds and leaves
        // no trace; the other two find nothing open and are traced, the last with an empty name.
        xml.EndXmlElement();
        xml.EndXmlElement();
        xml.EndXmlElement();
        // One refused step is enough to mark the writer as failed for good, even though later
        // steps such as VERSION succeeded.
        QVERIFY(xml.Failed());
        QVERIFY(xml.Finish().isEmpty());
        QCOMPARE(trace.Lines,
                 QStringList({
                     "Could not write xml attribute \"ssid\" with value \"bell\x07\" "
                     "(UTF8:bell\x07)\r\n",
                     "Could not write xml attribute \"password\" with value \"********\" "
                     "(UTF8:********)\r\n",
                     "Could not write xml attribute \"passphrase\" with value \"\" (UTF8:)\r\n",
                     "Could not write xml element \"\" with value \"4.3\".\r\n",
                     "Could not start xml element \"\".\r\n",
                     // The refused element was never opened, so the first end
                     // closes NORVEL; the trace names what was meant.
                     "Could not end xml element \"NORVEL\".\r\n",
                     "Could not end xml element \"\".\r\n",
                 }));
    }

    // A value that XML cannot carry leaves no document at all rather than one
    // that no parser reads, or one without the value.
    void unwritableValueBuildsNothing_data() {
        QTest::addColumn<QString>("ssid");
        QTest::newRow("control character") << QString("Work\x01shop");
        // A high surrogate followed by an ordinary letter forms no pair, so it stands for no
        // character.
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x";
        QTest::newRow("noncharacter") << QString(QChar(0xFFFF));
    }
    void unwritableValueBuildsNothing() {
        QFETCH(QString, ssid);
        TEditorSettings settings = FullSettings();
        settings.Ssid = ssid;
        TVelm device = CorvanePlus();
        TTraceCapture trace(false);
        QVERIFY(Build(settings, device).isEmpty());
        // The one line is the notice that replaces the finished document, and it comes even with
        // tracing off.
        QCOMPARE(trace.Lines.size(), 1);
        QVERIFY(trace.Lines[0].contains("could not be built completely"));

        // A character beyond the BMP is fine.
        settings.Ssid = "Tent \U0001F3D5";
        // U+1F3D5 takes two UTF-16 units in the QString but must become one reference, 127957, not
        // one for each half.
        const QByteArray document = Build(settings, device);
        QVERIFY(document.contains(" ssid=\"Tent &#127957;\" "));
        CompareReadBack(document, settings, device);
    }

    // libxml2 running out of memory at every point of the building in turn:
    // each time the result is either nothing or the whole document, and no
    // trace shows a secret.
    void runningOutOfMemoryNeverGivesAPartialDocument() {
        const TEditorSettings settings = FullSettings();
        TTraceCapture trace(true);
        int failures = 0;
        // Each round allows one allocation more than the last, so the failure moves through the
        // building step by step. The upper bound only keeps the loop finite.
        for (long allocations = 0; allocations < 2000; ++allocations) {
            TVelm device = CorvanePlus();
            QByteArray document;
            bool ranDry = false;
            {
                // The inner block ends the limit before the comparison, so the checks run with
                // libxml2's normal allocator.
                TAllocationLimit limit(allocations);
                document = Build(settings, device);
                ranDry = TAllocationLimit::RanDry();
            }
            if (document.isEmpty()) {
                ++failures;
            } else {
                QCOMPARE(document, FullDocument);
            }
            if (!ranDry)
                break; // enough memory for the whole document
        }
        // Guards against a limit that has no effect: without failures the loop would stop at once
        // and prove nothing.
        QVERIFY(failures > 10);
        VerifyNoSecretIn(trace.Lines, SecretsOf(settings, "dev-pw"));
        // Every traced line must have one of these shapes, so an unexpected message fails the test
        // even when it holds no secret. Start and end lines may carry an empty name. The dot has
        // to match line breaks because the finished document contains some.
        static const QRegularExpression known(
            "^(Could not (start|end) xml element \"[A-Z0-9_]*\"\\.|"
            "Could not write xml attribute \"[a-z0-9_]+\" with value \"[^\"]*\" \\(UTF8:[^)]*\\)|"
            "Could not write xml element \"[A-Z_]+\" with value \"[^\"]*\"\\.|"
            "xmlTextWriter(Start|End)Document failed\\.|"
            "The configuration document could not be built completely; it is not written\\.|"
            "<\\?xml .*)\r\n$",
            QRegularExpression::DotMatchesEverythingOption);
        for (const QString& line : trace.Lines)
            QVERIFY2(known.match(line).hasMatch(), qPrintable(line));
    }

    // The simulated device library accepts what the writer builds from valid
    // settings, for every kind of key material.
    void deviceLibraryAcceptsTheDocument_data() {
        QTest::addColumn<TChange>("change");
        QTest::newRow("WPA2 with key") << TChange([](TEditorSettings&, TVelm&) {});
        QTest::newRow("WPA with passphrase, DHCP") << TChange([](TEditorSettings& s, TVelm&) {
            s.EncryptionMode = Wpa;
            s.PendingPassphrase = "correct horse";
            s.StaticAddress = false;
        });
        QTest::newRow("WEP64 with two keys") << TChange([](TEditorSettings& s, TVelm&) {
            s.EncryptionMode = Wep64;
            // Selects the second of the two keys given; the active key counts from 1.
            s.ActiveKey = 2;
            s.Keys = {Hex10a, Hex10b, "", "", "", ""};
        });
        // The document then carries neither keys nor a passphrase, and the library has to accept
        // that as well.
        QTest::newRow("WEP128, keys kept, no region") << TChange([](TEditorSettings& s, TVelm&) {
            s.EncryptionMode = Wep128;
            s.KeyPlaceholder = true;
            s.RegionCode = -1;
        });
        // Leaves out or empties nearly everything optional: network name, passwords, keys and MTU.
        QTest::newRow("open Ethernet device without password")
            << TChange([](TEditorSettings& s, TVelm& d) {
                   d.EanLow = EanTesl;
                   s.EncryptionMode = Open;
                   s.SsidEnabled = false;
                   s.Ssid.clear();
                   s.NoDevicePassword = true;
                   s.AccessLevel = 1;
                   s.EncryptTraffic = false;
                   s.MtuText.clear();
               });
    }
    void deviceLibraryAcceptsTheDocument() {
        QFETCH(TChange, change);
        TEditorSettings settings = FullSettings();
        TVelm device = CorvanePlus();
        change(settings, device);
        const QByteArray document = Build(settings, device);
        QVERIFY(!document.isEmpty());
        char reason[4096] = {};
        // QByteArray ends its data with a zero byte, so constData can serve as the C string
        // expected here.
        QCOMPARE(RemoteLib.nvrConfigVerifyXml(document.constData(), reason, sizeof reason),
                 NvrStatus(NVR_OK));
        // On success the library must not leave a reason behind.
        QCOMPARE(reason[0], '\0');
        CompareReadBack(document, settings, device);
    }
};

// No GUI application is needed, because the test scopes catch the message boxes.
QTEST_GUILESS_MAIN(TestConfigWriter)
#include "test_config_writer.moc"
