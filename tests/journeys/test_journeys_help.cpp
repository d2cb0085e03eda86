// Journeys of a user who asks for help: F1 on every page and in the
// dialogs, and every Help button, open the help window at their topic.

#include "app/application.h"
#include "journeys/user.h"
#include "widgets/help_window.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// These numbers identify devices in the simulated world. TUser::ChooseDevice picks a device by its
// number in the selection dialog, and user.World().Device finds the same device again to check its
// state after a journey.
constexpr std::uint32_t UsbNoPassword = 10001;
constexpr std::uint32_t UsbWithPassword = 10002;
// Milliseconds, so 15 seconds: the limit for slow steps such as connecting, and the interval of
// the timer that stops a loop which does not end.
constexpr int Patience = 15000;
// The exit code of a message loop that went on after the main window closed.
constexpr int StillRunning = 99;

// An empty string stands both for no help window and for a hidden one. The waits below rely on
// this: a non-empty topic means that the help was really on screen when the topic was read.
QString Topic() {
    return HelpWindow() && HelpWindow()->isVisible() ? HelpWindow()->CurrentTopic() : QString();
}

// The help shows the topic, and the topic has text.
bool Shows(const QString& topic) {
    // The comparison must come first. For a non-empty topic it is true only if the help window
    // exists, which makes the access to HelpBrowser after it valid. An empty topic would match a
    // missing window, so pass a real topic name.
    return Topic() == topic && !HelpWindow()->HelpBrowser->toPlainText().trimmed().isEmpty();
}

// Starts the program at a ready device with the help open beside the main
// window, as F1 there opens it.
bool StartWithHelpOpen(TUser& user) {
    if (!user.ChooseAndConnect(UsbNoPassword))
        return false;
    // CancelBtn lies outside the page sheets, so F1 on it asks for the main window's topic and not
    // for that of the current page.
    TUser::Press(user.Find<QWidget>(QStringLiteral("CancelBtn")), Qt::Key_F1);
    return Shows(QStringLiteral("main-window.html"));
}

// Runs the program's message loop as the program runs it (exec() of the
// application, which ends with its last window), the user's action inside
// it. The loop's exit code; StillRunning when it would have run on.
int RunProgramLoop(const std::function<void()>& action) {
    // The zero delay holds the action back until exec() handles events. Run directly, it would
    // close the window before the loop existed, and the loop would have nothing left to end it.
    QTimer::singleShot(0, qApp, action);
    // The timer is local, so it is destroyed on return and cannot stop a later loop.
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    QObject::connect(&stillRunning, &QTimer::timeout, qApp,
                     [] { QCoreApplication::exit(StillRunning); });
    stillRunning.start(Patience);
    // A loop that ends with its last window returns 0. One that is still running after 15 seconds
    // is ended by the timer and returns 99.
    return QApplication::exec();
}

} // namespace

// Each journey builds its own TUser. Dialogs follow one pattern: a WhenDialog handler is
// registered before the step that opens the dialog, notes what it saw in a local captured by
// reference, and closes the dialog. The test body then waits for that local and compares it, so
// the local must be declared outside the handler.
class TestJourneysHelp : public QObject {
    Q_OBJECT

private slots:
    void helpAtEveryContext() {
        TUser user;
        QString selectionTopic;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            TUser::Click(dialog->findChild<QWidget*>(QStringLiteral("HelpBtn")));
            // The topic is read before the device is chosen, while the selection dialog is still
            // open.
            selectionTopic = Topic();
            TUser::ChooseDevice(dialog, UsbNoPassword);
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        QCOMPARE(selectionTopic, QStringLiteral("select-device.html"));

        // Pairs of a sheet's object name and its topic. The sheet name also serves as the failure
        // message, which tells which page went wrong.
        const QList<std::pair<const char*, const char*>> pages{
            {"TabSheetStatus", "page-status.html"},
            {"TabSheetConfigure", "page-configuration.html"},
            {"TabSheetSecurity", "page-security.html"},
            {"TabSheetNetwork", "page-network.html"},
            {"TabSheetAccessibility", "page-accessibility.html"},
            {"TabSheetSettings", "page-settings.html"},
            {"TabSheetInfo", "page-info.html"},
        };
        for (const auto& [sheet, topic] : pages) {
            user.ShowPage(QLatin1String(sheet));
            TUser::Press(user.Find<QWidget>(QLatin1String(sheet)), Qt::Key_F1);
            // The help window stays open from one page to the next. As neighbouring rows have
            // different topics, a page that ignored F1 would leave the previous topic showing and
            // fail here.
            QVERIFY2(Shows(QLatin1String(topic)), sheet);
        }
        // Outside the pages: the main window's own topic.
        TUser::Press(user.Find<QWidget>(QStringLiteral("CancelBtn")), Qt::Key_F1);
        // This topic is also the starting point for the Back button: contents moves on to
        // index.html, and one step back must return here.
        QVERIFY(Shows(QStringLiteral("main-window.html")));

        // The help window's own controls: contents, back, find.
        TUser::Click(HelpWindow()->HelpContentsBtn);
        QVERIFY(Shows(QStringLiteral("index.html")));
        TUser::Click(HelpWindow()->HelpBackBtn);
        QVERIFY(Shows(QStringLiteral("main-window.html")));
        TUser::Type(HelpWindow()->HelpFindEdit, QStringLiteral("Apply"));
        TUser::Click(HelpWindow()->HelpFindBtn);
        // A hit shows as the selection in the browser. Lower case lets the match be "Apply" or
        // "apply".
        QCOMPARE(HelpWindow()->HelpBrowser->textCursor().selectedText().toLower(),
                 QStringLiteral("apply"));

        // The dialogs: the check window's Help button, F1 in the review and
        // the history.
        QString checkTopic;
        // Registered here, but used only when ApplyBtn is clicked further down. The review dialog
        // opens in between and is met by its own handler, since handlers are tied to a dialog's
        // name.
        user.WhenDialog(QStringLiteral("CheckConfigResultDlg"), [&](QDialog* dialog) {
            TUser::Click(dialog->findChild<QWidget*>(QStringLiteral("HelpBtn")));
            checkTopic = Topic();
            dialog->reject();
        });
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        // The emptied SSID is the pending change that the next steps need: it enables ApplyBtn,
        // fills the review and leads to the check window.
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("SSIDEdit")), QString());
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Find<QWidget>(QStringLiteral("ApplyBtn"))->isEnabled(); }));
        QString reviewTopic;
        user.WhenDialog(QStringLiteral("ReviewChangesDlg"), [&](QDialog* dialog) {
            // F1 goes to the list inside the dialog, so the dialog's topic must be found from a
            // child widget as well.
            TUser::Press(dialog->findChild<QWidget*>(QStringLiteral("ChangesList")), Qt::Key_F1);
            reviewTopic = Topic();
            // The review is left by rejecting it, and the journey goes on to click ApplyBtn for
            // the same change.
            dialog->reject();
        });
        TUser::Click(user.Find<QWidget>(QStringLiteral("ReviewChangesBtn")));
        QVERIFY(TUser::WaitUntil([&] { return !reviewTopic.isEmpty(); }));
        QCOMPARE(reviewTopic, QStringLiteral("review-changes.html"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ApplyBtn")));
        QVERIFY(TUser::WaitUntil([&] { return !checkTopic.isEmpty(); }, Patience));
        QCOMPARE(checkTopic, QStringLiteral("check-result.html"));

        QString historyTopic;
        user.WhenDialog(QStringLiteral("HistoryDlg"), [&](QDialog* dialog) {
            TUser::Press(dialog->findChild<QWidget*>(QStringLiteral("VersionList")), Qt::Key_F1);
            historyTopic = Topic();
            dialog->reject();
        });
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonHistory")));
        QVERIFY(TUser::WaitUntil([&] { return !historyTopic.isEmpty(); }));
        QCOMPARE(historyTopic, QStringLiteral("history.html"));

        // F1 in the dialogs that the pages open.
        struct TOpener {
            const char* Page;
            const char* Button;
            const char* Dialog;
            // Topics need not be unique to a dialog: FormChangePwd is expected to show the topic
            // of the accessibility page.
            const char* Topic;
        };
        for (const TOpener& opener :
             QList<TOpener>{{"TabSheetConfigure", "ButtonBrowseNetworks", "FormNetworkList",
                             "network-browser.html"},
                            {"TabSheetSecurity", "BitBtnEnterPassphraseForKeys", "GenerateKeysDlg",
                             "key-generation.html"},
                            {"TabSheetAccessibility", "BitBtnChangePwd", "FormChangePwd",
                             "page-accessibility.html"}}) {
            user.ShowPage(QLatin1String(opener.Page));
            // This dialog alone takes an extra step: the password option is selected before its
            // button is clicked.
            if (QLatin1String(opener.Dialog) == QLatin1String("FormChangePwd"))
                TUser::Click(user.Find<QWidget>(QStringLiteral("RadioButtonProtectPwd")));
            // A fresh string for each dialog, so that the topic of an earlier one cannot satisfy
            // the wait.
            QString topic;
            user.WhenDialog(QLatin1String(opener.Dialog), [&](QDialog* dialog) {
                // focusWidget() is null when no child has the focus; the key then goes to the
                // dialog itself.
                TUser::Press(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_F1);
                topic = Topic();
                dialog->reject();
            });
            TUser::Click(user.Find<QWidget>(QLatin1String(opener.Button)));
            QVERIFY2(TUser::WaitUntil([&] { return !topic.isEmpty(); }, Patience), opener.Dialog);
            QCOMPARE(topic, QLatin1String(opener.Topic));
        }
    }

    // However the main window closes, the program ends with it: the help
    // window open beside it neither keeps the message loop running nor
    // stays behind.
    void closingTheMainWindowEndsTheProgram_data() {
        // The row name is also the value that selects the branch in the test. "factory reset" is
        // taken by the final else, so a new row needs a branch of its own or it would run as a
        // reset.
        QTest::addColumn<QString>("how");
        for (const char* how : {"Cancel", "window manager", "OK after a write", "factory reset"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }

    void closingTheMainWindowEndsTheProgram() {
        QFETCH(QString, how);
        TUser user;
        QVERIFY(StartWithHelpOpen(user));
        // Only prepared in the branches; it runs inside the message loop, so that the loop sees
        // the window close.
        std::function<void()> close;
        if (how == QLatin1String("Cancel")) {
            close = [&] {
                TUser::Click(user.Find<QWidget>(QStringLiteral("CancelBtn")));
            };
        } else if (how == QLatin1String("window manager")) {
            close = [&] {
                TUser::CloseFromWindowManager(user.Window());
            };
        } else if (how == QLatin1String("OK after a write")) {
            user.ShowPage(QStringLiteral("TabSheetNetwork"));
            // The new name is the change that enables ButtonOK.
            TUser::Type(user.Find<QLineEdit>(QStringLiteral("EditDeviceName")),
                        QStringLiteral("Bench 7"));
            // The answer is set up in advance, because the question comes only after the click on
            // ButtonOK, inside the loop.
            user.Answer(QStringLiteral("Device settings have been changed"),
                        MessageBox::Result::Yes);
            QVERIFY(TUser::WaitUntil(
                [&] { return user.Find<QWidget>(QStringLiteral("ButtonOK"))->isEnabled(); }));
            close = [&] {
                TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonOK")));
            };
        } else {
            user.Answer(QStringLiteral("This will erase all settings"), MessageBox::Result::Yes);
            user.ShowPage(QStringLiteral("TabSheetSettings"));
            close = [&] {
                TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonReset")));
            };
        }
        // 0 means that the loop ended by itself; 99 would mean that the timer had to stop it.
        QCOMPARE(RunProgramLoop(close), 0);
        QVERIFY(!user.Window()->isVisible());
        // The help window may be destroyed or merely hidden; either counts as gone.
        QVERIFY(!HelpWindow() || !HelpWindow()->isVisible());
        if (how == QLatin1String("OK after a write"))
            QVERIFY(user.Box(QStringLiteral("successfully updated")).has_value());
        // Closing is not enough for a reset: the simulated device must have been blanked too.
        if (how == QLatin1String("factory reset"))
            QCOMPARE(user.World().Device(UsbNoPassword).Area, Devsim::TAreaState::Blank);
    }

    // Esc and Ctrl+W close the help window wherever the user is in it, and
    // only the help window.
    void keysCloseTheHelpWindow_data() {
        // The rows pair two keys with two controls. Key and modifiers travel as plain int and are
        // turned back into Qt's flags at the key press.
        QTest::addColumn<QString>("where");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Esc in the find field")
            << QStringLiteral("HelpFindEdit") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Esc in the topic")
            << QStringLiteral("HelpBrowser") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W in the find field")
            << QStringLiteral("HelpFindEdit") << int(Qt::Key_W) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+W in the topic")
            << QStringLiteral("HelpBrowser") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }

    void keysCloseTheHelpWindow() {
        QFETCH(QString, where);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TUser user;
        QVERIFY(StartWithHelpOpen(user));
        // A window becomes active only some time after it is shown, so the journey waits before it
        // sends keys.
        QVERIFY(TUser::WaitUntil([] { return HelpWindow()->isActiveWindow(); }));
        auto* control = HelpWindow()->findChild<QWidget*>(where);
        // The click puts the user in the control under test, which is the first to receive the
        // key.
        TUser::Click(control);
        TUser::Press(control, key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(!HelpWindow() || !HelpWindow()->isVisible());
        // The same key must not reach the main window and close that as well.
        QVERIFY(user.Window()->isVisible());
    }

    // A search that finds nothing says so in the help window, where a screen
    // reader reads it too; the next one that finds its text takes it back.
    void findSaysWhenTheTextIsNotFound() {
        TUser user;
        QVERIFY(StartWithHelpOpen(user));
        auto* result = HelpWindow()->findChild<QLabel*>(QStringLiteral("HelpFindResult"));
        QVERIFY(result);
        QVERIFY(!result->isVisible());

        TUser::Type(HelpWindow()->HelpFindEdit, QStringLiteral("zebra crossing"));
        // This search starts with Return and the next one with the button, so both ways are
        // covered.
        TUser::Press(HelpWindow()->HelpFindEdit, Qt::Key_Return);
        QVERIFY(result->isVisible());
        QCOMPARE(result->text(), QStringLiteral("Not found"));
        QCOMPARE(QAccessible::queryAccessibleInterface(result)->text(QAccessible::Name),
                 QStringLiteral("Not found"));
        // The message is also the description of the find field, where the user still is after the
        // search.
        QCOMPARE(QAccessible::queryAccessibleInterface(HelpWindow()->HelpFindEdit)
                     ->text(QAccessible::Description),
                 QStringLiteral("Not found"));
        // A failed search leaves nothing selected, so the selection checked below can only come
        // from the second search.
        QVERIFY(HelpWindow()->HelpBrowser->textCursor().selectedText().isEmpty());

        TUser::Type(HelpWindow()->HelpFindEdit, QStringLiteral("Apply"));
        TUser::Click(HelpWindow()->HelpFindBtn);
        QCOMPARE(HelpWindow()->HelpBrowser->textCursor().selectedText().toLower(),
                 QStringLiteral("apply"));
        QVERIFY(!result->isVisible());
        // Compared with the message rather than with an empty string, as the field may have
        // another description of its own.
        QVERIFY(QAccessible::queryAccessibleInterface(HelpWindow()->HelpFindEdit)
                    ->text(QAccessible::Description) != QStringLiteral("Not found"));
    }

    // A screen reader meets the help as a window of its own, by its title.
    void screenReaderMeetsAWindow() {
        TUser user;
        QVERIFY(StartWithHelpOpen(user));
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(HelpWindow());
        QVERIFY(window);
        // Either role is accepted. On failure the role is printed in hexadecimal, so
        // QAccessible::Dialog would appear as 12.
        QVERIFY2(window->role() == QAccessible::Window || window->role() == QAccessible::Dialog,
                 qPrintable(QString::number(window->role(), 16)));
        QCOMPARE(window->text(QAccessible::Name), HelpWindow()->windowTitle());
    }

    void helpOnAWrongPassword() {
        TUser user;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [](QDialog* dialog) {
            TUser::ChooseDevice(dialog, UsbWithPassword);
            TUser::Type(dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword")),
                        QStringLiteral("wrong"));
            TUser::Click(dialog->findChild<QWidget*>(QStringLiteral("NextBtn")));
        });
        // Stays empty unless the right topic was showing, in which case the wait below runs out.
        QUrl shown;
        user.WhenDialog(QStringLiteral("WrongPasswordDlg"), [&](QDialog* dialog) {
            TUser::Press(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_F1);
            // Shows() compares the topic without its section. The section is in the browser's
            // source address, so that is kept: troubleshooting.html#password has the fragment
            // "password".
            if (Shows(QStringLiteral("troubleshooting.html")))
                shown = HelpWindow()->HelpBrowser->source();
            dialog->reject();
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return !shown.isEmpty(); }, Patience));
        // At the section on passwords.
        QCOMPARE(shown.fragment(), QStringLiteral("password"));
    }
};

int main(int argc, char** argv) {
    // The application object must exist before any widget, and so before the help window is
    // installed.
    TApplication application(argc, argv);
    // As the program does at its start.
    InstallHelpWindow();
    TestJourneysHelp test;
    // Returns the number of failed tests, so the process exits with 0 only if none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_journeys_help.moc"
