// Journeys of a user who asks for help: F1 on every page and in the
// dialogs, and every Help button, open the help window at their topic.

#include "app/application.h"
#include "journeys/user.h"
#include "widgets/help_window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

namespace {

constexpr std::uint32_t UsbNoPassword = 10001;
// The device that asks for a password, used where a wrong one has to be entered.
constexpr std::uint32_t UsbWithPassword = 10002;
constexpr int Patience = 15000;

// Gives an empty string when there is no help window or it is hidden, so an empty result means
// that no help is on screen. The tests start their topic variables empty and wait for them to be
// filled from here.
QString Topic() {
    return HelpWindow() && HelpWindow()->isVisible() ? HelpWindow()->CurrentTopic() : QString();
}

// The help shows the topic, and the topic has text.
bool Shows(const QString& topic) {
    // The first comparison also protects the second: a matching, non-empty topic means the window
    // exists. The topic passed in must therefore not be empty. A page with nothing but white space
    // counts as having no text.
    return Topic() == topic && !HelpWindow()->HelpBrowser->toPlainText().trimmed().isEmpty();
}

} // namespace

// Both tests ask for help from within dialog handlers, store the topic in a local variable and
// compare it outside, where a failing QCOMPARE ends the test itself and not just the handler.
class TestJourneysHelp : public QObject {
    Q_OBJECT

private slots:
    // One long journey with a single help window. The topic of one step is still showing when the
    // next begins, so each step compares with the exact topic it expects; a key press without
    // effect would leave the earlier topic and fail.
    void helpAtEveryContext() {
        TUser user;
        QString selectionTopic;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [&](QDialog* dialog) {
            TUser::Click(dialog->findChild<QWidget*>(QStringLiteral("HelpBtn")));
            // Read before the device is chosen, because that choice finishes the dialog.
            selectionTopic = Topic();
            TUser::ChooseDevice(dialog, UsbNoPassword);
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return user.Connected(); }, Patience));
        QCOMPARE(selectionTopic, QStringLiteral("select-device.html"));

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
            // The page is brought to the front before F1 is sent to it, as a user would have it.
            user.ShowPage(QLatin1String(sheet));
            TUser::Press(user.Find<QWidget>(QLatin1String(sheet)), Qt::Key_F1);
            // The sheet's name is passed as the message, so a failure tells which of the seven
            // pages it was.
            QVERIFY2(Shows(QLatin1String(topic)), sheet);
        }
        // Outside the pages: the main window's own topic.
        TUser::Press(user.Find<QWidget>(QStringLiteral("CancelBtn")), Qt::Key_F1);
        QVERIFY(Shows(QStringLiteral("main-window.html")));

        // The help window's own controls: contents, back, find.
        TUser::Click(HelpWindow()->HelpContentsBtn);
        QVERIFY(Shows(QStringLiteral("index.html")));
        // Back returns to the topic shown before the contents page, which is the main window's.
        TUser::Click(HelpWindow()->HelpBackBtn);
        QVERIFY(Shows(QStringLiteral("main-window.html")));
        TUser::Type(HelpWindow()->HelpFindEdit, QStringLiteral("Apply"));
        TUser::Click(HelpWindow()->HelpFindBtn);
        // The find marks its hit as the selection. It is compared in lower case, so the page may
        // write the word either way.
        QCOMPARE(HelpWindow()->HelpBrowser->textCursor().selectedText().toLower(),
                 QStringLiteral("apply"));

        // The dialogs: the check window's Help button, F1 in the review and
        // the history.
        QString checkTopic;
        user.WhenDialog(QStringLiteral("CheckConfigResultDlg"), [&](QDialog* dialog) {
            TUser::Click(dialog->findChild<QWidget*>(QStringLiteral("HelpBtn")));
            checkTopic = Topic();
            dialog->reject();
        });
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        // One edit serves two dialogs: the empty SSID is a change, which the review can list, and
        // it is also something the check refuses, which opens the check window.
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("SSIDEdit")), QString());
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Find<QWidget>(QStringLiteral("ApplyBtn"))->isEnabled(); }));
        QString reviewTopic;
        user.WhenDialog(QStringLiteral("ReviewChangesDlg"), [&](QDialog* dialog) {
            // The dialog has no Help button clicked here; F1 goes to the list inside it and has to
            // find the dialog's topic from there.
            TUser::Press(dialog->findChild<QWidget*>(QStringLiteral("ChangesList")), Qt::Key_F1);
            reviewTopic = Topic();
            dialog->reject();
        });
        TUser::Click(user.Find<QWidget>(QStringLiteral("ReviewChangesBtn")));
        QVERIFY(TUser::WaitUntil([&] { return !reviewTopic.isEmpty(); }));
        QCOMPARE(reviewTopic, QStringLiteral("review-changes.html"));
        // Comes after the review, while the change is still pending. The check refuses the empty
        // SSID, so the handler registered above gets its window.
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
            // Object name of the dialog to wait for; it also serves as the failure message of the
            // wait.
            const char* Dialog;
            // Topics need not be unique: the password dialog opens the same one as its page.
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
            // Only the password dialog needs a choice made on its page first. The names are
            // wrapped in QLatin1String to compare their text, since comparing the bare pointers
            // would compare addresses.
            if (QLatin1String(opener.Dialog) == QLatin1String("FormChangePwd"))
                TUser::Click(user.Find<QWidget>(QStringLiteral("RadioButtonProtectPwd")));
            // Declared inside the loop, so it is empty for each dialog and the wait below cannot
            // be satisfied by the previous round.
            QString topic;
            user.WhenDialog(QLatin1String(opener.Dialog), [&](QDialog* dialog) {
                // F1 goes to the widget that would receive a real key press. focusWidget is null
                // when nothing in the dialog has the focus, and the dialog itself is used then.
                TUser::Press(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_F1);
                topic = Topic();
                dialog->reject();
            });
            TUser::Click(user.Find<QWidget>(QLatin1String(opener.Button)));
            QVERIFY2(TUser::WaitUntil([&] { return !topic.isEmpty(); }, Patience), opener.Dialog);
            QCOMPARE(topic, QLatin1String(opener.Topic));
        }
    }

    // Enters a wrong password at the start, so the device is never connected and the help has to
    // work from the dialog that reports the failure.
    void helpOnAWrongPassword() {
        TUser user;
        user.WhenDialog(QStringLiteral("SelectDeviceDlg"), [](QDialog* dialog) {
            TUser::ChooseDevice(dialog, UsbWithPassword);
            TUser::Type(dialog->findChild<QLineEdit*>(QStringLiteral("EditPassword")),
                        QStringLiteral("wrong"));
            TUser::Click(dialog->findChild<QWidget*>(QStringLiteral("NextBtn")));
        });
        // Filled only if the expected topic is really showing, so the wait below covers both the
        // dialog's appearance and the right page. It keeps the whole address, because the part
        // behind the # names the section: troubleshooting.html#password has the fragment
        // "password".
        QUrl shown;
        user.WhenDialog(QStringLiteral("WrongPasswordDlg"), [&](QDialog* dialog) {
            TUser::Press(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_F1);
            if (Shows(QStringLiteral("troubleshooting.html")))
                shown = HelpWindow()->HelpBrowser->source();
            // Closes the dialog without another attempt at the password.
            dialog->reject();
        });
        user.Start();
        QVERIFY(TUser::WaitUntil([&] { return !shown.isEmpty(); }, Patience));
        // At the section on passwords.
        QCOMPARE(shown.fragment(), QStringLiteral("password"));
    }
};

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    // As the program does at its start.
    InstallHelpWindow();
    // Created after the help window is installed, because the tests reach that window through
    // HelpWindow.
    TestJourneysHelp test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journeys_help.moc"
