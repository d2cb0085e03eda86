// The behaviour of the editor pages, as the main window holds them.

#include "core/message_box.h"
#include "editor/accessibility_page.h"
#include "editor/change_password_dialog.h"
#include "editor/configure_page.h"
#include "editor/network_page.h"
#include "editor/security_page.h"
#include "editor/settings_page.h"
#include "editor_fixture.h"
#include "widgets/user_input.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

class TestEditorPages : public QObject {
    Q_OBJECT

    std::unique_ptr<MessageBox::TTestScope> boxes;
    // Declared after boxes because members are destroyed in reverse order: the form goes first
    // here too, as it does in cleanup.
    std::unique_ptr<TEditor> form;

private slots:
    // The scope comes before the form, so a box raised while the form is being built is already
    // recorded.
    void init() {
        boxes = std::make_unique<MessageBox::TTestScope>();
        form = std::make_unique<TEditor>();
    }
    // Reverse order of init: the scope has to outlive the form, in case closing down the form
    // shows a box.
    void cleanup() {
        form.reset();
        boxes.reset();
    }

    void regionChangeChecksTheChannel_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("warns");
        QTest::newRow("FCC 12") << "North America (FCC)" << 12 << true;
        QTest::newRow("World 13") << "World" << 13 << true;
        QTest::newRow("China 14") << "China (MII)" << 14 << true;
        QTest::newRow("FCC 11") << "North America (FCC)" << 11 << false;
        QTest::newRow("ETSI 13") << "Europe (ETSI)" << 13 << false;
        QTest::newRow("ETSI 14") << "Europe (ETSI)" << 14 << true;
        QTest::newRow("TELEC 14") << "Japan (TELEC)" << 14 << true;
        QTest::newRow("no channel") << "World" << 0 << false;
    }
    void regionChangeChecksTheChannel() {
        QFETCH(QString, region);
        QFETCH(int, channel);
        QFETCH(bool, warns);
        TConfigurePage* page = form->ConfigurePage;
        page->ChannelComboBox->setCurrentIndex(channel - 1);
        page->CheckBoxSearchAllChannels->setChecked(false);
        form->SettingsChanged = false;
        form->show();
        QVERIFY(UserInput::Choose(page->RegDomainComboBox, region));
        const auto shown = boxes->TakeShown();
        QCOMPARE(shown.size(), warns ? 1 : 0);
        if (warns) {
            QCOMPARE(shown[0].kind, MessageBox::Kind::Warning);
            QCOMPARE(shown[0].text, QStringLiteral("You have selected a Geographical Region that "
                                                   "doesn`t support the selected channel.\r"
                                                   "The channel will be set to default. "));
            QCOMPARE(page->ChannelComboBox->currentText(), QStringLiteral("1"));
            QVERIFY(page->CheckBoxSearchAllChannels->isChecked());
        } else {
            QCOMPARE(page->SelectedChannel(), channel);
        }
        QVERIFY(form->SettingsChanged);
    }

    void editsMarkTheSettingsChanged() {
        form->show();
        const auto changedBy = [this](const std::function<void()>& edit) {
            form->SettingsChanged = false;
            edit();
            return form->SettingsChanged;
        };
        QVERIFY(changedBy([this] { form->ConfigurePage->SSIDEdit->setText(QStringLiteral("x")); }));
        QVERIFY(changedBy([this] { form->NetworkPage->MTUEdit->setText(QStringLiteral("1400")); }));
        QVERIFY(changedBy([this] { form->SettingsPage->CheckBoxDebugCmds->toggle(); }));
        QVERIFY(changedBy([this] { form->SecurityPage->RadioButtonKey3->setChecked(true); }));
        QVERIFY(changedBy([this] { form->SecurityPage->KeyEdit6->setText(QStringLiteral("ab")); }));
        QVERIFY(changedBy([this] { form->AccessibilityPage->RBPrivate->setChecked(true); }));
        // A selection made in code is no edit; the user's choice is.
        QVERIFY(!changedBy([this] { form->ConfigurePage->ChannelComboBox->setCurrentIndex(3); }));
        QVERIFY(changedBy(
            [this] { QVERIFY(UserInput::Choose(form->ConfigurePage->ChannelComboBox, "9")); }));
        QVERIFY(changedBy(
            [this] { QVERIFY(UserInput::Choose(form->ConfigurePage->OpModeComboBox, "AdHoc")); }));
    }

    void modeEnablesItsControls_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("wep");
        QTest::addColumn<bool>("wpa");
        QTest::addColumn<bool>("wpa2");
        QTest::addColumn<bool>("passphrase");
        QTest::newRow("open") << 0 << false << false << false << false;
        QTest::newRow("wep64") << 1 << true << false << false << true;
        QTest::newRow("wep128") << 2 << true << false << false << true;
        QTest::newRow("wpa") << 4 << false << true << false << true;
        QTest::newRow("wpa2") << 5 << false << false << true << true;
    }
    void modeEnablesItsControls() {
        QFETCH(int, code);
        QFETCH(bool, wep);
        QFETCH(bool, wpa);
        QFETCH(bool, wpa2);
        QFETCH(bool, passphrase);
        TSecurityPage* page = form->SecurityPage;
        page->KeyEdit1->setText(QStringLiteral("0102030405"));
        form->show();
        // Every control is enabled until the first choice of a mode; choosing
        // the mode already selected is no choice.
        QComboBox* modes = page->EncrypComboBox;
        const QString mode = modes->itemText(modes->findData(code));
        QVERIFY(UserInput::Choose(modes, mode == "Open" ? "WPA-PSK" : "Open"));
        QVERIFY(UserInput::Choose(modes, mode));
        for (QWidget* control :
             {static_cast<QWidget*>(page->KeyEdit1), static_cast<QWidget*>(page->KeyEdit4),
              static_cast<QWidget*>(page->RadioButtonKey2),
              static_cast<QWidget*>(page->LabelWEPkeys),
              static_cast<QWidget*>(page->AuthenComboBox),
              static_cast<QWidget*>(page->AuthenLabel)})
            QCOMPARE(control->isEnabled(), wep);
        QCOMPARE(page->KeyEdit5->isEnabled(), wpa);
        QCOMPARE(page->LabelWPAkeys->isEnabled(), wpa);
        QCOMPARE(page->KeyEdit6->isEnabled(), wpa2);
        QCOMPARE(page->LabelWPA2keys->isEnabled(), wpa2);
        QCOMPARE(page->ComboBoxGroupEnc->isEnabled(), wpa || wpa2);
        QCOMPARE(page->LabelPE->isEnabled(), wpa || wpa2);
        QCOMPARE(page->BitBtnEnterPassphraseForKeys->isEnabled(), passphrase);
        // A mode change touches enable states only.
        QCOMPARE(page->KeyEdit1->text(), QStringLiteral("0102030405"));
    }

    void placeholderStandsForTheDevicesKeys() {
        TSecurityPage* page = form->SecurityPage;
        // What the document gets: no keys while the flag is set.
        const auto placeholder = [this] {
            return GatherSettings(form->EditorPages(), QString()).KeyPlaceholder;
        };
        for (QLineEdit* edit : page->WepKeyEdits)
            page->ShowKey(edit, QString(), false);
        QVERIFY(placeholder());
        QCOMPARE(page->KeyEdit2->text(), TSecurityPage::KeyPlaceholderText);
        // While the window is not active, clicks move no focus.
        form->show();
        QTest::mouseClick(page->KeyEdit1, Qt::LeftButton);
        QVERIFY(page->KeyEdit1->text().isEmpty());
        QVERIFY(!placeholder());
        QTest::mouseClick(page->KeyEdit2, Qt::LeftButton);
        QCOMPARE(page->KeyEdit2->text(), TSecurityPage::KeyPlaceholderText); // flag already clear

        // Leaving an emptied edit restores the placeholder and the flag.
        form->window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form->window));
        QTest::mouseClick(page->KeyEdit1, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), page->KeyEdit1);
        QTest::keyClick(page->KeyEdit1, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != page->KeyEdit1);
        QCOMPARE(page->KeyEdit1->text(), TSecurityPage::KeyPlaceholderText);
        QVERIFY(placeholder());
        // A real key keeps its text when left.
        QTest::mouseClick(page->KeyEdit1, Qt::LeftButton); // the placeholder cleared
        QVERIFY(!placeholder());
        QTest::keyClicks(page->KeyEdit1, QStringLiteral("abc"));
        QTest::mouseClick(page->KeyEdit5, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), page->KeyEdit5);
        QCOMPARE(page->KeyEdit1->text(), QStringLiteral("abc"));
        QVERIFY(!placeholder());
        // Defaults show empty keys, no placeholder.
        page->ShowKey(page->KeyEdit6, QString(), true);
        QVERIFY(page->KeyEdit6->text().isEmpty());
        QVERIFY(!placeholder());
    }

    void accessLevelAndTrafficEncryption() {
        TAccessibilityPage* page = form->AccessibilityPage;
        QVERIFY(!page->EditConnectionPwd->isEnabled());
        page->RBProtected->setChecked(true);
        QVERIFY(page->EditConnectionPwd->isEnabled());
        QVERIFY(page->LabelConnectionPwd->isEnabled());
        page->EditConnectionPwd->setText(QStringLiteral("secret"));
        page->RBPublic->setChecked(true);
        QVERIFY(!page->EditConnectionPwd->isEnabled());
        // Disabling the edit keeps its text, so a user who goes back to protected access need not
        // type it again.
        QCOMPARE(page->EditConnectionPwd->text(), QStringLiteral("secret"));
        page->RBPrivate->setChecked(true);
        QCOMPARE(page->AccessLevel(), 3);
        page->CheckBoxEncryptTraffic->setChecked(true);
        QVERIFY(page->EditCanEncryptionPwd->isEnabled());
        QVERIFY(page->LabelEncryptionPassword->isEnabled());
        page->CheckBoxEncryptTraffic->setChecked(false);
        QVERIFY(!page->EditCanEncryptionPwd->isEnabled());
    }

    void devicePassword() {
        TAccessibilityPage* page = form->AccessibilityPage;
        form->Device.Password = QStringLiteral("old");
        page->RadioButtonProtectPwd->setChecked(true);
        QVERIFY(page->BitBtnChangePwd->isEnabled());
        QCOMPARE(form->Device.Password, QStringLiteral("old"));
        page->RadioButtonNoPassword->setChecked(true);
        QVERIFY(!page->BitBtnChangePwd->isEnabled());
        QVERIFY(form->Device.Password.isEmpty());
        page->RadioButtonProtectPwd->setChecked(true);
        QVERIFY(form->Device.Password.isEmpty()); // not restored

        // Confirmed: the device password becomes the new one.
        form->show();
        boxes->SetDialogHandler([](QObject* dialog) {
            auto* change = static_cast<TFormChangePwd*>(dialog);
            change->EditNewPwd1->setText(QStringLiteral("n3w"));
            change->EditNewPwd2->setText(QStringLiteral("n3w"));
            change->accept();
            return change->result();
        });
        QTest::mouseClick(page->BitBtnChangePwd, Qt::LeftButton);
        QCOMPARE(form->Device.Password, QStringLiteral("n3w"));
        // Cancelled: unchanged, but the settings count as changed.
        boxes->SetDialogHandler([](QObject*) { return int(QDialog::Rejected); });
        form->SettingsChanged = false;
        QTest::mouseClick(page->BitBtnChangePwd, Qt::LeftButton);
        QCOMPARE(form->Device.Password, QStringLiteral("n3w"));
        QVERIFY(form->SettingsChanged);
    }

    // An empty message marks a pair that is accepted. The limit lies between 31 and 32 characters,
    // and two empty passwords count as a match.
    void changePasswordDialogChecks_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("mismatch") << "abc"
                                  << "abd"
                                  << "The passwords you typed do not match. Type the new password "
                                     "in both text boxes.";
        QTest::newRow("32 characters")
            << QString(32, QLatin1Char('p')) << QString(32, QLatin1Char('p'))
            << "The password you typed is too long.";
        QTest::newRow("31 characters")
            << QString(31, QLatin1Char('p')) << QString(31, QLatin1Char('p')) << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void changePasswordDialogChecks() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        TFormChangePwd dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Change Password"));
        dialog.show();
        dialog.EditNewPwd1->setText(first);
        dialog.EditNewPwd2->setText(second);
        QTest::mouseClick(dialog.ButtonApply, Qt::LeftButton);
        const auto shown = boxes->TakeShown();
        // A refused password leaves the dialog open for another try; an accepted one closes it
        // without a box.
        QCOMPARE(dialog.isVisible(), !message.isEmpty());
        QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(shown[0].text, message);
            QCOMPARE(shown[0].kind, MessageBox::Kind::Plain);
            QTest::mouseClick(dialog.ButtonCancel, Qt::LeftButton); // never refused
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
    }
};

// Supplies main() with the application object that widgets need. As the Q_OBJECT class is defined
// in a .cpp, its .moc has to be included below.
QTEST_MAIN(TestEditorPages)

#include "test_editor_pages.moc"
