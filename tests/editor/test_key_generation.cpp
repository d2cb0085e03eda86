// The passphrase dialog and the keys it derives through the simulated library.

#include "core/message_box.h"
#include "device/device_libraries.h"
#include "devsim/devsim_home.h"
#include "editor/configure_page.h"
#include "editor/editor_pages.h"
#include "editor/generate_keys_dialog.h"
#include "editor/security_page.h"
#include "editor_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTest>

#include <array>
#include <memory>
#include <openssl/evp.h>

namespace {

// The tests compare these texts word for word with what the message box recorded, so a change of
// wording in the dialog has to be made here too.
const QString MustEnter = QStringLiteral("You must enter a passphrase.");
const QString NoMatch = QStringLiteral("The passphrases you entered do not match.");
const QString PassphraseNotLatin1 =
    QStringLiteral("The passphrase contains characters that cannot be sent to the device. Use "
                   "only Western European (ISO-8859-1) characters.");
const QString SsidNotLatin1 =
    QStringLiteral("The SSID contains characters that cannot be sent to the device. Use only "
                   "Western European (ISO-8859-1) characters.");

// It has 15 characters, which is within the 8 to 63 that WPA allows, so WPA keys can be derived
// from it as well as WEP keys.
const QString Passphrase = QStringLiteral("norvel-lab-2024");

// The WPA pre-shared key computed here, not by the library.
QString WpaReference(const QString& passphrase, const QString& ssid) {
    // Latin-1 gives one byte per character. The SSID is the salt, so the same passphrase yields
    // another key under another SSID.
    const QByteArray pass = passphrase.toLatin1();
    const QByteArray salt = ssid.toLatin1();
    QByteArray key(32, '\0');
    // OpenSSL returns 1 on success. After any other result the caller gets an empty string, which
    // cannot match a derived key.
    if (PKCS5_PBKDF2_HMAC_SHA1(pass.constData(), int(pass.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()),
                               int(salt.size()), 4096, int(key.size()),
                               reinterpret_cast<unsigned char*>(key.data())) != 1)
        return QString();
    // The 32 bytes become 64 lower-case hex digits, so a key read from the page has to be
    // lower-cased before it is compared.
    return QString::fromLatin1(key.toHex());
}

// The library's four 64-bit keys and its 128-bit key, in the order it gives.
QStringList LibraryWepKeys(const QString& passphrase) {
    // The braces zero the buffers, so one that the library leaves untouched reads as an empty
    // string. The temporary made by toLatin1() lives until the call below has returned, which
    // keeps its pointer valid.
    std::array<std::array<char, 256>, 5> keys{};
    RemoteLib.nvrNetworkGenerateWepKeys(passphrase.toLatin1().constData(), keys[0].data(),
                                        keys[1].data(), keys[2].data(), keys[3].data(),
                                        keys[4].data());
    QStringList texts;
    for (const auto& key : keys)
        texts << QString::fromLatin1(key.data());
    return texts;
}

// What the user does in the dialog.
struct TDialogInput {
    // Callers fill this struct by position, as in {Passphrase, ssid, wep, wpa, wpa2}, so the order
    // of the fields matters. Fields left out keep their defaults: the three kinds of key are
    // requested and OK is pressed.
    QString Passphrase;
    QString Ssid; // replaces the SSID shown
    bool Wep = true;
    bool Wpa = true;
    bool Wpa2 = true;
    bool Confirm = true;
};

} // namespace

class TestKeyGeneration : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    std::unique_ptr<MessageBox::TTestScope> boxes;
    std::unique_ptr<TEditor> form;

    TSecurityPage& Security() { return *form->SecurityPage; }
    QLineEdit* MainSsid() { return form->ConfigurePage->SSIDEdit; }
    // What the document would get.
    TEditorSettings Settings() { return GatherSettings(form->EditorPages(), QString()); }
    // The user presses "Passphrase..." (the dialog is answered as set up).
    void PressPassphrase() {
        form->show();
        QPushButton* button = form->findChild<QPushButton*>("BitBtnEnterPassphraseForKeys");
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Answers the next dialog as a user would: types into it and presses a
    // button.
    void AnswerDialog(const TDialogInput& input) {
        // The input is captured by value because the handler runs after this method has returned,
        // when a caller's temporary is already gone.
        boxes->SetDialogHandler([input](QObject* object) {
            auto* dialog = qobject_cast<TGenerateKeysDlg*>(object);
            if (!dialog)
                return int(QDialog::Rejected);
            // The SSID edit shows SSIDText once the dialog is shown, so the clearing and typing
            // below have to come after this.
            dialog->show();
            QTest::keyClicks(dialog->Passphrase1, input.Passphrase);
            QTest::keyClicks(dialog->PassPhrase2, input.Passphrase);
            // Without this the typed SSID would be appended to the one shown, and the limit on
            // typing could cut it off.
            dialog->SSIDEdit->clear();
            QTest::keyClicks(dialog->SSIDEdit, input.Ssid);
            dialog->CBWep->setChecked(input.Wep);
            dialog->CBWpa->setChecked(input.Wpa);
            dialog->CBWpa2->setChecked(input.Wpa2);
            (input.Confirm ? dialog->OkBtn : dialog->CancelBtn)->click();
            // click() runs the button's slots before it returns, so the result is already set
            // here.
            return dialog->result();
        });
    }

    // An unknown code makes findData return -1, which deselects the entry, and the comparison then
    // fails. A failed QCOMPARE leaves only this helper; the calling test is marked as failed but
    // runs on.
    void SelectMode(int code) {
        QComboBox* modes = Security().EncrypComboBox;
        modes->setCurrentIndex(modes->findData(code));
        QCOMPARE(Security().SelectedEncryptionCode(), code);
    }

    // The order is that of KeyEdits(): indexes 0 to 3 are the WEP keys, 4 is the WPA key and 5 the
    // WPA2 key.
    QStringList KeyTexts() {
        QStringList texts;
        for (QLineEdit* edit : Security().KeyEdits())
            texts << edit->text();
        return texts;
    }

    // The list needs at least six texts. Setting them can mark the settings as changed, so a test
    // that checks SettingsChanged resets it afterwards.
    void SetKeyTexts(const QStringList& texts) {
        for (int i = 0; i < 6; ++i)
            Security().KeyEdits()[i]->setText(texts[i]);
    }

private slots:
    void initTestCase() {
        home = std::make_unique<TDevsimHome>();
        // A failure in initTestCase keeps Qt Test from running the test functions.
        QVERIFY(home->IsValid());
        LoadRemoteLibrary();
        // The reference derivation reproduces the published IEEE 802.11i one.
        QCOMPARE(
            WpaReference(QStringLiteral("password"), QStringLiteral("IEEE")),
            QStringLiteral("f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e"));
    }
    // The scope is created before the form and destroyed after it, so a box opened while the form
    // is built or torn down still falls inside the scope.
    void init() {
        boxes = std::make_unique<MessageBox::TTestScope>();
        form = std::make_unique<TEditor>();
    }
    void cleanup() {
        form.reset();
        boxes.reset();
    }

    void dialogOpensMaskedWithTheSsid() {
        TGenerateKeysDlg dialog;
        dialog.SSIDText = QStringLiteral("NorvelLab");
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Generate keys"));
        QCOMPARE(dialog.SSIDEdit->text(), QStringLiteral("NorvelLab"));
        QVERIFY(!dialog.CBShowClearText->isChecked());
        QVERIFY(dialog.PassPhrase2->isEnabled());
        for (QLineEdit* edit : {dialog.Passphrase1, dialog.PassPhrase2}) {
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            // The masking character comes from the style, not from the edit's text, so the edit's
            // own style is asked.
            QCOMPARE(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit),
                     int('*'));
        }
        for (QCheckBox* kind : {dialog.CBWep, dialog.CBWpa, dialog.CBWpa2})
            QVERIFY(kind->isChecked());
        // focusWidget() also works when the window is not active, where hasFocus() would be false.
        QCOMPARE(dialog.focusWidget(), dialog.Passphrase1);
        QVERIFY(dialog.OkBtn->isDefault());
    }

    void dialogClearTextMirrorsTheFirstPassphrase() {
        TGenerateKeysDlg dialog;
        dialog.show();
        QTest::keyClicks(dialog.Passphrase1, QStringLiteral("ab"));
        QVERIFY(dialog.PassPhrase2->text().isEmpty());

        dialog.CBShowClearText->click();
        for (QLineEdit* edit : {dialog.Passphrase1, dialog.PassPhrase2})
            QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QVERIFY(!dialog.PassPhrase2->isEnabled());
        // Only changes after the check are copied.
        QVERIFY(dialog.PassPhrase2->text().isEmpty());
        // The whole text is copied, not just the new characters: "ab" was typed before the check,
        // yet the second edit goes from empty to "abcd".
        QTest::keyClicks(dialog.Passphrase1, QStringLiteral("cd"));
        QCOMPARE(dialog.PassPhrase2->text(), QStringLiteral("abcd"));

        // Unchecked again: masked, the mirrored text stays, typing is no
        // longer copied and has to be repeated.
        dialog.CBShowClearText->click();
        for (QLineEdit* edit : {dialog.Passphrase1, dialog.PassPhrase2})
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(dialog.PassPhrase2->isEnabled());
        QCOMPARE(dialog.PassPhrase2->text(), QStringLiteral("abcd"));
        QTest::keyClicks(dialog.Passphrase1, QStringLiteral("e"));
        QCOMPARE(dialog.PassPhrase2->text(), QStringLiteral("abcd"));
        dialog.OkBtn->click();
        // "abcde" against "abcd" is refused with one box. Taking it also empties the record.
        QCOMPARE(boxes->TakeShown().size(), 1);
        QTest::keyClicks(dialog.PassPhrase2, QStringLiteral("e"));
        dialog.OkBtn->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.GetPassphrase(), QStringLiteral("abcde"));
    }

    void dialogCloseQuery_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<bool>("wpaKeys");
        QTest::addColumn<QString>("message"); // empty: the dialog closes with OK
        const QString lab = QStringLiteral("NorvelLab");
        const QString pass = QStringLiteral("Secret-12");
        QTest::newRow("both empty") << QString() << QString() << lab << true << MustEnter;
        // Emptiness is checked before equality, so this row expects MustEnter although the two
        // texts differ as well.
        QTest::newRow("only the repetition") << QString() << pass << lab << true << MustEnter;
        QTest::newRow("case differs")
            << pass << QStringLiteral("secret-12") << lab << true << NoMatch;
        QTest::newRow("matching") << pass << pass << lab << true << QString();
        QTest::newRow("latin-1 texts")
            << QStringLiteral("Caf\u00e9-\u00d8l") << QStringLiteral("Caf\u00e9-\u00d8l")
            << QStringLiteral("Caf\u00e9") << true << QString();
        // The euro sign, U+20AC, is not part of ISO-8859-1. Both entries are equal, so only the
        // character check can refuse them.
        QTest::newRow("passphrase beyond latin-1")
            << QStringLiteral("pass\u20ac12") << QStringLiteral("pass\u20ac12") << lab << true
            << PassphraseNotLatin1;
        QTest::newRow("ssid beyond latin-1 with wpa keys")
            << pass << pass << QStringLiteral("Lab\u2615") << true << SsidNotLatin1;
        // The SSID goes only into the WPA and WPA2 keys. With both unchecked, its characters do
        // not matter.
        QTest::newRow("ssid beyond latin-1 without wpa keys")
            << pass << pass << QStringLiteral("Lab\u2615") << false << QString();
    }
    void dialogCloseQuery() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, ssid);
        QFETCH(bool, wpaKeys);
        QFETCH(QString, message);
        TGenerateKeysDlg dialog;
        // This differs from the SSID in the data rows, which shows that SSIDText is taken over
        // only when the dialog is accepted.
        dialog.SSIDText = QStringLiteral("before");
        dialog.show();
        // setText is needed here because keyClicks narrows each character to Latin-1 and would
        // lose the euro sign.
        dialog.Passphrase1->setText(first);
        dialog.PassPhrase2->setText(second);
        dialog.SSIDEdit->setText(ssid);
        dialog.CBWpa->setChecked(wpaKeys);
        dialog.CBWpa2->setChecked(wpaKeys);
        dialog.OkBtn->click();

        const QList<MessageBox::TShown> shown = boxes->TakeShown();
        if (message.isEmpty()) {
            QVERIFY(shown.isEmpty());
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.SSIDText, ssid);
            return;
        }
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].text, message);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Plain);
        QCOMPARE(shown[0].buttons, MessageBox::Buttons::Ok);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.SSIDText, QStringLiteral("before"));
        // Whatever the close query thinks, Cancel closes.
        dialog.CancelBtn->click();
        QVERIFY(boxes->TakeShown().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.SSIDText, QStringLiteral("before"));
    }

    void dialogSsidTypingStopsAt31() {
        TGenerateKeysDlg dialog;
        dialog.SSIDText = QStringLiteral("NorvelLab");
        dialog.show();
        dialog.SSIDEdit->clear();
        QTest::keyClicks(dialog.SSIDEdit, QString(40, u'x'));
        QCOMPARE(dialog.SSIDEdit->text(), QString(31, u'x'));

        // A longer SSID handed over stays whole, and typing adds nothing.
        TGenerateKeysDlg longer;
        // This has 32 characters, the longest SSID that 802.11 allows. A plain maxLength of 31 on
        // the edit would cut it already in setText, so the limit may apply to typing only.
        const QString longSsid = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
        longer.SSIDText = longSsid;
        longer.show();
        QCOMPARE(longer.SSIDEdit->text(), longSsid);
        QTest::keyClicks(longer.SSIDEdit, QStringLiteral("6"));
        QCOMPARE(longer.SSIDEdit->text(), longSsid);
    }

    void confirmedKeys_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("wep");
        QTest::addColumn<bool>("wpa");
        QTest::addColumn<bool>("wpa2");
        QTest::addColumn<QString>("ssid");
        const QString same = QStringLiteral("NorvelLab");
        QTest::newRow("wep64, all kinds") << 1 << true << true << true << same;
        QTest::newRow("wep128") << 2 << true << false << false << same;
        QTest::newRow("wpa mode drops the wep keys") << 4 << true << false << false << same;
        QTest::newRow("wpa and wpa2 from the corrected ssid")
            << 5 << true << true << true << QStringLiteral("Lab 2");
        QTest::newRow("wpa2 only") << 5 << false << false << true << same;
        QTest::newRow("nothing requested") << 1 << false << false << false << same;
    }
    void confirmedKeys() {
        QFETCH(int, mode);
        QFETCH(bool, wep);
        QFETCH(bool, wpa);
        QFETCH(bool, wpa2);
        QFETCH(QString, ssid);
        SelectMode(mode);
        MainSsid()->setText(QStringLiteral("NorvelLab"));
        const QStringList before = {QStringLiteral("typed-1"), QStringLiteral("typed-2"),
                                    QStringLiteral("typed-3"), QStringLiteral("typed-4"),
                                    QStringLiteral("typed-5"), QStringLiteral("typed-6")};
        // Keys the device keeps, shown as the user typed them over.
        for (QLineEdit* edit : Security().KeyEdits())
            Security().ShowKey(edit, QString(), false);
        SetKeyTexts(before);
        QVERIFY(Settings().KeyPlaceholder);
        form->SettingsChanged = false;

        AnswerDialog({Passphrase, ssid, wep, wpa, wpa2});
        PressPassphrase();

        QStringList expected = before;
        const QStringList wepKeys = LibraryWepKeys(Passphrase);
        QCOMPARE(QSet<QString>(wepKeys.begin(), wepKeys.begin() + 4).size(), 4);
        for (int i = 0; i < 4 && wep && (mode == 1 || mode == 2); ++i)
            expected[i] = wepKeys[mode == 1 ? i : 4];
        const QString wpaKey = WpaReference(Passphrase, ssid);
        if (wpa)
            expected[4] = wpaKey;
        if (wpa2)
            expected[5] = wpaKey;
        QStringList keys = KeyTexts();
        for (QString& key : keys)
            key = key.toLower();
        QCOMPARE(keys, expected);
        QCOMPARE(MainSsid()->text(), ssid);
        QCOMPARE(Settings().PendingPassphrase, Passphrase);
        QVERIFY(!Settings().KeyPlaceholder);
        // Every changed edit marks the settings changed; nothing else does.
        QCOMPARE(form->SettingsChanged, expected != before || ssid != QStringLiteral("NorvelLab"));
    }

    void failedGenerationLeavesEmptyKeys() {
        // Too short for WPA: the library derives nothing.
        SelectMode(4);
        SetKeyTexts({QString(), QString(), QString(), QString(), QStringLiteral("typed-5"),
                     QStringLiteral("typed-6")});
        AnswerDialog({QStringLiteral("short"), QStringLiteral("NorvelLab")});
        PressPassphrase();
        QVERIFY(Security().KeyEdit5->text().isEmpty());
        QVERIFY(Security().KeyEdit6->text().isEmpty());
        QCOMPARE(Settings().PendingPassphrase, QStringLiteral("short"));
    }

    void cancelChangesNothingButClearsThePlaceholderFlag() {
        SelectMode(1);
        MainSsid()->setText(QStringLiteral("NorvelLab"));
        // A passphrase confirmed earlier, then keys the device keeps.
        AnswerDialog({QStringLiteral("earlier-passphrase"), QStringLiteral("NorvelLab")});
        PressPassphrase();
        for (QLineEdit* edit : Security().KeyEdits())
            Security().ShowKey(edit, QString(), false);
        QVERIFY(Settings().KeyPlaceholder);
        QCOMPARE(Settings().PendingPassphrase, QStringLiteral("earlier-passphrase"));
        form->SettingsChanged = false;

        TDialogInput input{Passphrase, QStringLiteral("Other")};
        input.Confirm = false;
        AnswerDialog(input);
        PressPassphrase();

        QCOMPARE(KeyTexts(), QStringList(6, TSecurityPage::KeyPlaceholderText));
        QCOMPARE(MainSsid()->text(), QStringLiteral("NorvelLab"));
        QCOMPARE(Settings().PendingPassphrase, QStringLiteral("earlier-passphrase"));
        QVERIFY(!Settings().KeyPlaceholder);
        QVERIFY(!form->SettingsChanged);
    }
};

// Runs initTestCase once, then init, the test and cleanup for each test or data row. The class is
// declared in a .cpp file, so its moc output has to be included below.
QTEST_MAIN(TestKeyGeneration)

#include "test_key_generation.moc"
