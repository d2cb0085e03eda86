// Journeys of a user who edits a ready device's settings and writes them,
// adopts a scanned network, changes the password or resets the device,
// through the real window.

#include "app/application.h"
#include "devsim/devsim_home.h"
#include "journeys/user.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>

using MessageBox::Result;

namespace {

constexpr std::uint32_t UsbNoPassword = 10001; // Corvane Plus: wireless, CAN encryption group
constexpr std::uint32_t NetworkTessel = 10005; // network channel, Ethernet family
// Upper limit given to WaitUntil for steps that go through the simulated device. Waits called
// without it use WaitUntil's own default limit.
constexpr int Patience = 15000;

// Searches all descendants of the dialog by object name, which is case-sensitive. A name that
// matches nothing gives null, and callers pass the result straight to Click, so the name must
// exist in that dialog.
QWidget* Child(QDialog* dialog, const char* name) {
    return dialog->findChild<QWidget*>(QLatin1String(name));
}

// Chooses the device in the selection dialog and waits until it is ready.
bool Connect(TUser& user, std::uint32_t serial, const QStringList& arguments = {}) {
    // The handler has to be in place before Start, because the selection dialog comes up during
    // the start. The serial is captured by value, so the handler does not depend on this
    // function's parameter still being alive.
    user.WhenDialog(QStringLiteral("SelectDeviceDlg"),
                    [serial](QDialog* dialog) { TUser::ChooseDevice(dialog, serial); });
    user.Start(arguments);
    // The outcome is returned rather than verified here: QVERIFY leaves its function with a plain
    // return, which a bool function cannot do. Each test wraps the call in its own QVERIFY, so a
    // device that never gets ready ends that test.
    return TUser::WaitUntil([&] { return user.Connected(); }, Patience);
}

// Reads the settings document that the simulated device holds at this moment. Latin-1 turns each
// byte into exactly one character, so the byte E9 comes back as é and can be compared with what
// was typed. Each call takes a new copy, which is why the polling lambdas call it again every
// time.
QString Stored(TUser& user, std::uint32_t serial) {
    return QString::fromLatin1(user.World().Device(serial).Document);
}

// Cuts the value out by plain text search, without parsing: the first occurrence wins and escaped
// characters stay escaped. A missing attribute gives a null string, which compares equal to an
// empty one, so a comparison with an empty value cannot tell the two apart.
QString Attribute(const QString& document, const QString& name) {
    // The equals sign and the quote belong to the search text, so that a longer name that merely
    // begins with this one does not match.
    const QString start = name + QStringLiteral("=\"");
    const qsizetype from = document.indexOf(start);
    if (from < 0)
        return QString();
    // Example: in a ssid="Lab" the match starts at 2 and the search text has 6 characters, so the
    // value starts at 8. The closing quote is at 11, and the length is 11 - 2 - 6 = 3.
    const qsizetype end = document.indexOf(QLatin1Char('"'), from + start.size());
    return document.mid(from + start.size(), end - from - start.size());
}

// Presses the button that writes: Apply, or OK with Yes to its question.
// False when the button never became usable.
bool Write(TUser& user, const QString& button) {
    // Prepared before the click, since the question appears while the click is being handled.
    // Tests that want another answer to this question, such as No, cannot use this function.
    user.Answer(QStringLiteral("Device settings have been changed"), Result::Yes);
    // The buttons follow the changed settings when the program is idle.
    if (!TUser::WaitUntil([&] { return user.Find<QWidget>(button)->isEnabled(); }, Patience))
        return false;
    // The true that follows only says that the click was sent. The check and the write may still
    // be running, so callers wait for the outcome in the device's document, in a message box or in
    // the check window.
    TUser::Click(user.Find<QWidget>(button));
    return true;
}

// Closes the check result window, keeping what it showed.
void ReadCheckWindow(TUser& user, QString& shown) {
    // Only registers the handler, so it must be called before the write that may open the window.
    // The string is filled through a reference and must outlive the handler's use; it stays empty
    // as long as the window has not appeared, and tests rely on that. The text is taken before the
    // click that closes the dialog.
    user.WhenDialog(QStringLiteral("CheckConfigResultDlg"), [&shown](QDialog* dialog) {
        shown = dialog->findChild<QTextBrowser*>()->toPlainText();
        TUser::Click(Child(dialog, "CloseBtn"));
    });
}

} // namespace

class TestJourneysEdit : public QObject {
    Q_OBJECT

private slots:
    // Both buttons write the same settings after the same check. What the
    // check refuses never reaches the device: not with the window disabled
    // for OK's write either.
    void writeWithApplyOrOk_data() {
        // An empty refusal marks a row whose write must succeed; otherwise it is the text the
        // check window must contain. Column names and types have to match the QFETCH lines of the
        // test.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<QString>("refusal");
        // Two buttons with two SSIDs each give four rows, named for example "ApplyBtn, valid" and
        // "ButtonOK, empty SSID".
        for (const char* button : {"ApplyBtn", "ButtonOK"}) {
            // The SSID has letters outside ASCII that still fit in Latin-1, so the row also shows
            // that they reach the document unchanged.
            QTest::addRow("%s, valid", button)
                << QString::fromLatin1(button) << QStringLiteral("Café-Ø") << QString();
            QTest::addRow("%s, empty SSID", button)
                << QString::fromLatin1(button) << QString()
                << QStringLiteral("The SSID appears to be incorrect (Configuration Tab).");
        }
    }
    void writeWithApplyOrOk() {
        QFETCH(QString, button);
        QFETCH(QString, ssid);
        QFETCH(QString, refusal);
        TUser user;
        QVERIFY(Connect(user, UsbNoPassword));
        // The whole document is kept, so that the refused rows can show that nothing in it
        // changed, not just that the SSID did not.
        const QString before = Stored(user, UsbNoPassword);
        QString checkWindow;
        // Registered for the valid rows as well: if the check window opened there, its text would
        // land in checkWindow and fail the isEmpty test below.
        ReadCheckWindow(user, checkWindow);
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("SSIDEdit")), ssid);
        QVERIFY(Write(user, button));
        if (refusal.isEmpty()) {
            // The write finishes some time after the click, so the device's document is polled
            // until it holds the typed SSID. Only then does an empty checkWindow mean that the
            // check had nothing to show.
            QVERIFY(TUser::WaitUntil(
                [&] {
                    return (Attribute(Stored(user, UsbNoPassword), QStringLiteral("ssid"))) ==
                           (ssid);
                },
                Patience));
            QVERIFY(checkWindow.isEmpty());
            // The two buttons part here: OK reports success and closes the window, while Apply
            // keeps it open for further editing.
            if (button == QLatin1String("ButtonOK")) {
                QVERIFY(TUser::WaitUntil(
                    [&] { return user.Box(QStringLiteral("successfully updated")).has_value(); }));
                QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }));
            } else {
                // The editor shows what the device now holds, unchanged as
                // far as it knows, and the live status runs again.
                QCOMPARE(user.Find<QLineEdit>(QStringLiteral("SSIDEdit"))->text(), ssid);
                // The buttons are updated when the program is idle, so their state right after the
                // write may still be the old one and has to be awaited.
                QVERIFY(TUser::WaitUntil([&] {
                    return !user.Find<QWidget>(QStringLiteral("ApplyBtn"))->isEnabled() &&
                           !user.Find<QWidget>(QStringLiteral("ButtonOK"))->isEnabled();
                }));
                QVERIFY(user.Find<QTimer>(QStringLiteral("TimerLiveInfo"))->isActive());
            }
        } else {
            // The refusal has to be seen first. Comparing the document any earlier would pass
            // simply because the check had not run yet.
            QVERIFY(TUser::WaitUntil([&] { return checkWindow.contains(refusal); }, Patience));
            QCOMPARE(Stored(user, UsbNoPassword), before);
            QVERIFY(!user.Box(QStringLiteral("successfully updated")).has_value());
            // The window stays open and usable.
            QVERIFY(user.Window()->isVisible());
            // Checked separately from visibility, because the window is disabled during the write
            // that OK starts and must be enabled again after a refusal.
            QVERIFY(user.Window()->isEnabled());
        }
    }

    // OK with changes asks first; No closes without writing.
    void okAskedNoClosesWithoutWriting() {
        // Goes through the steps by hand instead of calling Write, which would answer the question
        // with Yes.
        TUser user;
        QVERIFY(Connect(user, UsbNoPassword));
        const QString before = Stored(user, UsbNoPassword);
        user.ShowPage(QStringLiteral("TabSheetNetwork"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("EditDeviceName")),
                    QStringLiteral("Bench 7"));
        user.Answer(QStringLiteral("Device settings have been changed"), Result::No);
        // The button becomes usable only once the program has noticed the changed name while idle;
        // a click before that would do nothing.
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Find<QWidget>(QStringLiteral("ButtonOK"))->isEnabled(); }));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonOK")));
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }));
        // Box finds message boxes that were already shown and answered, so the question can be
        // examined after the window has closed.
        const auto question = user.Box(QStringLiteral("Device settings have been changed"));
        QVERIFY(question.has_value());
        // The question, then what the write would change.
        QCOMPARE(question->text, QStringLiteral("Device settings have been changed. Do you want "
                                                "to apply them to the device before the "
                                                "application is closed?\r\rChanges:\r"
                                                "Device name: Corvane Lab Bench -> Bench 7"));
        QCOMPARE(question->buttons, MessageBox::Buttons::YesNo);
        // With No the typed name is dropped: the document must equal the copy taken before the
        // edit.
        QCOMPARE(Stored(user, UsbNoPassword), before);
    }

    // OK on a device reached over the network: written, its connection to
    // the library renewed, and the program closes.
    void okOnANetworkDeviceWritesAndCloses() {
        // Takes the same route as OK on a USB device, but over the network channel, where the
        // program also has to renew its connection before it can report success.
        TUser user;
        QVERIFY(Connect(user, NetworkTessel));
        user.ShowPage(QStringLiteral("TabSheetNetwork"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("EditDeviceName")),
                    QStringLiteral("Renamed"));
        QVERIFY(Write(user, QStringLiteral("ButtonOK")));
        // The window closes at the end of the sequence, so from here on the document and the
        // message box can be checked without further waiting.
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        // The closing quote is part of the text, so a longer name that starts with "Renamed" would
        // not pass.
        QVERIFY(Stored(user, NetworkTessel).contains(QStringLiteral("device_name=\"Renamed\"")));
        QVERIFY(user.Box(QStringLiteral("Norvel Remote Interface settings were successfully "
                                        "updated. Application will be closed now."))
                    .has_value());
    }

    // A port the program's check lets pass and the device refuses: the
    // device's reason in the check window, nothing written.
    void documentTheDeviceRefusesIsNeverWritten() {
        TUser user;
        QVERIFY(Connect(user, UsbNoPassword, {QStringLiteral("-debug")}));
        const QString before = Stored(user, UsbNoPassword);
        QString checkWindow;
        // The device's own refusal appears in the same window as the findings of the program's
        // check, so the same handler reads both.
        ReadCheckWindow(user, checkWindow);
        user.ShowPage(QStringLiteral("TabSheetNetwork"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("IpPortNumber")), QStringLiteral("0"));
        QVERIFY(Write(user, QStringLiteral("ApplyBtn")));
        // Only the beginning is compared: it shows that the refusal came from the device's
        // configuration call and not from the program's own check. What follows it is left open.
        QVERIFY(TUser::WaitUntil(
            [&] { return checkWindow.startsWith(QStringLiteral("Error: nvrConfigSet failed:")); },
            Patience));
        QCOMPARE(Stored(user, UsbNoPassword), before);
    }

    // A reset whose device has gone: the failure is told, the window stays
    // usable, and the removal that the device's worker met is asked after.
    void factoryResetOfAGoneDevice() {
        TUser user;
        QVERIFY(Connect(user, UsbNoPassword));
        // Two questions are expected in turn: Yes starts the reset, and No to the later removal
        // question lets the program close.
        user.Answer(QStringLiteral("This will erase all settings"), Result::Yes);
        user.Answer(QStringLiteral("The device was removed"), Result::No);
        bool usableAfterFailure = false;
        // The state is recorded at the moment the removal box appears. Once No is answered the
        // window closes, so a check after the wait could no longer tell whether it had been
        // usable.
        user.WhenBox(QStringLiteral("The device was removed"), [&] {
            usableAfterFailure = user.Window()->isEnabled() && user.Window()->isVisible();
        });
        // The device is unplugged only after Connect, since it has to be present to be chosen and
        // to become ready.
        user.World().ChangeDevice(UsbNoPassword,
                                  [](Devsim::TDevice& device) { device.Plugged = false; });
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonReset")));
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        QVERIFY(user.Box(QStringLiteral("Failed to connect to Norvel Remote Interface.")));
        QVERIFY(usableAfterFailure);
        // The boxes are kept in the order they were shown. With the removal box last, the failure
        // to connect must have been told before it.
        const QList<MessageBox::TShown> boxes = user.Boxes();
        QVERIFY(boxes.last().text.startsWith(QStringLiteral("The device was removed.")));
    }

    // Keys from a passphrase: the dialog derives them for the SSID, and the
    // document carries the passphrase.
    void keysFromAPassphrase() {
        TUser user;
        QVERIFY(Connect(user, UsbNoPassword));
        user.WhenDialog(QStringLiteral("GenerateKeysDlg"), [](QDialog* dialog) {
            // Both fields get the same text, as a passphrase and its repetition. The object names
            // differ in the case of one letter, and the lookup depends on it.
            for (const char* name : {"Passphrase1", "PassPhrase2"})
                TUser::Type(dialog->findChild<QLineEdit*>(QLatin1String(name)),
                            QStringLiteral("correct horse"));
            TUser::Click(Child(dialog, "OkBtn"));
        });
        user.ShowPage(QStringLiteral("TabSheetSecurity"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("BitBtnEnterPassphraseForKeys")));
        // The click returns only after the dialog has been handled and closed, so the list of
        // shown dialogs and the key field can be read at once.
        QVERIFY(user.DialogsShown().contains(QStringLiteral("GenerateKeysDlg")));
        const QString key = user.Find<QLineEdit>(QStringLiteral("KeyEdit6"))->text();
        // Only the length is compared, not the derived value. The placeholder "[click to change]"
        // has 17 characters, so a field that was left untouched would fail here.
        QCOMPARE(key.size(), 64);
        // Deriving the keys only fills the editor; the passphrase reaches the device's document
        // with this write.
        QVERIFY(Write(user, QStringLiteral("ApplyBtn")));
        QVERIFY(TUser::WaitUntil(
            [&] {
                return Attribute(Stored(user, UsbNoPassword), QStringLiteral("passphrase")) ==
                       QLatin1String("correct horse");
            },
            Patience));
    }

    // A key as the device gave it shows grey; one that the user types over
    // it shows in the normal text colour.
    void aTypedKeyIsNotGrey() {
        TUser user;
        QVERIFY(Connect(user, UsbNoPassword));
        user.ShowPage(QStringLiteral("TabSheetSecurity"));
        auto* key = user.Find<QLineEdit>(QStringLiteral("KeyEdit6"));
        const auto colour = [key] {
            return key->palette().color(QPalette::Text);
        };
        QCOMPARE(key->text().size(), 64);
        QCOMPARE(colour(), QPalette().color(QPalette::Disabled, QPalette::Text));
        TUser::Type(key, QStringLiteral("0123456789abcdef").repeated(4));
        QCOMPARE(colour(), QPalette().color(QPalette::Active, QPalette::Text));
        QVERIFY(colour() != QPalette().color(QPalette::Disabled, QPalette::Text));
    }

    // Over a network channel the browse button answers with a message instead of opening the list.
    // Both halves are checked: that the message was shown, and that the list dialog never came up.
    void aRemoteDeviceCannotScan() {
        TUser user;
        QVERIFY(Connect(user, NetworkTessel, {QStringLiteral("-debug")}));
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonBrowseNetworks")));
        QVERIFY(user.Box(QStringLiteral("You can not scan networks when connected to a device "
                                        "remotely.")));
        QVERIFY(!user.DialogsShown().contains(QStringLiteral("FormNetworkList")));
    }

    // A scanned network taken over into the editor and written; a name that
    // no document can carry is refused by the check, naming the field, and
    // nothing is written.
    void browseAndAdoptANetwork_data() {
        // The carried flag selects the branch at the end of the test. Mode and channel are read
        // only when it is true, so the refused row leaves them empty.
        QTest::addColumn<QString>("ssid");
        QTest::addColumn<bool>("carried");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("channel");
        QTest::newRow("open network") << QStringLiteral("GuestWiFi") << true << "OPEN"
                                      << "11";
        // WPA and WPA2 elements both: the editor takes WPA2.
        QTest::newRow("mixed mode") << QStringLiteral("MixedMode") << true << "WPA2"
                                    << "9";
        QTest::newRow("control character")
            << QStringLiteral("Lab\x07Net") << false << QString() << QString();
    }
    void browseAndAdoptANetwork() {
        // Each row takes the full route: the scan list, the selection, the confirmation, the
        // editor, and then the write with its check.
        QFETCH(QString, ssid);
        QFETCH(bool, carried);
        QFETCH(QString, mode);
        QFETCH(QString, channel);
        TUser user;
        // Done in every row and before Connect, so the scan already finds the changed name. The
        // other rows look up their networks by name and do not depend on the first entry. The
        // escape ends after 07, because N is not a hexadecimal digit.
        user.World().Change(
            [](Devsim::TWorld& world) { world.Networks.front().Ssid = "Lab\x07Net"; });
        QVERIFY(Connect(user, UsbNoPassword));
        const QString before = Stored(user, UsbNoPassword);
        user.WhenDialog(QStringLiteral("FormNetworkList"), [ssid](QDialog* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("ListViewNetworks"));
            // Searches the list anew on each call, so no item pointer is kept while the scan may
            // still be filling the list.
            const auto row = [&]() -> QTreeWidgetItem* {
                for (int i = 0; i < list->topLevelItemCount(); ++i)
                    if (list->topLevelItem(i)->text(0) == ssid)
                        return list->topLevelItem(i);
                return nullptr;
            };
            // A failing QVERIFY leaves only this lambda, not the test function, but that is enough
            // to keep the lines below from using a null row.
            QVERIFY(TUser::WaitUntil([&] { return row() != nullptr; }, Patience));
            TUser::ClickRow(list, row());
            TUser::Click(Child(dialog, "ButtonSelect"));
        });
        // Adopting the network brings up a message box, so its answer is prepared before the
        // browse button is clicked.
        user.Answer(QStringLiteral("You have selected the network"), Result::Ok);
        QString checkWindow;
        ReadCheckWindow(user, checkWindow);
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonBrowseNetworks")));
        // The chosen name must be in the editor before writing, otherwise Write could act on the
        // old settings.
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Find<QLineEdit>(QStringLiteral("SSIDEdit"))->text() == ssid; }));
        QVERIFY(Write(user, QStringLiteral("ApplyBtn")));
        if (carried) {
            QVERIFY(TUser::WaitUntil(
                [&] {
                    return Attribute(Stored(user, UsbNoPassword), QStringLiteral("ssid")) == ssid;
                },
                Patience));
            // Mode and channel are read only after the new SSID has appeared, so they come from
            // the document written with it and not from the earlier one.
            QCOMPARE(Attribute(Stored(user, UsbNoPassword), QStringLiteral("encryption_mode")),
                     mode);
            QCOMPARE(Attribute(Stored(user, UsbNoPassword), QStringLiteral("channel")), channel);
        } else {
            // The control character passes through the list and the editor unharmed and is stopped
            // only by the check, so the refusal is looked for in the check window.
            QVERIFY(TUser::WaitUntil(
                [&] {
                    return checkWindow.contains(
                        QStringLiteral("The SSID contains characters that cannot be stored"));
                },
                Patience));
            QCOMPARE(Stored(user, UsbNoPassword), before);
        }
    }

    // What would make the document longer than the device can read back is
    // refused by the check, naming the field.
    void overlongCanPasswordIsRefused() {
        TUser user;
        QVERIFY(Connect(user, UsbNoPassword));
        const QString before = Stored(user, UsbNoPassword);
        user.ShowPage(QStringLiteral("TabSheetAccessibility"));
        auto* encrypt = user.Find<QCheckBox>(QStringLiteral("CheckBoxEncryptTraffic"));
        // A click toggles the box, so it is made only when encryption is off; otherwise it would
        // switch encryption off.
        if (!encrypt->isChecked())
            TUser::Click(encrypt);
        auto* password = user.Find<QLineEdit>(QStringLiteral("EditCanEncryptionPwd"));
        // Pasting puts the 3500 characters in with one action instead of 3500 key presses. The
        // click that follows gives the field the focus for Ctrl+V.
        QApplication::clipboard()->setText(QString(3500, QLatin1Char('c')));
        TUser::Click(password);
        TUser::Press(password, Qt::Key_V, Qt::ControlModifier);
        // Makes sure the field did not shorten the text. A cut password might fit into the
        // document, and the refusal below would then have no cause.
        QCOMPARE(password->text().size(), 3500);
        QString checkWindow;
        ReadCheckWindow(user, checkWindow);
        QVERIFY(Write(user, QStringLiteral("ApplyBtn")));
        QVERIFY(TUser::WaitUntil(
            [&] {
                return checkWindow.contains(QStringLiteral("Shorten the CAN encryption "
                                                           "password (Accessibility "
                                                           "Tab)."));
            },
            Patience));
        QCOMPARE(Stored(user, UsbNoPassword), before);
    }

    // Covers the filtering of typed text in the two number fields. Nothing is written, so the
    // program's check and the device take no part.
    void portAndMtuTakeOnlyNumbers() {
        TUser user;
        QVERIFY(Connect(user, UsbNoPassword, {QStringLiteral("-debug")}));
        user.ShowPage(QStringLiteral("TabSheetNetwork"));
        auto* port = user.Find<QLineEdit>(QStringLiteral("IpPortNumber"));
        auto* mtu = user.Find<QLineEdit>(QStringLiteral("MTUEdit"));
        // The minus sign, the letter and the space are dropped one by one while the digits around
        // them stay: "1-2a3 45" becomes 12345.
        TUser::Type(port, QStringLiteral("1-2a3 45"));
        QCOMPARE(port->text(), QStringLiteral("12345"));
        // Only "0" to "9": other scripts' digits are not the device's.
        TUser::Type(port, QStringLiteral("8\u0663\uFF149"));
        QCOMPARE(port->text(), QStringLiteral("89"));
        TUser::Type(mtu, QStringLiteral("1500000"));
        // Seven digits are typed and the field keeps the first five, so 1500000 becomes 15000.
        QCOMPARE(mtu->text(), QStringLiteral("15000"));
    }

    void changePasswordRefusesWhatTheDeviceCannotTake() {
        TUser user;
        QVERIFY(Connect(user, UsbNoPassword));
        user.ShowPage(QStringLiteral("TabSheetAccessibility"));
        // Password protection is selected first, as the button that opens the dialog belongs to
        // that choice.
        TUser::Click(user.Find<QWidget>(QStringLiteral("RadioButtonProtectPwd")));
        bool stayedOpen = false;
        user.WhenDialog(QStringLiteral("FormChangePwd"), [&stayedOpen](QDialog* dialog) {
            // Both fields get the same text, so a mismatch cannot be the reason for the refusal.
            // The euro sign, U+20AC, lies outside Latin-1, while the letters before it are plain
            // ASCII.
            for (const char* name : {"EditNewPwd1", "EditNewPwd2"})
                TUser::Type(dialog->findChild<QLineEdit*>(QLatin1String(name)),
                            QStringLiteral("pa\u20AC"));
            TUser::Click(Child(dialog, "ButtonApply"));
            // Must be read between the two clicks: Apply would have closed the dialog if the
            // password had been accepted, and Cancel closes it in any case.
            stayedOpen = dialog->isVisible();
            TUser::Click(Child(dialog, "ButtonCancel"));
        });
        // Returns once the dialog has been closed again, so stayedOpen has its final value on the
        // next line.
        TUser::Click(user.Find<QWidget>(QStringLiteral("BitBtnChangePwd")));
        QVERIFY(stayedOpen);
        QVERIFY(user.Box(QStringLiteral("The password contains characters that cannot be sent "
                                        "to the device"))
                    .has_value());
    }

    // The same check runs with and without the -debug argument, which alone decides whether the
    // field is expected.
    void hostNameIsForDiagnosisOnly_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("shown");
        QTest::newRow("normal run") << QStringList{} << false;
        QTest::newRow("-debug") << QStringList{QStringLiteral("-debug")} << true;
    }
    void hostNameIsForDiagnosisOnly() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, shown);
        TUser user;
        QVERIFY(Connect(user, UsbNoPassword, arguments));
        // Needed for both rows: isVisible is false for any widget on a page that is not showing,
        // so without this step the normal run would pass for the wrong reason.
        user.ShowPage(QStringLiteral("TabSheetNetwork"));
        QCOMPARE(user.Find<QWidget>(QStringLiteral("EditHostName"))->isVisible(), shown);
    }

    void infoPasswordsAndPlaceholders() {
        TUser user;
        // WPA2 without a passphrase: the key shows as a placeholder.
        user.World().ChangeDevice(UsbNoPassword, RemovePassphrase);
        // The passphrase has to be gone before this point, because the editor is filled from the
        // document read while connecting.
        QVERIFY(Connect(user, UsbNoPassword));
        // The hidden power and link adaption lists show nothing.
        QVERIFY(user.InfoValue(QStringLiteral("Link Adaption")).isEmpty());

        user.ShowPage(QStringLiteral("TabSheetAccessibility"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("RBProtected")));
        auto* connection = user.Find<QLineEdit>(QStringLiteral("EditConnectionPwd"));
        TUser::Type(connection, QStringLiteral("abc"));
        // displayText gives what is seen on the screen, whereas text would still return "abc".
        // Qt's default mask character depends on the style, so the asterisk is checked explicitly.
        QCOMPARE(connection->displayText(), QStringLiteral("***"));

        user.ShowPage(QStringLiteral("TabSheetSecurity"));
        auto* key = user.Find<QLineEdit>(QStringLiteral("KeyEdit6"));
        // The placeholder is the field's actual text and not Qt's placeholderText, which text
        // would not return. It therefore has to be removed before a key can be typed.
        QCOMPARE(key->text(), QStringLiteral("[click to change]"));
        // A right click opens the edit's menu; only a left click empties it.
        QTest::mouseClick(key, Qt::RightButton, Qt::NoModifier, key->rect().center());
        QCOMPARE(key->text(), QStringLiteral("[click to change]"));
        TUser::Click(key);
        QCOMPARE(key->text(), QString());
    }

    // A value that the device holds and the user did not edit goes back as
    // the device holds it, longer than its field or not; one that the user
    // edits keeps to the field's limit.
    void storedValuesAreWrittenBackWhole() {
        TUser user;
        const QString longName = QStringLiteral("Bench rack 4, left, lower shelf, port 2 (B)");
        // Guards the premise of the test: 43 characters are more than the 31 that the field allows
        // once it is edited.
        QCOMPARE(longName.size(), 43);
        user.World().ChangeDevice(UsbNoPassword, [&](Devsim::TDevice& device) {
            std::string& document = device.Document;
            const std::string attribute = "device_name=\"";
            // Points just behind the opening quote; the replacement runs up to the next quote, so
            // only the value changes. The document must already contain a device_name attribute.
            // The new name is plain ASCII, so its bytes are the same in UTF-8 and Latin-1.
            const size_t at = document.find(attribute) + attribute.size();
            document.replace(at, document.find('"', at) - at, longName.toStdString());
        });
        QVERIFY(Connect(user, UsbNoPassword));
        auto* name = user.Find<QLineEdit>(QStringLiteral("EditDeviceName"));
        // Loading must not shorten the name either: the field shows all 43 characters, beyond its
        // limit for edits.
        QCOMPARE(name->text(), longName);

        // An unrelated change: the document that is built carries the name
        // whole (whether the device takes it is its own decision).
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        // Toggling this box counts as a changed setting, which is what makes Apply usable while
        // the name stays untouched.
        TUser::Click(user.Find<QWidget>(QStringLiteral("CheckBoxWebserver")));
        // Closes the check window if the device refuses the long name. Its text does not matter
        // here, so ReadCheckWindow is not used.
        user.WhenDialog(QStringLiteral("CheckConfigResultDlg"),
                        [](QDialog* dialog) { TUser::Click(Child(dialog, "CloseBtn")); });
        QVERIFY(Write(user, QStringLiteral("ApplyBtn")));
        // Looks at the trace instead of the stored document, which would stay as it was if the
        // device refused the write.
        QVERIFY(TUser::WaitUntil(
            [&] { return !user.Trace().filter(QStringLiteral("<WEBSERVER enabled=")).isEmpty(); },
            Patience));
        // The trace can hold several documents; the last one is the most recently built.
        const QString built = user.Trace().filter(QStringLiteral("<WEBSERVER enabled=")).last();
        QCOMPARE(Attribute(built, QStringLiteral("device_name")), longName);

        user.ShowPage(QStringLiteral("TabSheetNetwork"));
        TUser::Click(name);
        // Places the cursor behind the last character, so that Backspace removes from the end and
        // the start of the name stays comparable.
        TUser::Press(name, Qt::Key_End);
        TUser::Press(name, Qt::Key_Backspace);
        // The first edit brings in the limit: Backspace alone would leave 42 characters, but the
        // field cuts the text to the first 31.
        QCOMPARE(name->text(), longName.left(31));
    }

    void factoryResetFromTheSettingsPage() {
        TUser user;
        QVERIFY(Connect(user, UsbNoPassword));
        user.Answer(QStringLiteral("This will erase all settings"), Result::Yes);
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonReset")));
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        const MessageBox::TShown question = *user.Box(QStringLiteral("This will erase all"));
        // Enter never erases; what the device held can be restored.
        QCOMPARE(question.defaultButton, std::optional(Result::No));
        QCOMPARE(question.text,
                 QStringLiteral("This will erase all settings in the device, including the "
                                "password.\rThe current configuration is kept in History and can "
                                "be restored from there.\rDo you want to continue?"));
        QCOMPARE(user.World().Device(UsbNoPassword).Area, Devsim::TAreaState::Blank);
    }
};

// The tests need the program's own TApplication, so main is written out instead of using
// QTEST_MAIN. The application has to exist before any widget is created. qExec returns the number
// of failed tests, which becomes the exit code, so zero means success.
int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestJourneysEdit test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journeys_edit.moc"
