// The information list built from the editor's settings, without the editor.

#include "config/config_document.h"
#include "core/encryption_modes.h"
#include "device/device_libraries.h"
#include "device/net_address.h"
#include "device/velm.h"
#include "devsim/devsim_home.h"
#include "status/info_list.h"
#include "status/info_page.h"

#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

namespace CD = ConfigDocument;

using TChange = std::function<void(TEditorSettings&, TVelm&)>;

} // namespace

// Lets a function be a column of test data that QFETCH can read back. The macro has to stand
// outside any namespace, hence its place after the anonymous one.
Q_DECLARE_METATYPE(TChange)

class TestInfoList : public QObject {
    Q_OBJECT

    // Addresses become text through the remote device library.
    std::unique_ptr<TDevsimHome> home;

    // The list's rows as "Setting=Value", or the value of one row ("<none>"
    // without it).
    static QStringList Rows(const TInfoPage& page) {
        // Only top-level items are read, with the setting in column 0 and its value in column 1.
        // The order is that of the list, which the check of the first row relies on.
        QStringList rows;
        for (int i = 0; i < page.ListViewConfigInfo->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = page.ListViewConfigInfo->topLevelItem(i);
            rows << row->text(0) + QLatin1Char('=') + row->text(1);
        }
        return rows;
    }
    static QString Value(const QStringList& rows, const QString& setting) {
        for (const QString& row : rows)
            if (row.startsWith(setting + QLatin1Char('=')))
                return row.mid(setting.size() + 1);
        return QStringLiteral("<none>");
    }

private slots:
    void initTestCase() {
        // The home comes first, as the library is loaded from within it. If this fails, Qt Test
        // runs none of the rows.
        home = std::make_unique<TDevsimHome>();
        QVERIFY(home->IsValid());
        LoadRemoteLibrary();
    }

    // Each row changes one thing in the base settings of rowsFollowTheSettings() and names the
    // list row to look at with the value expected there. An empty value still asks for the row to
    // exist.
    void rowsFollowTheSettings_data() {
        QTest::addColumn<TChange>("change");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("value");
        // Only the pairwise cipher is set. The group cipher, shown as G-TKIP, is the default of
        // TEditorSettings.
        QTest::newRow("WPA-PSK ciphers") << TChange([](TEditorSettings& s, TVelm&) {
            s.EncryptionMode = EncryptionMode::Wpa;
            s.PairwiseCipher = CD::Cipher::Aes;
        }) << "Encryption"
                                         << "WPA-PSK (G-TKIP | AES)";
        QTest::newRow("WEP 128") << TChange([](TEditorSettings& s, TVelm&) {
            s.EncryptionMode = EncryptionMode::Wep128;
        }) << "Encryption"
                                 << "WEP (128-bit)";
        QTest::newRow("ad hoc") << TChange([](TEditorSettings& s, TVelm&) {
            s.OperationMode = CD::OperationMode::Adhoc;
        }) << "Operational Mode"
                                << "AdHoc";
        // The row stays in the list with nothing in it; the same goes for channel 0 below, which
        // replaces the base channel 6.
        QTest::newRow("no mode selected")
            << TChange([](TEditorSettings& s, TVelm&) { s.OperationMode = CD::OperationMode::Any; })
            << "Operational Mode"
            << "";
        QTest::newRow("no channel selected")
            << TChange([](TEditorSettings& s, TVelm&) { s.Channel = 0; }) << "Using Channel"
            << "";
        // Changes nothing: the settings start without a static address, and then the list has no
        // address row.
        QTest::newRow("DHCP") << TChange([](TEditorSettings&, TVelm&) {}) << "Network IP"
                              << "<none>";
        // The mask is already in the base settings; this only switches to the static address,
        // under which it is shown.
        QTest::newRow("static") << TChange([](TEditorSettings& s, TVelm&) {
            s.StaticAddress = true;
        }) << "Netmask"
                                << "255.255.0.0";
        QTest::newRow("protected")
            << TChange([](TEditorSettings& s, TVelm&) { s.AccessLevel = 2; }) << "Device Visible"
            << "Yes";
        QTest::newRow("private") << TChange([](TEditorSettings& s, TVelm&) { s.AccessLevel = 3; })
                                 << "Device Visible"
                                 << "No";
        QTest::newRow("parameter password")
            << TChange([](TEditorSettings& s, TVelm&) { s.NoDevicePassword = false; })
            << "Parameter Password"
            << "Yes";
        // The base device has another hardware type, so the rows above do get an Encryption row.
        // Over the network it is absent, not empty.
        QTest::newRow("over the network: no encryption row")
            << TChange([](TEditorSettings&, TVelm& device) { device.HWType = HwTypeNetwork; })
            << "Encryption"
            << "<none>";
        QTest::newRow("over the network: round trip")
            << TChange([](TEditorSettings&, TVelm& device) { device.HWType = HwTypeNetwork; })
            << "RoundtripTime"
            << "12 ms";
    }
    void rowsFollowTheSettings() {
        QFETCH(TChange, change);
        QFETCH(QString, setting);
        // The source keeps pointers to these three locals, so they have to outlive the Rebuild()
        // call.
        TVelm device;
        device.HWType = 2;
        DeviceAddressInfo addresses;
        LiveLinkInfo live;
        TInfoSource source;
        source.Device = &device;
        source.AddressInfo = &addresses;
        source.LiveInfo = &live;
        source.RoundtripTime = QStringLiteral("12 ms");
        // A reference into the source: what is set through it, also by the row's change, is what
        // Rebuild() reads.
        TEditorSettings& s = source.Settings;
        s.Ssid = QStringLiteral("NorvelLab");
        s.Channel = 6;
        s.NetmaskText = QStringLiteral("255.255.0.0");
        s.DeviceName = QStringLiteral("Bench 4");
        // Runs after the base values, so that it can override them, and before Rebuild(), which
        // takes the source as it is then.
        change(s, device);

        TInfoPage page;
        page.Rebuild(source);
        const QStringList rows = Rows(page);
        QTEST(Value(rows, setting), "value");
        // No EAN was set on the device, so it is printed as zeros. This and the checks below hold
        // for every row, whatever its change was.
        QCOMPARE(rows.first(), QStringLiteral("Device EAN=00-00000-00000-0"));
        QCOMPARE(Value(rows, "Device Name"), QStringLiteral("Bench 4"));
        // Read from the device after the change, so the shared checks follow a row that switched
        // the hardware type. Over the network the SSID row is missing too.
        const bool overNetwork = device.HWType == HwTypeNetwork;
        QCOMPARE(Value(rows, "SSID"), overNetwork ? QStringLiteral("<none>") : s.Ssid);
        QCOMPARE(Value(rows, "Network Setting"),
                 s.StaticAddress ? QStringLiteral("Static IP") : QStringLiteral("DHCP"));
        // Level 1 is the only one without a connection password; 2 and 3 both show "Yes".
        QCOMPARE(Value(rows, "Connection Password"),
                 s.AccessLevel == 1 ? QStringLiteral("No") : QStringLiteral("Yes"));
    }
};

// The page holds a QTreeWidget, which needs a QApplication, so the guiless main won't do here.
QTEST_MAIN(TestInfoList)
#include "test_info_list.moc"
