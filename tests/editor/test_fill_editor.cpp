// Filling the editor pages from configuration documents.

#include "core/exceptions.h"
#include "core/message_box.h"
#include "device/device_libraries.h"
#include "devsim/devsim_home.h"
#include "editor/accessibility_page.h"
#include "editor/configure_page.h"
#include "editor/editor_pages.h"
#include "editor/network_page.h"
#include "editor/security_page.h"
#include "editor/settings_page.h"
#include "editor_fixture.h"
#include "platform/debug_output.h"
#include "widgets/ip_edit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sys/stat.h>

namespace {

// Fills the pages of a real TEditor from configuration texts and checks what the controls then
// show. Document and Security build the texts, Fill puts them in a TFillSource, and FillEditor
// sets the controls and returns a TFillResult. The simulated home and the device library are set
// up once for the run, while each data row gets a new box scope and form. Within a test the form
// keeps its state, so a second fill shows what an incomplete document leaves alone. The dump tests
// change the working directory and put it back before they check results.
QByteArray Document(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NORVEL><VERSION>4.3</VERSION>"
           "<PRODUCTFAMILY>corvane</PRODUCTFAMILY>" +
           body + "</NORVEL>";
}

// The SSID is included because a WPA key is derived from the passphrase together with the SSID.
QByteArray Security(const QByteArray& mode, const QByteArray& inner = {}) {
    return "<NETWORK ssid=\"NorvelLab\"/><NETWORK_SECURITY encryption_mode=\"" + mode + "\">" +
           inner + "</NETWORK_SECURITY>";
}

} // namespace

class TestFillEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    // These two are renewed for each data row, unlike home, which lasts for the whole run.
    std::unique_ptr<MessageBox::TTestScope> boxes;
    std::unique_ptr<TEditor> form;

    // Covers the common case. Tests that need a dump option or a session password fill a
    // TFillSource themselves.
    TFillResult Fill(const QByteArray& text, bool defaultsInUse = false,
                     const QString& sessionHost = {}) {
        TFillSource source;
        source.ConfigText = text;
        source.SessionHostName = sessionHost;
        source.SerialNumber = 123;
        // Together with the serial number this yields the default host name: the low five hex
        // digits, 02113, then 123 padded to six digits, 000123.
        source.EanLow = 0x10902113;
        source.DefaultsInUse = defaultsInUse;
        return FillEditor(form->EditorPages(), source);
    }

private slots:
    void initTestCase() {
        home = std::make_unique<TDevsimHome>();
        // A failed QVERIFY returns at once, so the library is not loaded without a valid home.
        QVERIFY(home->IsValid());
        LoadRemoteLibrary(); // the keys come from the library
    }
    void init() {
        boxes = std::make_unique<MessageBox::TTestScope>();
        form = std::make_unique<TEditor>();
    }
    void cleanup() {
        form.reset();
        boxes.reset();
    }

    // An empty text with DefaultsInUse set is a normal case: no box appears and nothing counts as
    // rejected, unlike the damaged text in unreadableTextGivesDefaults.
    void defaultsForABlankArea() {
        const TFillResult result = Fill({}, true);
        QVERIFY(boxes->Shown().isEmpty());
        QVERIFY(!result.ConfigTextRejected);
        QVERIFY(form->ConfigurePage->SSIDEdit->text().isEmpty());
        QCOMPARE(form->SecurityPage->EncrypComboBox->currentText(), QStringLiteral("Open"));
        QCOMPARE(form->ConfigurePage->ChannelComboBox->currentText(), QStringLiteral("6"));
        QVERIFY(form->ConfigurePage->CheckBoxSearchAllChannels->isChecked());
        QVERIFY(form->SecurityPage->RadioButtonKey4->isChecked());
        // With defaults in use the edits stay empty; the placeholder would claim that the device
        // holds keys.
        for (QLineEdit* edit : form->SecurityPage->KeyEdits())
            QVERIFY(edit->text().isEmpty());
        QVERIFY(form->NetworkPage->RBDHCP->isChecked());
        QVERIFY(!form->NetworkPage->IPEdit->Enabled());
        const std::uint32_t ip = form->NetworkPage->IPEdit->HValue();
        // The first octet is in the highest byte, so 0xA9FE is 169.254, the link-local range. The
        // last two octets are checked for their range alone, as no fixed value is expected.
        QCOMPARE(ip >> 16, 0xA9FEu);
        QVERIFY((ip >> 8 & 0xFF) <= 254 && (ip & 0xFF) <= 254);
        QCOMPARE(form->NetworkPage->NetMaskEdit->Text(), QStringLiteral("255.255.0.0"));
        QCOMPARE(form->NetworkPage->GatewayEdit->Text(), QStringLiteral("169.254.1.1"));
        QCOMPARE(form->NetworkPage->IpPortNumber->text(), QStringLiteral("11416"));
        QCOMPARE(form->NetworkPage->MTUEdit->text(), QStringLiteral("1492"));
        QCOMPARE(form->ConfigurePage->RegDomainComboBox->currentText(), QStringLiteral("World"));
        QCOMPARE(form->NetworkPage->EditDeviceName->text(), QStringLiteral("Norvel Remote #123"));
        QCOMPARE(form->NetworkPage->EditHostName->text(), QStringLiteral("nv-02113-000123"));
        QVERIFY(form->AccessibilityPage->RadioButtonNoPassword->isChecked());
        // The security page follows the mode.
        QVERIFY(!form->SecurityPage->KeyEdit6->isEnabled());
    }

    void keys_data() {
        QTest::addColumn<QByteArray>("security");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("keyLength");
        QTest::newRow("wpa2 without passphrase")
            << Security("WPA2", "<WPA_WPA2 group_encryption=\"AES\" pairwise_encryption=\"AES\"/>")
            << true << "KeyEdit6" << 0;
        QTest::newRow("wpa2 with passphrase")
            << Security("WPA2", "<WPA_WPA2 passphrase=\"norvel-lab-2024\"/>") << false << "KeyEdit6"
            << 64;
        QTest::newRow("wpa") << Security("WPA", "<WPA_WPA2 passphrase=\"norvel-lab-2024\"/>")
                             << false << "KeyEdit5" << 64;
        QTest::newRow("open") << Security("OPEN") << true << "KeyEdit6" << 0;
        QTest::newRow("no security element")
            << QByteArray("<NETWORK ssid=\"x\"/>") << true << "KeyEdit6" << 0;
        QTest::newRow("wep64") << Security("WEP64", "<WEP64_WEP128 passphrase=\"forklift\"/>")
                               << false << "KeyEdit1" << 10;
        QTest::newRow("wep128") << Security("WEP128", "<WEP64_WEP128 passphrase=\"forklift\"/>")
                                << false << "KeyEdit1" << 26;
    }
    void keys() {
        QFETCH(QByteArray, security);
        QFETCH(bool, placeholder);
        QFETCH(QString, edit);
        QFETCH(int, keyLength);
        form->SecurityPage->KeyEdit5->setText(QStringLiteral("typed before"));
        Fill(Document(security));
        auto* key = form->findChild<QLineEdit*>(edit);
        QCOMPARE(GatherSettings(form->EditorPages(), QString()).KeyPlaceholder, placeholder);
        if (placeholder)
            QCOMPARE(key->text(), TSecurityPage::KeyPlaceholderText);
        else
            QCOMPARE(key->text().size(), keyLength);
        if (edit != QStringLiteral("KeyEdit5"))
            QCOMPARE(form->SecurityPage->KeyEdit5->text(), QStringLiteral("typed before"));
        if (security.contains("mode=\"WEP64\"")) {
            const QSet<QString> distinct = {
                form->SecurityPage->KeyEdit1->text(), form->SecurityPage->KeyEdit2->text(),
                form->SecurityPage->KeyEdit3->text(), form->SecurityPage->KeyEdit4->text()};
            QCOMPARE(distinct.size(), 4);
        }
        if (security.contains("mode=\"WEP128\"")) {
            QCOMPARE(form->SecurityPage->KeyEdit4->text(), form->SecurityPage->KeyEdit1->text());
        }
    }

    // Channels 1 to 14 are valid; 0 and 15 lie just outside and fall back to 6. An unknown region
    // falls back to "World", and a document without a channel also gives 6.
    void choices_data() {
        QTest::addColumn<QByteArray>("network");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("region");
        QTest::newRow("channel 14") << QByteArray("<NETWORK channel=\"14\"/>") << "14"
                                    << "World";
        QTest::newRow("channel 0") << QByteArray("<NETWORK channel=\"0\"/>") << "6"
                                   << "World";
        QTest::newRow("channel 15") << QByteArray("<NETWORK channel=\"15\"/>") << "6"
                                    << "World";
        QTest::newRow("china") << QByteArray("<REGION_SETTINGS regulatory_domain=\"CHINA_MII\"/>")
                               << "6"
                               << "China (MII)";
        QTest::newRow("unknown region")
            << QByteArray("<REGION_SETTINGS regulatory_domain=\"MARS\"/>") << "6"
            << "World";
    }
    void choices() {
        QFETCH(QByteArray, network);
        Fill(Document(network));
        // QTEST compares with the named column of the current row, so these two need no QFETCH.
        QTEST(form->ConfigurePage->ChannelComboBox->currentText(), "channel");
        QTEST(form->ConfigurePage->RegDomainComboBox->currentText(), "region");
    }

    // A missing level leaves the radio buttons as they are, where a missing channel or region
    // would be set to a default. Both fills therefore have to use the same form.
    void accessLevelStaysWhenAbsent() {
        Fill(Document("<DEVICE_ACCESS level=\"PRIVATE\" password=\"p\"/>"));
        QVERIFY(form->AccessibilityPage->RBPrivate->isChecked());
        Fill(Document("<DEVICE_ACCESS password=\"p\"/>"));
        QVERIFY(form->AccessibilityPage->RBPrivate->isChecked());
    }

    // The comparison is case-sensitive: "none" still counts as encryption, and only "NONE"
    // switches it off.
    void trafficEncryptionOffOnlyForNone() {
        Fill(Document("<TRAFFIC_ENCRYPTION type=\"none\" key=\"k\"/>"));
        QVERIFY(form->AccessibilityPage->CheckBoxEncryptTraffic->isChecked());
        QCOMPARE(form->AccessibilityPage->EditCanEncryptionPwd->text(), QStringLiteral("k"));
        Fill(Document("<TRAFFIC_ENCRYPTION type=\"NONE\" key=\"other\"/>"));
        QVERIFY(!form->AccessibilityPage->CheckBoxEncryptTraffic->isChecked());
        // The second document carries another key, but with encryption off the key is not taken
        // over and the earlier one stays.
        QCOMPARE(form->AccessibilityPage->EditCanEncryptionPwd->text(), QStringLiteral("k"));
    }

    void staticAddressesAndNames() {
        Fill(Document(
                 "<NETWORK address_type=\"STATIC\" device_ip_addr=\"10.0.0.7\" "
                 "device_netmask=\"255.0.0.0\" device_gateway=\"10.0.0.1\" device_name=\"Bench\" "
                 "host_name=\"from-doc\" port=\"2000\" mtu=\"1400\"/><PROFILE_INFO name=\"Lab\"/>"),
             false, QStringLiteral("from-session"));
        QVERIFY(form->NetworkPage->RBSTatic->isChecked());
        QVERIFY(form->NetworkPage->IPEdit->Enabled());
        QCOMPARE(form->NetworkPage->IPEdit->Text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(form->NetworkPage->GatewayEdit->Text(), QStringLiteral("10.0.0.1"));
        QCOMPARE(form->NetworkPage->EditDeviceName->text(), QStringLiteral("Bench"));
        // A host name from the session wins over the one in the document.
        QCOMPARE(form->NetworkPage->EditHostName->text(), QStringLiteral("from-session"));
        QCOMPARE(form->NetworkPage->IpPortNumber->text(), QStringLiteral("2000"));
        QCOMPARE(form->NetworkPage->MTUEdit->text(), QStringLiteral("1400"));
        // Filled again without a session host name, so now the document's own name is used.
        const TFillResult result =
            Fill(Document("<NETWORK host_name=\"from-doc\"/><PROFILE_INFO name=\"Lab\"/>"));
        QCOMPARE(result.ProfileName, QStringLiteral("Lab"));
        QCOMPARE(form->NetworkPage->EditHostName->text(), QStringLiteral("from-doc"));
    }

    void unreadableTextGivesDefaults() {
        // A starting value that no dump would produce, so an empty dump can be told from no dump
        // at all.
        std::string dumped = "none";
        // The sink keeps the latest output only and refers to a local variable, so it must be
        // removed before this function ends.
        Platform::SetDebugOutputSink([&](std::string_view line) { dumped = std::string(line); });
        TFillSource source;
        // Cut off inside a tag and not wrapped by Document, so it cannot be parsed as XML.
        source.ConfigText = "<NORVEL><NETWORK ssid=\"x\"";
        source.DumpConfig = true;
        const TFillResult result = FillEditor(form->EditorPages(), source);
        // Removed before the first check, because a failing check returns from the function and
        // would leave the sink pointing at a dead variable.
        Platform::SetDebugOutputSink({});
        QVERIFY(result.ConfigTextRejected);
        const auto shown = boxes->TakeShown();
        // Two boxes are expected, and the notice about the default settings is the second.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].text,
                 QStringLiteral("The parameter area is not correct. No parameters can "
                                "be retrieved. Default settings will be used."));
        QCOMPARE(dumped, std::string("\r\n")); // the dump is of the emptied text
        QVERIFY(form->ConfigurePage->SSIDEdit->text().isEmpty());
    }

    // xml.txt holds the masked dump for the user alone, and whatever stood
    // under that name is replaced, a link included: its target stays as it was.
    void dumpFile_data() {
        QTest::addColumn<QString>("planted");
        QTest::newRow("nothing there") << "";
        QTest::newRow("an older, longer dump") << "file";
        QTest::newRow("a link to another file") << "link";
    }
    void dumpFile() {
        QFETCH(QString, planted);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString dumpPath = folder.filePath(QStringLiteral("xml.txt"));
        const QString target = folder.filePath(QStringLiteral("target.txt"));
        // Longer than the new dump, so that an old file overwritten in place without being cut
        // would show its tail.
        const QByteArray precious(8192, 'p');
        {
            // Only the "file" row writes to xml.txt itself; the other two write to target.txt.
            // That is why "file" ends with one file in the folder and the others with two. The
            // inner block closes the file before it is used.
            QFile file(planted == QStringLiteral("file") ? dumpPath : target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(precious);
        }
        if (planted == QStringLiteral("link"))
            QVERIFY(QFile::link(target, dumpPath));

        const QString previous = QDir::currentPath();
        // The dump goes to the working directory under a plain name. That directory belongs to the
        // whole process, so it is restored right after the fill, before any check can leave the
        // function.
        QVERIFY(QDir::setCurrent(folder.path()));
        TFillSource source;
        source.ConfigText = Document("<DEVICE_ACCESS level=\"PROTECTED\" password=\"s3cret\"/>");
        source.DumpConfigFile = true;
        FillEditor(form->EditorPages(), source);
        QDir::setCurrent(previous);

        struct stat status {};
        // lstat does not follow links, so a link still standing under this name would fail the
        // next check instead of passing as its target.
        QCOMPARE(::lstat(QFile::encodeName(dumpPath).constData(), &status), 0);
        QVERIFY(S_ISREG(status.st_mode));
        // The mask covers the set-id and sticky bits too; 0600 lets the owner alone read and
        // write.
        QCOMPARE(status.st_mode & 07777, 0600u);
        QFile file(dumpPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray dump = file.readAll();
        QVERIFY(dump.startsWith("<?xml"));
        QVERIFY(dump.contains("level=\"PROTECTED\""));
        // The level is written out, but the password from the document must not appear.
        QVERIFY(!dump.contains("s3cret"));
        // A run of 101 times "p" can only come from the old content, while single ones occur in
        // ordinary text.
        QVERIFY(!dump.contains('p' + QByteArray(100, 'p')));
        if (planted == QStringLiteral("link")) {
            QFile other(target);
            QVERIFY(other.open(QIODevice::ReadOnly));
            // Writing through the link would have changed this file.
            QCOMPARE(other.readAll(), precious);
        }
        // No temporary file is left behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::System).size(),
                 planted == QStringLiteral("file") ? 1 : 2);
    }

    void dumpFileThatCannotBeWrittenRaises() {
        QTemporaryDir folder;
        // A directory already has the dump's name, so no file can be put in its place.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("xml.txt")));
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder.path()));
        TFillSource source;
        // A well-formed document with an empty body, so that the failure comes from the dump and
        // not from the text.
        source.ConfigText = Document({});
        source.DumpConfigFile = true;
        // The outcome is kept in a flag, so that the working directory is restored before a check
        // can return.
        bool raised = false;
        try {
            FillEditor(form->EditorPages(), source);
        } catch (const EInOutError& error) {
            // Only the start of the message is compared; what follows the colon is left open.
            raised = QByteArray(error.what()).startsWith("Cannot write xml.txt: ");
        }
        QDir::setCurrent(previous);
        QVERIFY(raised);
        // The filter counts files and not directories, so 0 means that the failed attempt left no
        // temporary file.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 0);
    }

    // A session password selects "protect". The device password must come through the fill
    // unchanged, although selecting "no password" on that page would empty it.
    void passwordChoiceFollowsTheSession() {
        form->Device.Password = QStringLiteral("pw");
        TFillSource source;
        source.SessionPassword = QStringLiteral("pw");
        FillEditor(form->EditorPages(), source);
        QVERIFY(form->AccessibilityPage->RadioButtonProtectPwd->isChecked());
        QVERIFY(form->AccessibilityPage->BitBtnChangePwd->isEnabled());
        QCOMPARE(form->Device.Password, QStringLiteral("pw"));
    }
};

QTEST_MAIN(TestFillEditor)

#include "test_fill_editor.moc"
