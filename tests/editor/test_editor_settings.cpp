// The editor's settings as the pages hold them, without the main window:
// the lists' choices become the document's codes.

#include "config/config_document.h"
#include "editor/accessibility_page.h"
#include "editor/configure_page.h"
#include "editor/editor_pages.h"
#include "editor/network_page.h"
#include "editor/security_page.h"
#include "editor/settings_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace CD = ConfigDocument;

// Selects entries in the lists of free-standing pages and checks the codes that GatherSettings
// reads from them. TPages owns the five pages, fills their lists and hands out pointers to them,
// which GatherSettings turns into one TEditorSettings. Each test builds its own TPages, so it
// starts from freshly filled lists.
class TestEditorSettings : public QObject {
    Q_OBJECT

    struct TPages {
        TConfigurePage configure;
        TSecurityPage security;
        TNetworkPage network;
        TAccessibilityPage accessibility;
        TSettingsPage settings;
        TPages() {
            // Needed before a test selects anything, since an index set on an empty combo box
            // selects nothing.
            configure.FillItems();
            security.FillItems();
        }
        // The pointers refer to members, so the result must not outlive this TPages.
        TEditorPages Pages() {
            return {&configure, &security, &network, &accessibility, &settings};
        }
    };

private slots:
    // Each list index is paired with the code it must give. Encryption index 3 is WPA and 4 is
    // WPA2; a channel is its index plus one, so 13 gives 14 and -1 gives 0.
    void choicesBecomeCodes_data() {
        QTest::addColumn<int>("encryption");
        QTest::addColumn<int>("encryptionCode");
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("operationCode");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("channelNumber");
        QTest::newRow("first items") << 0 << int(EncryptionMode::Open) << 0
                                     << int(CD::OperationMode::Infrastructure) << 0 << 1;
        QTest::newRow("last items")
            << 4 << int(EncryptionMode::Wpa2) << 1 << int(CD::OperationMode::Adhoc) << 13 << 14;
        QTest::newRow("WPA-PSK") << 3 << int(EncryptionMode::Wpa) << 0
                                 << int(CD::OperationMode::Infrastructure) << 5 << 6;
        // Nothing selected: "Open", any operation mode, no channel.
        QTest::newRow("nothing selected")
            << -1 << int(EncryptionMode::Open) << -1 << int(CD::OperationMode::Any) << -1 << 0;
    }
    void choicesBecomeCodes() {
        QFETCH(int, encryption);
        QFETCH(int, encryptionCode);
        QFETCH(int, operation);
        QFETCH(int, operationCode);
        QFETCH(int, channel);
        QFETCH(int, channelNumber);
        TPages pages;
        pages.security.EncrypComboBox->setCurrentIndex(encryption);
        pages.configure.OpModeComboBox->setCurrentIndex(operation);
        pages.configure.ChannelComboBox->setCurrentIndex(channel);
        const TEditorSettings s = GatherSettings(pages.Pages(), QString());
        QCOMPARE(s.EncryptionMode, encryptionCode);
        QCOMPARE(s.OperationMode, operationCode);
        QCOMPARE(s.Channel, channelNumber);
    }

    void secondItemsNameTheSecondChoice() {
        TPages pages;
        // Taken before any selection, to show that the first items are the starting point and the
        // later codes come from the changes.
        const TEditorSettings first = GatherSettings(pages.Pages(), QString());
        QCOMPARE(first.Authentication, int(CD::Authentication::Open));
        QCOMPARE(first.GroupCipher, int(CD::Cipher::Tkip));
        pages.security.AuthenComboBox->setCurrentIndex(1);
        pages.security.ComboBoxGroupEnc->setCurrentIndex(1);
        pages.security.ComboBoxPairwiseEnc->setCurrentIndex(1);
        pages.configure.RegDomainComboBox->setCurrentIndex(4);
        const TEditorSettings second = GatherSettings(pages.Pages(), QString());
        QCOMPARE(second.Authentication, int(CD::Authentication::SharedKey));
        QCOMPARE(second.GroupCipher, int(CD::Cipher::Aes));
        QCOMPARE(second.PairwiseCipher, int(CD::Cipher::Aes));
        QCOMPARE(second.RegionCode, int(CD::Region::ChinaMii));
    }

    // Whether the SSID counts is the edit's own state, whatever the window
    // around it is doing (OK disables the whole window while it writes).
    void ssidCountsByTheEditsOwnState() {
        TPages pages;
        QWidget window;
        pages.configure.setParent(&window);
        // Disabling the window makes isEnabled() false for the edit as well, so SsidEnabled cannot
        // be taken from that alone.
        window.setEnabled(false);
        QVERIFY(GatherSettings(pages.Pages(), QString()).SsidEnabled);
        pages.configure.SSIDEdit->setEnabled(false);
        QVERIFY(!GatherSettings(pages.Pages(), QString()).SsidEnabled);
        // The window is destroyed before pages and would delete its children. The configure page
        // is a member, not a heap object, so it has to be detached first.
        pages.configure.setParent(nullptr);
    }
};

QTEST_MAIN(TestEditorSettings)
#include "test_editor_settings.moc"
