// Taking a scanned network over into the editor.

#include "core/message_box.h"
#include "device/device_libraries.h"
#include "device/wireless_network.h"
#include "devsim/devsim_home.h"
#include "editor/configure_page.h"
#include "editor/network_adoption.h"
#include "editor/security_page.h"
#include "editor_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

// Lets the rows carry this type: addColumn and QFETCH need it known to Qt's meta-type system, and
// the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(CipherInfoElement)

namespace {

// Fills the column of an element that the scanned network does not have.
constexpr CipherInfoElement Absent{0, 0, 255, 0};

} // namespace

class TestAdoptNetwork : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;

private slots:
    // Runs once before the rows; if the check fails, QTest runs none of them.
    void initTestCase() {
        home = std::make_unique<TDevsimHome>();
        QVERIFY(home->IsValid());
        LoadRemoteLibrary(); // the security text is the library's
    }

    void adopts_data() {
        // The first four columns are what the scan found, the rest is what must come of it. In
        // these rows the low two bits of the capability go with the mode: 1 gives Infrastructure,
        // 2 AdHoc, 3 neither.
        QTest::addColumn<int>("capability");
        QTest::addColumn<int>("channel");
        QTest::addColumn<CipherInfoElement>("wpa");
        QTest::addColumn<CipherInfoElement>("rsn");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("channelText");
        QTest::addColumn<QString>("encryption");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("pairwise");
        QTest::addColumn<bool>("unsupported");
        // The editor starts from channel 3, "Open", TKIP/TKIP.
        QTest::newRow("channel 11, wpa2 ccmp")
            << 0x11 << 11 << Absent << CipherInfoElement{0, 0, 4, 0x4A} << "Infrastructure"
            << "11"
            << "WPA2-PSK"
            << "AES"
            << "AES" << false;
        // Apart from the channel, only the last value differs from the row above, 0x2A for 0x4A:
        // the pairwise cipher becomes TKIP while the group cipher stays AES.
        QTest::newRow("wpa2 with tkip pairwise")
            << 0x11 << 6 << Absent << CipherInfoElement{0, 0, 4, 0x2A} << "Infrastructure"
            << "6"
            << "WPA2-PSK"
            << "AES"
            << "TKIP" << false;
        // Channel 36 is not offered, so the box keeps the 3 it had before the call.
        QTest::newRow("channel outside the list")
            << 0x01 << 36 << Absent << Absent << "Infrastructure"
            << "3"
            << "Open"
            << "TKIP"
            << "TKIP" << false;
        QTest::newRow("open ad hoc") << 0x02 << 10 << Absent << Absent << "AdHoc"
                                     << "10"
                                     << "Open"
                                     << "TKIP"
                                     << "TKIP" << false;
        // The capability is 0x11 where an open network has 0x01. With no element to name a cipher,
        // the network is taken as WEP and both cipher boxes stay at TKIP.
        QTest::newRow("protected, no elements") << 0x11 << 1 << Absent << Absent << "Infrastructure"
                                                << "1"
                                                << "WEP (128-bit)"
                                                << "TKIP"
                                                << "TKIP" << false;
        // The encryption stays at Open and one message appears, yet both ciphers are still taken
        // over.
        QTest::newRow("wpa enterprise")
            << 0x11 << 1 << CipherInfoElement{0, 0, 4, 0x49} << Absent << "Infrastructure"
            << "1"
            << "Open"
            << "AES"
            << "AES" << true;
        // No mode name is shown, but the channel is adopted all the same.
        QTest::newRow("mode bits 3") << 0x03 << 2 << Absent << Absent << ""
                                     << "2"
                                     << "Open"
                                     << "TKIP"
                                     << "TKIP" << false;
    }
    void adopts() {
        QFETCH(int, capability);
        QFETCH(int, channel);
        QFETCH(CipherInfoElement, wpa);
        QFETCH(CipherInfoElement, rsn);
        QFETCH(bool, unsupported);
        // Has to exist before AdoptNetwork runs, since the messages shown are read back from it.
        MessageBox::TTestScope boxes;
        TEditor form;
        // Known start values tell a control that the call sets from one it leaves alone: index 2
        // is channel 3, and the check mark has to come from the call.
        form.ConfigurePage->ChannelComboBox->setCurrentIndex(2);
        form.ConfigurePage->CheckBoxSearchAllChannels->setChecked(false);
        form.SecurityPage->EncrypComboBox->setCurrentIndex(0);

        TWirelessNetwork network;
        network.SSID = QStringLiteral("Hafen-Kanal-13");
        // The columns are int and the fields narrower, so a row must keep the channel within 255
        // and the capability within 65535.
        network.Channel = std::uint8_t(channel);
        network.Capability = std::uint16_t(capability);
        network.WpaInfo = wpa;
        network.RsnInfo = rsn;
        AdoptNetwork(form.EditorPages(), network, nullptr);

        QCOMPARE(form.ConfigurePage->SSIDEdit->text(), QStringLiteral("Hafen-Kanal-13"));
        QVERIFY(form.ConfigurePage->CheckBoxSearchAllChannels->isChecked());
        QTEST(form.ConfigurePage->OpModeComboBox->currentText(), "mode");
        QTEST(form.ConfigurePage->ChannelComboBox->currentText(), "channelText");
        QTEST(form.SecurityPage->EncrypComboBox->currentText(), "encryption");
        QTEST(form.SecurityPage->ComboBoxGroupEnc->currentText(), "group");
        QTEST(form.SecurityPage->ComboBoxPairwiseEnc->currentText(), "pairwise");
        QVERIFY(form.SettingsChanged);
        const auto shown = boxes.Shown();
        // Compared before the texts, so that shown[0] exists when it is read.
        QCOMPARE(shown.size(), unsupported ? 1 : 0);
        if (unsupported) {
            QVERIFY(shown[0].text.startsWith(QStringLiteral("Unsupported security settings. (")));
            QVERIFY(shown[0].text.endsWith(QStringLiteral(") ")));
            // The fixed text has 34 characters and sizeof adds the terminating zero, which makes
            // 35; the message therefore needs at least two characters between the parentheses.
            QVERIFY(shown[0].text.size() > int(sizeof("Unsupported security settings. () ")));
        }
        // The Security page follows the mode.
        QCOMPARE(form.SecurityPage->KeyEdit6->isEnabled(),
                 form.SecurityPage->EncrypComboBox->currentText() == QStringLiteral("WPA2-PSK"));
    }
};

QTEST_MAIN(TestAdoptNetwork)

#include "test_adopt_network.moc"
