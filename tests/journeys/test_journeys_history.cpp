// Journeys of a user who reviews what a write changes, goes back to a
// configuration the device held before, and keeps settings in files, through
// the real window.

#include "app/application.h"
#include "devsim/devsim_home.h"
#include "journeys/user.h"
#include "service/device_history.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <sys/stat.h>

using MessageBox::Result;

namespace {

// Runs the program against simulated devices and compares three views of the same settings: the
// widgets, the document the device stores, and the versions or files on disk. Each test builds its
// own TUser, connects to a device by number, and registers dialog handlers and box answers before
// the click that makes them appear. Handlers copy what a dialog shows into locals of the test,
// which are checked after the dialog has closed. Because the program finishes a step some time
// after the click, results are polled with WaitUntil before they are compared.
constexpr std::uint32_t UsbNoPassword = 10001;   // Corvane Plus, wireless
constexpr std::uint32_t UsbWithPassword = 10002; // password "norvel", a WEP passphrase
// The upper limit given to WaitUntil where a step waits for the device or for the window to close.
// Waits that leave it out use WaitUntil's own limit.
constexpr int Patience = 15000;

// The search covers nested children too and gives null when no widget has that object name.
// Callers hand the result straight to TUser::Click, so the name must match the dialog's exactly.
QWidget* Child(QDialog* dialog, const char* name) {
    return dialog->findChild<QWidget*>(QLatin1String(name));
}

// Keeps only the permission bits; the mask drops the file type that stat reports in the same
// field. A path that cannot be read gives 0, so a missing file fails a comparison with 0600 or
// 0700 instead of passing it.
unsigned Mode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777u : 0u;
}

using TRows = QList<QStringList>;

// Reads top-level items only. Each row has a cell for each column of the list, empty ones
// included, so comparing two rows compares all their columns.
TRows Rows(QTreeWidget* list) {
    TRows rows;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << list->topLevelItem(row)->text(column);
        rows << cells;
    }
    return rows;
}

// Opens Review Changes, reads its rows and closes it again.
TRows Review(TUser& user) {
    TRows reviewed;
    // The handler is registered before the click below and fills the local by reference. It reads
    // the rows before it presses Close, while the dialog still exists.
    user.WhenDialog(QStringLiteral("ReviewChangesDlg"), [&](QDialog* dialog) {
        reviewed = Rows(dialog->findChild<QTreeWidget*>(QStringLiteral("ChangesList")));
        TUser::Click(Child(dialog, "CloseBtn"));
    });
    user.ClickWhenEnabled(QStringLiteral("ReviewChangesBtn"));
    // An empty list cannot be told from a dialog that never opened: both run into the wait's limit
    // and return no rows. That is why callers check for an empty result before they compare rows.
    TUser::WaitUntil([&] { return !reviewed.isEmpty(); });
    return reviewed;
}

// What the status bar tells for a while over its panels.
QString StatusMessage(const TUser& user) {
    // currentMessage is the temporary message alone and turns empty once that message is cleared
    // or times out, so a check has to come while it still shows.
    return user.Find<QStatusBar>(QStringLiteral("StatusBar"))->currentMessage();
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table for
// the test of the same name. A failing QVERIFY or QCOMPARE returns from the function it stands in,
// so inside a lambda it ends the lambda and not the test.
class TestJourneysHistory : public QObject {
    Q_OBJECT

private slots:
    // The review and the OK question say what changes as the pages say it:
    // the list's captions, not the document's words, and a new password as
    // such, not "changed -> changed".
    void reviewInThePagesWords() {
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Choose(user.Find<QWidget>(QStringLiteral("RegDomainComboBox")),
                      QStringLiteral("World"));
        user.ShowPage(QStringLiteral("TabSheetNetwork"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("RBSTatic")));
        user.ShowPage(QStringLiteral("TabSheetAccessibility"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("RBProtected")));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("EditConnectionPwd")),
                    QStringLiteral("bench-secret"));
        const TRows reviewed = Review(user);
        QVERIFY(!reviewed.isEmpty());
        // These rows are looked up one by one, so their order does not matter and further rows in
        // the review do not fail the test.
        const TRows expected = {
            {QStringLiteral("Region"), QStringLiteral("Europe (ETSI)"), QStringLiteral("World")},
            {QStringLiteral("Address type"), QStringLiteral("DHCP"), QStringLiteral("Static IP")},
            {QStringLiteral("Access level"), QStringLiteral("Public"), QStringLiteral("Protected")},
            {QStringLiteral("Connection password"), QStringLiteral("(none)"),
             QStringLiteral("new password")}};
        // Joined only for the failure message: when one expected row is missing, the output lists
        // everything the review showed.
        QStringList shown;
        for (const QStringList& row : reviewed)
            shown << row.join(QLatin1Char('|'));
        for (const QStringList& row : expected)
            QVERIFY2(reviewed.contains(row), qPrintable(shown.join(QLatin1Char('\n'))));

        // Answering No lets the window close without applying the edits. The text of the box is
        // recorded and can still be read after the window is gone.
        user.Answer(QStringLiteral("Device settings have been changed"), Result::No);
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonOK")));
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        const QString question =
            user.Box(QStringLiteral("Device settings have been changed"))->text;
        // The question joins the three cells of a review row as "caption: old -> new" and starts
        // each with \r. Searching with the \r makes sure the caption begins a line, so "Region"
        // cannot match in the middle of another caption.
        for (const char* line :
             {"\rRegion: Europe (ETSI) -> World", "\rAddress type: DHCP -> Static IP",
              "\rConnection password: (none) -> new password"})
            QVERIFY2(question.contains(QLatin1String(line)), qPrintable(question));
    }

    // An edit taken back leaves nothing to write: Apply writes nothing and
    // says so, OK asks nothing and closes, and no version is kept.
    void editsTakenBackWriteNothing() {
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        // The whole stored text is kept, not just the SSID, so the comparison at the end notices a
        // write to any other setting as well.
        const QString stored = user.StoredText(UsbNoPassword);
        auto* ssid = user.Find<QLineEdit>(QStringLiteral("SSIDEdit"));
        const QString oldSsid = ssid->text();
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Type(ssid, QStringLiteral("Yard-7"));
        // Typing the old text back does not disable Apply: the click below still needs the button
        // enabled. Only pressing Apply finds that nothing differs, after which the button goes
        // grey.
        TUser::Type(ssid, oldSsid);
        user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
        QCOMPARE(StatusMessage(user),
                 QStringLiteral("Nothing to write: the pages show what the device holds"));
        QVERIFY(TUser::WaitUntil(
            [&] { return !user.Find<QWidget>(QStringLiteral("ApplyBtn"))->isEnabled(); }));

        // The same edit and return once more, because Apply has just settled the first one.
        // Without it, OK would be tried on pages that nobody had touched.
        TUser::Type(ssid, QStringLiteral("Yard-8"));
        TUser::Type(ssid, oldSsid);
        user.ClickWhenEnabled(QStringLiteral("ButtonOK"));
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        QVERIFY(!user.Box(QStringLiteral("Device settings have been changed")).has_value());
        QCOMPARE(user.StoredText(UsbNoPassword), stored);
        // The history is opened anew from disk, independent of the window that has closed, and
        // must hold nothing for this device.
        QVERIFY(TDeviceHistory().Versions(UsbNoPassword).empty());
    }

    // The whole way back: the review shows the one edit, Apply keeps the
    // device's configuration, History offers it, Restore writes it back.
    void reviewApplyAndRestoreTheSsid() {
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        // Taken from the device's document and not from the editor, so later comparisons do not
        // rest on the page having shown it correctly.
        const QString oldSsid =
            TUser::DocumentAttribute(user.StoredText(UsbNoPassword), QStringLiteral("ssid"));
        // With an empty SSID the search for "SSID: Yard-7 -> " further down would match whatever
        // value followed, and would prove nothing.
        QVERIFY(!oldSsid.isEmpty());
        // The starting state for the end of the test, where the same button must be disabled again
        // once the restore has reached the editor.
        QVERIFY(!user.Find<QWidget>(QStringLiteral("ReviewChangesBtn"))->isEnabled());

        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("SSIDEdit")), QStringLiteral("Yard-7"));
        const TRows reviewed = Review(user);
        QVERIFY(!reviewed.isEmpty());
        QCOMPARE(reviewed, TRows({{QStringLiteral("SSID"), oldSsid, QStringLiteral("Yard-7")}}));
        // Reviewing writes nothing.
        QCOMPARE(TUser::DocumentAttribute(user.StoredText(UsbNoPassword), QStringLiteral("ssid")),
                 oldSsid);

        user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
        QVERIFY(TUser::WaitUntil(
            [&] {
                return TUser::DocumentAttribute(user.StoredText(UsbNoPassword),
                                                QStringLiteral("ssid")) == QLatin1String("Yard-7");
            },
            Patience));
        // Apply asks nothing.
        QVERIFY(!user.Box(QStringLiteral("Device settings have been changed")).has_value());

        TRows versions;
        TRows restoring;
        // Runs when the History dialog opens. The row is clicked before VersionChanges is read
        // because that list describes the selected version, and both lists are copied before
        // Restore is pressed.
        user.WhenDialog(QStringLiteral("HistoryDlg"), [&](QDialog* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("VersionList"));
            versions = Rows(list);
            TUser::ClickRow(list, list->topLevelItem(0));
            restoring = Rows(dialog->findChild<QTreeWidget*>(QStringLiteral("VersionChanges")));
            TUser::Click(Child(dialog, "RestoreBtn"));
        });
        // Registered before the History button is clicked, since the question follows from the
        // Restore click made inside the handler above.
        user.Answer(QStringLiteral("Restore the configuration"), Result::Yes);
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        user.ClickWhenEnabled(QStringLiteral("ButtonHistory"));
        QVERIFY(TUser::WaitUntil(
            [&] {
                return TUser::DocumentAttribute(user.StoredText(UsbNoPassword),
                                                QStringLiteral("ssid")) == oldSsid;
            },
            Patience));
        // The size is checked first because versions[0] is read below. Columns 1 and 2 hold the
        // action and the captions that changed; column 0 is the label that the status message
        // repeats at the end of the restore.
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions[0].mid(1, 2),
                 QStringList({QStringLiteral("write"), QStringLiteral("SSID")}));
        // The direction is from the device's present value to the version's, so it is the reverse
        // of the first review: Yard-7 goes back to the old SSID.
        QCOMPARE(restoring, TRows({{QStringLiteral("SSID"), QStringLiteral("Yard-7"), oldSsid}}));
        const MessageBox::TShown question = *user.Box(QStringLiteral("Restore the configuration"));
        QVERIFY(question.text.contains(QStringLiteral("SSID: Yard-7 -> ") + oldSsid));
        // With No as the default button, pressing Enter by reflex does not overwrite the device.
        QCOMPARE(question.defaultButton, std::optional(Result::No));
        // The editor shows what the device now holds, nothing left to write.
        QVERIFY(TUser::WaitUntil([&] {
            return user.Find<QLineEdit>(QStringLiteral("SSIDEdit"))->text() == oldSsid &&
                   !user.Find<QWidget>(QStringLiteral("ReviewChangesBtn"))->isEnabled();
        }));
        // The status bar says which version came back.
        QCOMPARE(StatusMessage(user),
                 QStringLiteral("Restored the configuration of ") + versions[0][0]);

        // The restore kept what it replaced; versions are the user's alone.
        TDeviceHistory history;
        const std::vector<THistoryVersion> kept = history.Versions(UsbNoPassword);
        // Two versions, newest first. Each holds the document as it was before its write: the
        // first Apply kept the old SSID, and the restore kept Yard-7.
        QCOMPARE(kept.size(), size_t(2));
        QCOMPARE(kept[0].Action, QStringLiteral("restore"));
        QCOMPARE(
            TUser::DocumentAttribute(QString::fromLatin1(kept[0].Document), QStringLiteral("ssid")),
            QStringLiteral("Yard-7"));
        QCOMPARE(Mode(history.Folder(UsbNoPassword)), 0700u);
        for (const QFileInfo& file : QDir(history.Folder(UsbNoPassword)).entryInfoList(QDir::Files))
            QCOMPARE(Mode(file.filePath()), 0600u);
    }

    // OK's question lists the same changes as the review.
    void okQuestionListsTheChanges() {
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        const QString oldSsid =
            TUser::DocumentAttribute(user.StoredText(UsbNoPassword), QStringLiteral("ssid"));
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("SSIDEdit")), QStringLiteral("Yard-7"));
        user.Answer(QStringLiteral("Device settings have been changed"), Result::No);
        user.ClickWhenEnabled(QStringLiteral("ButtonOK"));
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        const MessageBox::TShown question =
            *user.Box(QStringLiteral("Device settings have been changed"));
        // The heading is compared to its last character. Together with the check of the ending
        // below it fixes both ends of the text; when the SSID is the only change, the \r after
        // "Changes:" is the same one that starts the SSID line.
        QVERIFY(question.text.startsWith(
            QStringLiteral("Device settings have been changed. Do you want to apply them to the "
                           "device before the application is closed?\r\rChanges:\r")));
        QVERIFY(question.text.endsWith(QStringLiteral("\rSSID: ") + oldSsid +
                                       QStringLiteral(" -> Yard-7")));
        // The answer was No, so the window closed and the device still holds the old SSID.
        QCOMPARE(TUser::DocumentAttribute(user.StoredText(UsbNoPassword), QStringLiteral("ssid")),
                 oldSsid);
    }

    // A factory reset wipes the device; the version kept before it brings
    // everything back, the password and the passphrase included.
    void factoryResetThenRestore() {
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbWithPassword));
        // The complete document is the yardstick: the restore counts as done only when the stored
        // text equals this again, character for character.
        const QString before = user.StoredText(UsbWithPassword);
        user.Answer(QStringLiteral("This will erase all settings"), Result::Yes);
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonReset")));
        // A confirmed reset ends with the window closing, so the device is looked at only after
        // that, and the test has to connect a second time below.
        QVERIFY(TUser::WaitUntil([&] { return !user.Window()->isVisible(); }, Patience));
        QCOMPARE(user.World().Device(UsbWithPassword).Area, Devsim::TAreaState::Blank);
        // What became of the reset, recorded in the version kept for it.
        TDeviceHistory history;
        const std::vector<THistoryVersion> kept = history.Versions(UsbWithPassword);
        QCOMPARE(kept.size(), size_t(1));
        // The test records the outcome itself, under the Id of the version just found. The History
        // dialog must show the same words later, in its fourth column.
        QVERIFY(
            history.SetOutcome(UsbWithPassword, kept[0].Id, QStringLiteral("reset and restarted")));

        // The program again, at the blank device.
        QVERIFY(user.ChooseAndConnect(UsbWithPassword));
        TRows versions;
        // No row is clicked here, unlike in the SSID test: Restore is pressed at once, so the
        // dialog has to open with the version already selected.
        user.WhenDialog(QStringLiteral("HistoryDlg"), [&](QDialog* dialog) {
            versions = Rows(dialog->findChild<QTreeWidget*>(QStringLiteral("VersionList")));
            TUser::Click(Child(dialog, "RestoreBtn"));
        });
        user.Answer(QStringLiteral("Restore the configuration"), Result::Yes);
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        user.ClickWhenEnabled(QStringLiteral("ButtonHistory"));
        QVERIFY(
            TUser::WaitUntil([&] { return user.StoredText(UsbWithPassword) == before; }, Patience));
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions[0][1], QStringLiteral("factory reset"));
        // value(3) gives an empty string if the row has fewer columns, so a missing outcome shows
        // up as a failed comparison and not as a failed index.
        QCOMPARE(versions[0].value(3), QStringLiteral("reset and restarted"));
        // The password is checked on the simulated device itself, apart from the document compared
        // above.
        QCOMPARE(user.World().Device(UsbWithPassword).Password, std::string("norvel"));
        // The session follows the restored password: the device answers again.
        QVERIFY(TUser::WaitUntil(
            [&] {
                return user.Find<QLineEdit>(QStringLiteral("SSIDEdit"))->text() ==
                       QLatin1String("Warehouse");
            },
            Patience));
        QVERIFY(!user.Box(QStringLiteral("Failed to restart")).has_value());
    }

    // Without its backup a write never reaches the device.
    void unkeepableVersionStopsTheWrite() {
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        const QString before = user.StoredText(UsbNoPassword);
        // A file where the program's data folder belongs.
        const QString root = TDeviceHistory().Root();
        // The folder above the history root is replaced by a plain file of the same name. With a
        // root of a/b/history, b is removed, a is made sure to exist, and b becomes a file; no
        // folder can then be created beneath it, so keeping a version must fail.
        QDir(QFileInfo(root).path()).removeRecursively();
        QDir().mkpath(QFileInfo(QFileInfo(root).path()).path());
        QFile blocker(QFileInfo(root).path());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Type(user.Find<QLineEdit>(QStringLiteral("SSIDEdit")), QStringLiteral("Yard-7"));
        user.ClickWhenEnabled(QStringLiteral("ApplyBtn"));
        QVERIFY(TUser::WaitUntil(
            [&] {
                return user.Box(QStringLiteral("could not be kept in its history")).has_value();
            },
            Patience));
        QCOMPARE(user.StoredText(UsbNoPassword), before);
        // After the refusal the user can go on working: the window must not stay disabled as it
        // might during a write.
        QVERIFY(user.Window()->isEnabled());
        // Clears the way for tests that need the data folder again. It also shows that the program
        // left the blocking file in place, since QFile::remove does not delete a folder.
        QVERIFY(QFile::remove(QFileInfo(root).path()));
    }

    // What is not a regular file is refused at once, and the window goes on:
    // a FIFO without a writer never freezes it, a device is never read. (The
    // file dialog offers neither; here the file chosen is swapped for a link
    // to one right after the choice.)
    void loadFromSomethingThatIsNoFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a FIFO") << QStringLiteral("FIFO");
        QTest::newRow("link to a device") << QStringLiteral("device");
    }
    void loadFromSomethingThatIsNoFile() {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(folder.path()));
        // The guard puts HOME back on every way out, including the early return of a failed check.
        // It is declared before the TUser, so it runs after the program's window has been torn
        // down.
        const auto restoreHome = qScopeGuard([&home] { qputenv("HOME", home); });
        // Not beside the file: the dialog's listing would wait for it.
        QTemporaryDir elsewhere;
        const QString fifo = elsewhere.filePath(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        auto* ssid = user.Find<QLineEdit>(QStringLiteral("SSIDEdit"));
        const QString before = ssid->text();
        // Saved first, under the name the dialog offers; the load dialog then
        // opens where it was saved.
        const QString named = folder.filePath(QStringLiteral("settings.xml"));
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        user.WhenDialog(QStringLiteral("SaveSettingsDlg"), [](QDialog* dialog) {
            TUser::ChooseFile(dialog, QStringLiteral("settings"));
        });
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonSaveToFile")));
        QVERIFY(TUser::WaitUntil([&] { return QFileInfo::exists(named); }));
        user.WhenDialog(QStringLiteral("LoadSettingsDlg"), [&](QDialog* dialog) {
            TUser::ChooseFile(dialog, QStringLiteral("settings.xml"));
            // QFile::link does not replace an existing name, so the regular file has to go first.
            // The swap comes after the choice, so that the dialog has accepted an ordinary file.
            QVERIFY(QFile::remove(named));
            // Each target would hold up a plain read in its own way: opening a FIFO for reading
            // waits for a writer, and /dev/zero never comes to an end.
            QVERIFY(QFile::link(kind == QLatin1String("FIFO") ? fifo : QStringLiteral("/dev/zero"),
                                named));
        });
        user.ClickWhenEnabled(QStringLiteral("ButtonLoadFromFile"));
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Box(QStringLiteral("is not a regular file")).has_value(); }));
        // The message names the path the user chose, not the target of the link.
        QCOMPARE(
            user.Box(QStringLiteral("is not a regular file"))->text,
            QStringLiteral("%1 is not a regular file. The settings were not changed.").arg(named));
        QCOMPARE(ssid->text(), before);
        QVERIFY(user.Window()->isEnabled());
    }

    // Settings saved to a file come back into the editor from it; the file
    // holds secrets only when the user asks for them.
    void saveAndLoadAFile() {
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        QTemporaryDir folder;
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(folder.path()));
        const QString plain = folder.filePath(QStringLiteral("plain.xml"));
        const QString secret = folder.filePath(QStringLiteral("secret.xml"));
        auto* ssid = user.Find<QLineEdit>(QStringLiteral("SSIDEdit"));
        const QString oldSsid = ssid->text();
        // A connection password the device does not have yet.
        user.ShowPage(QStringLiteral("TabSheetAccessibility"));
        TUser::Click(user.Find<QWidget>(QStringLiteral("RBProtected")));
        auto* connectionPassword = user.Find<QLineEdit>(QStringLiteral("EditConnectionPwd"));
        TUser::Type(connectionPassword, QStringLiteral("bench-secret"));

        user.ShowPage(QStringLiteral("TabSheetSettings"));
        user.WhenDialog(QStringLiteral("SaveSettingsDlg"), [&](QDialog* dialog) {
            TUser::ChooseFile(dialog, QStringLiteral("plain"));
        });
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonSaveToFile")));
        QVERIFY(TUser::WaitUntil([&] { return QFileInfo::exists(plain); }));
        QCOMPARE(StatusMessage(user), QStringLiteral("Saved to ") + plain);
        // The first save ran with this box unticked; the click turns it on, so the two files
        // differ only in whether secrets were asked for.
        TUser::Click(user.Find<QCheckBox>(QStringLiteral("CheckBoxIncludeSecrets")));
        user.WhenDialog(QStringLiteral("SaveSettingsDlg"), [&](QDialog* dialog) {
            TUser::ChooseFile(dialog, QStringLiteral("secret"));
        });
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonSaveToFile")));
        QVERIFY(TUser::WaitUntil([&] { return QFileInfo::exists(secret); }));

        QFile plainFile(plain);
        QVERIFY(plainFile.open(QIODevice::ReadOnly));
        const QByteArray plainText = plainFile.readAll();
        QVERIFY(plainText.contains("ssid=\"" + oldSsid.toLatin1() + '"'));
        // Searching for the bare ending covers attributes whose names merely end in "password"
        // too, not just the connection password.
        QVERIFY(!plainText.contains("password="));
        QCOMPARE(Mode(secret), 0600u);
        QFile secretFile(secret);
        QVERIFY(secretFile.open(QIODevice::ReadOnly));
        QVERIFY(secretFile.readAll().contains("password=\"bench-secret\""));

        // An edit, then the file: the editor holds the file's settings again,
        // still to be written.
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        TUser::Type(ssid, QStringLiteral("Yard-7"));
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        user.WhenDialog(QStringLiteral("LoadSettingsDlg"), [&](QDialog* dialog) {
            TUser::ChooseFile(dialog, QStringLiteral("plain.xml"));
        });
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonLoadFromFile")));
        QVERIFY(TUser::WaitUntil([&] { return ssid->text() == oldSsid; }));
        QCOMPARE(StatusMessage(user),
                 QStringLiteral("Loaded %1: not written to the device yet").arg(plain));
        // The file without secrets leaves the password as it was.
        QCOMPARE(connectionPassword->text(), QStringLiteral("bench-secret"));

        // What is not a configuration document leaves the editor alone.
        const QString other = folder.filePath(QStringLiteral("other.xml"));
        QFile otherFile(other);
        QVERIFY(otherFile.open(QIODevice::WriteOnly));
        // Well-formed XML with a foreign root element, so it is the content that is refused here
        // and not the syntax.
        otherFile.write("<?xml version=\"1.0\"?><PLAYLIST/>");
        otherFile.close();
        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        // A fresh edit that differs from both the device and the file. If the refused load touched
        // the editor, this text would be lost.
        TUser::Type(ssid, QStringLiteral("Yard-8"));
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        user.WhenDialog(QStringLiteral("LoadSettingsDlg"), [&](QDialog* dialog) {
            TUser::ChooseFile(dialog, QStringLiteral("other.xml"));
        });
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonLoadFromFile")));
        QVERIFY(TUser::WaitUntil([&] {
            return user.Box(QStringLiteral("is not a configuration document")).has_value();
        }));
        QCOMPARE(ssid->text(), QStringLiteral("Yard-8"));

        // A file that is no XML at all: one box names the file and the line.
        QFile broken(folder.filePath(QStringLiteral("broken.xml")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<?xml version=\"1.0\"?>\n<NORVEL><VERSION>4.3</NORVEL>");
        broken.close();
        // The previous load already left a box with the words "is not a configuration document",
        // so searching by text would find that old one. Counting from here singles out the new
        // box.
        const qsizetype boxesBefore = user.Boxes().size();
        user.WhenDialog(QStringLiteral("LoadSettingsDlg"), [&](QDialog* dialog) {
            TUser::ChooseFile(dialog, QStringLiteral("broken.xml"));
        });
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonLoadFromFile")));
        QVERIFY(TUser::WaitUntil([&] { return user.Boxes().size() > boxesBefore; }));
        // A second box would appear slightly later than the first; this pause gives it time to do
        // so before the count must be exactly one.
        QTest::qWait(50);
        const QList<MessageBox::TShown> shown = user.Boxes().mid(boxesBefore);
        QCOMPARE(shown.size(), qsizetype(1));
        QVERIFY2(shown.front().text.startsWith(broken.fileName() +
                                               QStringLiteral(" is not a configuration "
                                                              "document: line 2: ")),
                 qPrintable(shown.front().text));
        QCOMPARE(ssid->text(), QStringLiteral("Yard-8"));
        qputenv("HOME", home);
    }

    // A file that says what the format does not know is refused, with what
    // it says, and the editor stays as the user left it: the review lists
    // the user's own edit alone.
    void loadingAFileOfUnknownWordsChangesNothing_data() {
        QTest::addColumn<QByteArray>("from"); // in the device's document
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("message");
        // Each row replaces one piece of the saved file and names the complaint expected for it.
        // The altered files remain well-formed XML, so only a check of the values can refuse them;
        // channel 15, for instance, is the first number above the range 1 to 14.
        QTest::newRow("encryption mode")
            << QByteArray("encryption_mode=\"WPA2\"") << QByteArray("encryption_mode=\"WAP2\"")
            << QStringLiteral("NETWORK_SECURITY encryption_mode \"WAP2\" is not one of OPEN, "
                              "WEP64, WEP128, WPA, WPA2.");
        QTest::newRow("channel") << QByteArray("channel=\"6\"") << QByteArray("channel=\"15\"")
                                 << QStringLiteral("NETWORK channel \"15\" is not a channel from 1 "
                                                   "to 14.");
        QTest::newRow("format version")
            << QByteArray("<VERSION>4.3<") << QByteArray("<VERSION>9.9<")
            << QStringLiteral("VERSION \"9.9\" is not the format's version 4.3.");
    }
    void loadingAFileOfUnknownWordsChangesNothing() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, message);
        TUser user;
        QVERIFY(user.ChooseAndConnect(UsbNoPassword));
        QTemporaryDir folder;
        const QByteArray home = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(folder.path()));
        const auto restoreHome = qScopeGuard([&home] { qputenv("HOME", home); });

        // The settings saved, and the file then edited with a slip.
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        user.WhenDialog(QStringLiteral("SaveSettingsDlg"), [&](QDialog* dialog) {
            TUser::ChooseFile(dialog, QStringLiteral("typo"));
        });
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonSaveToFile")));
        QFile file(folder.filePath(QStringLiteral("typo.xml")));
        QVERIFY(TUser::WaitUntil([&] { return file.exists(); }));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        // Without this check a file that lacks the searched text would be loaded unaltered, and
        // the failure would show up far from its cause.
        QVERIFY2(text.contains(from), text.constData());
        text.replace(from, to);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();

        user.ShowPage(QStringLiteral("TabSheetConfigure"));
        auto* ssid = user.Find<QLineEdit>(QStringLiteral("SSIDEdit"));
        const QString oldSsid = ssid->text();
        TUser::Type(ssid, QStringLiteral("Yard-8"));
        user.ShowPage(QStringLiteral("TabSheetSettings"));
        user.WhenDialog(QStringLiteral("LoadSettingsDlg"), [&](QDialog* dialog) {
            TUser::ChooseFile(dialog, QStringLiteral("typo.xml"));
        });
        // Counted just before the load, so boxes from earlier steps do not disturb the check that
        // exactly one is added.
        const qsizetype boxesBefore = user.Boxes().size();
        TUser::Click(user.Find<QWidget>(QStringLiteral("ButtonLoadFromFile")));
        QVERIFY(TUser::WaitUntil(
            [&] { return user.Box(QStringLiteral("typo.xml cannot be loaded")).has_value(); }));
        const QString shown = user.Box(QStringLiteral("typo.xml cannot be loaded"))->text;
        // That box alone: the file's version or family is told there once.
        QCOMPARE(user.Boxes().size(), boxesBefore + 1);
        QVERIFY2(shown.contains(message) &&
                     shown.endsWith(QStringLiteral("The settings were not changed.")),
                 qPrintable(shown));

        const TRows reviewed = Review(user);
        QVERIFY(!reviewed.isEmpty());
        // Equality is what proves the load was dropped whole. Had the file been applied, its SSID
        // would have replaced Yard-8, and the altered value could have shown up as a row of its
        // own, such as a channel going from 6 to 15.
        QCOMPARE(reviewed, TRows({{QStringLiteral("SSID"), oldSsid, QStringLiteral("Yard-8")}}));
    }
};

// The application object has to exist before any widget is made. qExec returns the number of
// failed tests, so the process ends with 0 only when all of them passed.
int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TestJourneysHistory test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_journeys_history.moc"
