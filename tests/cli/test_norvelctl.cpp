// norvelctl's commands against the simulated devices, run in the test's own
// process as the program runs them, with pauses that cost nothing.

#include "cli/fleet.h"
#include "cli/norvelctl.h"
#include "core/message_box.h"
#include "core/window_messages.h"
#include "device/device_libraries.h"
#include "device_model.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"
#include "platform/clock.h"
#include "platform/device_lock.h"
#include "platform/single_instance.h"
#include "service/device_history.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The wireless devices of the default world that the tool can configure:
// by USB, one that only stands on the LAN (10006), one with a password
// (10002), a damaged parameter area (10004), a Hallgard Link3 by USB (10009)
// and, with --any-device, the prototype (10011).
const QStringList WirelessDevices = {QStringLiteral("10001"), QStringLiteral("10002"),
                                     QStringLiteral("10004"), QStringLiteral("10006"),
                                     QStringLiteral("10009"), QStringLiteral("10011")};

// Holds what one run of the tool left behind. Code stays -1 until Run stores the tool's exit code.
// Out and Err hold one entry for each call of the stream's callback, so a JSON answer can be a
// single entry with line ends inside it.
struct TRun {
    int Code = -1;
    QStringList Out;
    QStringList Err;
    // Joins without a line end after the last entry. A pattern that starts with "\n" therefore
    // cannot match the first line, and one that ends with "\n" cannot match the last.
    QString Text() const { return Out.join(QLatin1Char('\n')); }
    // Parses the text anew at each call. Text that is no JSON object gives an empty object, so a
    // lookup in it yields undefined values and the comparison in the test fails, with nothing to
    // crash on.
    QJsonObject Json() const { return QJsonDocument::fromJson(Text().toUtf8()).object(); }
    // The device's entry of a JSON answer.
    QJsonObject Device(int serial) const {
        // Takes the first entry with the number. An entry without a "serial" counts as 0, which no
        // test asks for.
        for (const auto& device : Json().value(QStringLiteral("devices")).toArray())
            if (device.toObject().value(QStringLiteral("serial")).toInt() == serial)
                return device.toObject();
        // An empty object means that the answer has no entry for the device. Tests use isEmpty()
        // on it to check that a device was or was not listed.
        return {};
    }
};

// The attributes of a document, element/attribute to value.
std::map<QString, QString> Attributes(const QByteArray& document) {
    // Flattens the document for comparing: <NETWORK ssid="Bench 12" channel="11"/> becomes
    // NETWORK/ssid = Bench 12 and NETWORK/channel = 11. Only the element's own name is in the key,
    // not its parents, so the WPA_WPA2 element inside NETWORK_SECURITY gives WPA_WPA2/passphrase.
    std::map<QString, QString> attributes;
    // Element names are upper case, and an end tag such as </NETWORK> does not match because "/"
    // cannot start a name. The attribute part ends at the first ">", so a ">" written plainly
    // inside a value would cut the element short.
    static const QRegularExpression element(QStringLiteral("<([A-Z_0-9]+)([^>]*)>"));
    // Values are taken as they are written between the quotes. Character references such as &#10;
    // are not decoded, so two documents compare equal only when they spell a value alike.
    static const QRegularExpression attribute(QStringLiteral("([a-z_0-9]+)=\"([^\"]*)\""));
    // Latin-1 turns each byte into one character. Text beyond ASCII comes out as several
    // characters, but in the same way for both documents of a comparison.
    for (const auto& e : element.globalMatch(QString::fromLatin1(document))) {
        // An element that occurs twice writes to the same keys, so the later one's value remains
        // in the map.
        for (const auto& a : attribute.globalMatch(e.captured(2)))
            attributes[e.captured(1) + QLatin1Char('/') + a.captured(1)] = a.captured(2);
    }
    return attributes;
}

// An attribute's value, "(absent)" when the document has none.
QString Value(const std::map<QString, QString>& attributes, const char* name) {
    // Keeps an attribute that is not there apart from one that is there and empty: ssid="" gives
    // an empty string, no ssid at all gives "(absent)".
    const auto found = attributes.find(QLatin1String(name));
    return found == attributes.end() ? QStringLiteral("(absent)") : found->second;
}

// Whether text output holds a control character. JSON is one text of many
// lines: its line ends are its own.
bool HasControlCharacters(const QStringList& lines, bool json = false) {
    // The category covers the C0 controls, DEL and the C1 range 0x80 to 0x9F, so the one-character
    // CSI 0x9B is found as well as ESC. Without json a line end counts too, as an entry of the
    // text output has to be a single line.
    for (const QString& line : lines)
        for (const QChar c : line)
            if (c.category() == QChar::Other_Control && !(json && c == QLatin1Char('\n')))
                return true;
    // Reached when no character matched, so an empty list gives false. Tests that want output to
    // have been written must check that separately.
    return false;
}

} // namespace

// Runs the tool's commands against a simulated world that init starts anew for each test and each
// data row. A function named like a test with _data added fills a table, and the test then runs
// once for each row and reads it with QFETCH. A test calls Run, then compares the exit code and
// the output with what the simulated device holds, which it reads past the tool through home.
// QVERIFY and QCOMPARE return from the test when they fail, so what must be undone afterwards
// belongs in cleanup or in a scope guard.
class TestNorvelctl : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    // Installed by address in init and taken out in cleanup, so it has to live as long as the test
    // object. The folder below it is also one for the whole object: a file made by an earlier test
    // is still there until a later call writes the same name.
    Platform::TThreadPauseClock clock;
    QTemporaryDir files;
    // Guards progress, counted and shownSoFar. With several jobs the progress callback can run on
    // other threads than the test's own, and onProgress may read these lists while the command is
    // still running.
    QMutex progressMutex;
    // The progress lines without their count ("[2/6] "), and as shown.
    QStringList progress;
    // Keeps the prefix that progress drops, for the test that checks how many devices were
    // finished when a line was shown.
    QStringList counted;
    // Standard output's lines as they are shown.
    QStringList shownSoFar;
    // Runs on the thread that shows a progress line, given it without its
    // count.
    std::function<void(const QString&)> onProgress;
    // Lines that the message boxes installed in init hand over outside a run's own streams. The
    // check that a secret shows nowhere searches them together with standard error.
    QStringList unowned;
    // The data folder the kept versions go to: the test's own.
    std::unique_ptr<QTemporaryDir> data;

    // Runs one command to its end and gathers what it wrote. The streams are built anew for each
    // call, while progress, counted and shownSoFar go on growing over the calls of one test, so a
    // test that looks at a single run's progress clears the list first. OutBytes is not set here;
    // the export to standard output builds its own streams for that.
    TRun Run(const QStringList& arguments) {
        TRun run;
        TCommandStreams streams;
        // The line goes to two places. run.Out is read after the command has returned, but
        // shownSoFar can be read by onProgress during the run, so that one is written under the
        // lock.
        streams.Out = [this, &run](const QString& line) {
            run.Out << line;
            const QMutexLocker lock(&progressMutex);
            shownSoFar << line;
        };
        // Kept apart from Out because the tests check which of the two a message went to, for
        // example that a usage error leaves standard output empty.
        streams.Err = [&run](const QString& line) {
            run.Err << line;
        };
        // Takes the count off so that a test can compare whole lines without knowing how many
        // devices were finished: "[2/6] 10009: Writing parameters..." becomes "10009: Writing
        // parameters...".
        streams.Progress = [this](const QString& shown) {
            static const QRegularExpression count(QStringLiteral("^\\[\\d+/\\d+\\] "));
            // remove() changes the string it is called on, so it works on a copy; the line as
            // shown is still needed for counted.
            const QString line = QString(shown).remove(count);
            {
                // The braces end the lock before onProgress is called. A callback may take the
                // same mutex, as the one in eachDeviceIsShownAsItFinishes does, and QMutex is not
                // recursive: holding it here would make that callback wait for itself.
                const QMutexLocker lock(&progressMutex);
                progress << line;
                counted << shown;
            }
            // Called in the middle of the command, on the thread that does the work. That lets a
            // test change the world at an exact step, such as unplugging a device just as its
            // write begins. An empty std::function would throw when called, hence the check.
            if (onProgress)
                onProgress(line);
        };
        // Returns when the command has ended, so the references to run held by the callbacks are
        // valid for as long as they are used.
        run.Code = RunNorvelctl(arguments, streams);
        return run;
    }

    // Gives a path in the test's folder and, when content is passed, writes the file. The default
    // argument is a null array, which means the path alone; an array that is empty but not null
    // still creates an empty file. An existing file of that name is cut to nothing first, so the
    // same name can be used again for changed content.
    QString File(const QString& name, const QByteArray& content = {}) {
        QString path = files.filePath(name);
        if (!content.isNull()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(content);
        }
        return path;
    }

    // A password file as a careful user makes it: readable by the user alone.
    QString PasswordFile(const QByteArray& content) {
        // One file name serves all password files, so a later call replaces the earlier content.
        // The mode is set at each call because writing to an existing file keeps its old mode, and
        // the tool refuses a password file that others may read.
        QString path = File(QStringLiteral("pw"), content);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return path;
    }

    // A file that cannot be opened gives an empty array. A comparison with expected content then
    // fails, so callers need no check of their own.
    QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Reads the document straight from the simulated device, not through the tool. That makes it
    // an independent witness of whether a command wrote anything.
    QByteArray Stored(std::uint32_t serial) {
        return QByteArray::fromStdString(home->Device(serial).Document);
    }

    // The versions that "history SERIAL --json" lists, newest first.
    QJsonArray Versions(std::uint32_t serial) {
        // Goes through the tool's own history command, so it also tests that path. A run that
        // fails gives an empty array, the same as a device without versions; where that difference
        // matters, a test reads TDeviceHistory itself.
        const TRun run =
            Run({QStringLiteral("history"), QString::number(serial), QStringLiteral("--json")});
        if (run.Code != ExitDone)
            return {};
        return run.Device(int(serial)).value(QStringLiteral("versions")).toArray();
    }

    // The progress lines of one device.
    QStringList ProgressOf(std::uint32_t serial) {
        // The colon and the blank after the number keep 10001 from matching a longer serial number
        // that begins with the same digits.
        const QMutexLocker lock(&progressMutex);
        return progress.filter(QRegularExpression(QStringLiteral("^%1: ").arg(serial)));
    }

    // A configuration for the fleet: 10001's document, exported without
    // secrets, on another network.
    QString FleetFile() {
        // This is a run of the tool as well: its progress lines are added to the lists, and a
        // callback set before it would be called. A test that looks at progress after it has to
        // allow for that.
        const TRun exported = Run(
            {QStringLiteral("export"), QStringLiteral("10001"), File(QStringLiteral("fleet.xml"))});
        // The empty name tells the caller that the export failed. QVERIFY cannot stop the test
        // from here, as it only returns from the function it stands in, so most tests check the
        // result themselves.
        if (exported.Code != ExitDone)
            return {};
        // Exactly two fields are made to differ from what 10001 holds, the SSID and the channel.
        // Other tests count on that number, such as the one that expects "2 fields would change".
        // The edited text replaces the exported file under the same name.
        QByteArray text = Read(File(QStringLiteral("fleet.xml")));
        text.replace("ssid=\"NorvelLab\"", "ssid=\"Bench 12\"");
        text.replace("channel=\"6\"", "channel=\"11\"");
        return File(QStringLiteral("fleet.xml"), text);
    }

private slots:
    // Builds a fresh world before each test and each data row. A test can therefore unplug, erase
    // or rewrite devices without putting them back.
    void init() {
        home = StartDevsimCase();
        QVERIFY(home);
        QVERIFY(files.isValid());
        // Replaces the program's clock so that waits between steps take no real time. The clock is
        // lent by address and cleanup takes it out again.
        Platform::SetClock(&clock);
        InstallCommandLineBoxes([this](const QString& line) { unowned << line; });
        // The interrupt tests raise signals inside this same process. Without the reset a later
        // run could still see the interruption and skip its devices.
        ResetInterruptForTesting();
        // The environment belongs to the whole process. A password set by an earlier test, or by
        // the shell that started the tests, would open 10002 in tests that expect it to be
        // refused.
        qunsetenv("NORVEL_PASSWORD");
        // A new folder for each test, which deletes the one before. The history starts empty, so
        // tests can expect exact numbers of kept versions.
        data = std::make_unique<QTemporaryDir>();
        QVERIFY(data->isValid());
        // Set anew each time because one test points it at another path and leaves it so.
        qputenv("XDG_DATA_HOME", QFile::encodeName(data->path()));
        // The lists and the callback are members and outlive a test. A callback left over from the
        // test before would change this test's world.
        progress.clear();
        counted.clear();
        shownSoFar.clear();
        onProgress = nullptr;
        unowned.clear();
    }
    // Takes back what init installed for the process: the box presenter and the clock both refer
    // to this object. The simulated world is ended last.
    void cleanup() {
        MessageBox::SetPresenter({});
        Platform::SetClock(nullptr);
        FinishDevsimCase(home);
    }

    // Each row is a command line that must be refused from its arguments alone, with a part of the
    // message it has to give. The text is only searched for, so a row may name just the beginning
    // of a message.
    void usageErrorsTouchNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        // No test creates a file of this name. The rows that use it expect the complaint about the
        // arguments, which has to come without the file being read.
        const QString file = QStringLiteral("x.xml");
        QTest::newRow("no command") << QStringList{} << "no command given";
        QTest::newRow("unknown command")
            << QStringList{QStringLiteral("erase")} << "unknown command \"erase\"";
        // The option is refused by its name, so the value after the equals sign does not matter.
        // Passwords come from NORVEL_PASSWORD or a password file in these tests.
        QTest::newRow("password on the command line")
            << QStringList{QStringLiteral("show"), QStringLiteral("10001"),
                           QStringLiteral("--password=norvel")}
            << "passwords are not taken on the command line";
        QTest::newRow("option of another command")
            << QStringList{QStringLiteral("list"), QStringLiteral("--yes")}
            << "list does not take --yes";
        QTest::newRow("reset unconfirmed")
            << QStringList{QStringLiteral("reset"), QStringLiteral("10001")}
            << "confirm with --yes";
        // A name or a host name written to two devices would give both the same identity, so the
        // option is refused as soon as two serial numbers are named.
        QTest::newRow("identity for several devices")
            << QStringList{QStringLiteral("apply"), file, QStringLiteral("10001"),
                           QStringLiteral("10002"), QStringLiteral("--with-identity")}
            << "--with-identity is for a single device";
        QTest::newRow("serials and --all")
            << QStringList{QStringLiteral("apply"), file, QStringLiteral("10001"),
                           QStringLiteral("--all")}
            << "not both";
        // 0 and, in a later row, 65 are the values just outside the range 1 to 64.
        QTest::newRow("no jobs") << QStringList{QStringLiteral("apply"), file,
                                                QStringLiteral("10001"), QStringLiteral("--jobs"),
                                                QStringLiteral("0")}
                                 << "--jobs takes a number from 1 to 64";
        QTest::newRow("not a serial")
            << QStringList{QStringLiteral("show"), QStringLiteral("corvane")}
            << "\"corvane\" is not a serial number";
        // The digits at the start are not enough: the whole argument has to be a number, or a
        // typing error would silently address 10001.
        QTest::newRow("history of no serial")
            << QStringList{QStringLiteral("history"), QStringLiteral("10001x")}
            << "\"10001x\" is not a serial number";
        // Made of digits only and still refused, so 0 cannot be used as a serial number.
        QTest::newRow("restore of no serial")
            << QStringList{QStringLiteral("restore"), QStringLiteral("0"), QStringLiteral("v")}
            << "\"0\" is not a serial number";
        QTest::newRow("restore without a version")
            << QStringList{QStringLiteral("restore"), QStringLiteral("10001")}
            << "restore takes a serial number and a version";
        // Ranges and lists of serial numbers.
        const auto show = [](const QString& serials) {
            // Spares the rows below from repeating the command; show takes its selection as plain
            // arguments, so each row differs only in that text.
            return QStringList{QStringLiteral("show"), serials};
        };
        // The range is not turned round by the tool. The message offers the corrected form, with
        // the same two numbers in rising order.
        QTest::newRow("reversed range")
            << show(QStringLiteral("10040-10001"))
            << "\"10040-10001\" is a reversed range; give the lower serial number first "
               "(10001-10040)";
        // Both ends count: 200000 - 10001 + 1 = 190000 numbers, above the limit of 100000. The
        // limit catches a digit too many before a search for that many devices begins.
        QTest::newRow("range of a digit too many")
            << show(QStringLiteral("10001-200000"))
            << "\"10001-200000\" names 190000 serial numbers; a range takes at most 100000";
        QTest::newRow("range without an end")
            << show(QStringLiteral("10001-"))
            << "\"10001-\" is neither a serial number nor a range such as 10001-10040";
        // Only the start of the message is given here; the row before checks the same message to
        // its end.
        QTest::newRow("range of words") << show(QStringLiteral("a-b")) << "\"a-b\" is neither";
        // Two commas in a row leave an item with no text. It is refused instead of passed over, as
        // a number may have been lost there.
        QTest::newRow("empty item of a list")
            << show(QStringLiteral("10001,,10003")) << "\"10001,,10003\" has an empty item";
        // A conversion such as QString::toInt would accept the plus sign, so this row shows that
        // the argument is checked by its characters.
        QTest::newRow("signed serial")
            << show(QStringLiteral("+10001")) << "\"+10001\" is not a serial number";
        QTest::newRow("exclusion that is no serial")
            << QStringList{QStringLiteral("show"), QStringLiteral("--all"),
                           QStringLiteral("--exclude"), QStringLiteral("10001;10002")}
            << "\"10001;10002\" is not a serial number";
        // --lan widens what --all finds. With serial numbers given there is nothing to widen, so
        // the combination is refused and not ignored.
        QTest::newRow("--lan without --all")
            << QStringList{QStringLiteral("show"), QStringLiteral("10006"), QStringLiteral("--lan")}
            << "--lan goes with --all";
        QTest::newRow("show of nothing")
            << QStringList{QStringLiteral("show")} << "show takes serial numbers or --all.";
        QTest::newRow("diff of serials and --all")
            << QStringList{QStringLiteral("diff"), file, QStringLiteral("10001"),
                           QStringLiteral("--all")}
            << "diff takes serial numbers or --all, not both.";
        // Standard output can hold one document. With two serial numbers the last argument must be
        // a folder, and "-" is none.
        QTest::newRow("several documents to standard output")
            << QStringList{QStringLiteral("export"), QStringLiteral("10001,10004"),
                           QStringLiteral("-")}
            << "- is not a folder; the documents of several devices go to SERIAL.xml in a folder";
        QTest::newRow("export without a file")
            << QStringList{QStringLiteral("export"), QStringLiteral("10001")}
            << "export takes serial numbers (or --all) and a file";
        QTest::newRow("list of too many jobs")
            << QStringList{QStringLiteral("list"), QStringLiteral("--jobs"), QStringLiteral("65")}
            << "--jobs takes a number from 1 to 64";
        QTest::newRow("force of another command")
            << QStringList{QStringLiteral("diff"), file, QStringLiteral("10001"),
                           QStringLiteral("--force")}
            << "diff does not take --force";
    }
    void usageErrorsTouchNothing() {
        // The data row supplies the command line and the text to look for; the steps below are the
        // same for all rows.
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // 10001 is the device that most rows name. Its document is compared after the run to show
        // that the refused command did not reach it.
        const QByteArray before = Stored(10001);
        const TRun run = Run(arguments);
        // The exit codes are enumerators. The cast gives QCOMPARE two values of the same type,
        // which it requires.
        QCOMPARE(run.Code, int(ExitUsage));
        QVERIFY2(run.Err.join(QLatin1Char('\n')).contains(message), qPrintable(run.Err.join('\n')));
        // Without --json a usage error goes to standard error alone, so a script that reads
        // standard output gets nothing it could take for an answer.
        QVERIFY(run.Out.isEmpty());
        QCOMPARE(Stored(10001), before);
    }

    // With --json every run writes one object, a run that ends before any
    // device too.
    void jsonOnEveryExit_data() {
        // FLEET and BAD stand for paths that do not exist yet when this table is filled; the test
        // makes the files and puts their names in.
        QTest::addColumn<QStringList>("arguments"); // FLEET: a good file, BAD: a refused one
        QTest::addColumn<int>("code");
        // A JSON value and not a string, because the command can be null. That is expected where
        // the arguments could not be read far enough: with no command, or with an option the tool
        // does not know at all.
        QTest::addColumn<QJsonValue>("command");
        QTest::addColumn<QString>("error");
        const QString json = QStringLiteral("--json");
        const QJsonValue none(QJsonValue::Null);
        QTest::newRow("no command")
            << QStringList{json} << int(ExitUsage) << none << "no command given";
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("list"), QStringLiteral("--frob"), json} << int(ExitUsage)
            << none << "frob";
        // Unlike the row above, the option exists but belongs to other commands. The arguments
        // were understood, so the answer names "list".
        QTest::newRow("option of another command")
            << QStringList{QStringLiteral("list"), QStringLiteral("--yes"), json} << int(ExitUsage)
            << QJsonValue(QStringLiteral("list")) << "list does not take --yes";
        QTest::newRow("malformed product")
            << QStringList{QStringLiteral("apply"),    QStringLiteral("FLEET"),
                           QStringLiteral("--all"),    QStringLiteral("--product"),
                           QStringLiteral("20-55510"), json}
            << int(ExitUsage) << QJsonValue(QStringLiteral("apply"))
            << "--product takes a product number";
        // The message ends with the promise that nothing was written. The row after it expects the
        // same of diff, which does not write in any case.
        QTest::newRow("refused file") << QStringList{QStringLiteral("apply"), QStringLiteral("BAD"),
                                                     QStringLiteral("10001"), json}
                                      << int(ExitUsage) << QJsonValue(QStringLiteral("apply"))
                                      << "cannot be applied; nothing was written.";
        QTest::newRow("refused file to compare")
            << QStringList{QStringLiteral("diff"), QStringLiteral("BAD"), QStringLiteral("10001"),
                           json}
            << int(ExitUsage) << QJsonValue(QStringLiteral("diff"))
            << "cannot be applied; nothing was written.";
        // The product number is well formed here, in contrast to the malformed one above, so it
        // passes as an argument and the run ends with ExitNoDevice instead of ExitUsage.
        QTest::newRow("no device of the product")
            << QStringList{QStringLiteral("apply"),
                           QStringLiteral("FLEET"),
                           QStringLiteral("--all"),
                           QStringLiteral("--product"),
                           QStringLiteral("20-55510-00107-6"),
                           json}
            << int(ExitNoDevice) << QJsonValue(QStringLiteral("apply")) << "no device matched.";
    }
    void jsonOnEveryExit() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QJsonValue, command);
        QFETCH(QString, error);
        // Has to come before the run under test, because it runs the tool itself.
        const QString fleet = FleetFile();
        QVERIFY(!fleet.isEmpty());
        // One misspelt word, WAP2 for WPA2, makes the good file a refused one. The rest is left
        // alone so that exactly one finding is expected further down.
        QByteArray bad = Read(fleet);
        bad.replace("encryption_mode=\"WPA2\"", "encryption_mode=\"WAP2\"");
        // The anchors make the pattern match an argument that is the placeholder and nothing more,
        // so an argument that merely contains the word stays as it is.
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^FLEET$")), fleet);
        arguments.replaceInStrings(QRegularExpression(QStringLiteral("^BAD$")),
                                   File(QStringLiteral("bad.xml"), bad));
        const TRun run = Run(arguments);
        QCOMPARE(run.Code, code);
        // Parsed here with the error at hand, as TRun::Json would turn broken output into an empty
        // object and hide what went wrong.
        QJsonParseError parsed{};
        const QJsonDocument document = QJsonDocument::fromJson(run.Text().toUtf8(), &parsed);
        QVERIFY2(parsed.error == QJsonParseError::NoError && document.isObject(),
                 qPrintable(run.Text()));
        const QJsonObject object = document.object();
        // The default -1 tells an absent exit_code from a real 0.
        QCOMPARE(object.value(QStringLiteral("exit_code")).toInt(-1), code);
        QCOMPARE(object.value(QStringLiteral("command")), command);
        // The list must be there and empty. A script can then go through it without first asking
        // whether the run got as far as the devices.
        QCOMPARE(object.value(QStringLiteral("devices")), QJsonValue(QJsonArray()));
        // The error is searched for and not compared whole, as the message may name the file,
        // whose path differs from run to run.
        QVERIFY2(object.value(QStringLiteral("error")).toString().contains(error),
                 qPrintable(run.Text()));
        // The file's findings, one each.
        if (arguments.contains(File(QStringLiteral("bad.xml"))))
            QCOMPARE(object.value(QStringLiteral("problems")).toArray(),
                     QJsonArray{QStringLiteral("NETWORK_SECURITY encryption_mode \"WAP2\" is not "
                                               "one of OPEN, WEP64, WEP128, WPA, WPA2.")});
        // The people reading standard error are told as well.
        QVERIFY(!run.Err.isEmpty());
    }

    void listShowsTheReachableDevices() {
        TRun run = Run({QStringLiteral("list"), QStringLiteral("--json")});
        QCOMPARE(run.Code, int(ExitDone));
        // Collected in the order of the answer, so the comparison below checks the order too and
        // not only which devices are listed.
        QList<int> serials;
        for (const auto& device : run.Json().value(QStringLiteral("devices")).toArray())
            serials << device.toObject().value(QStringLiteral("serial")).toInt();
        // Every device of the maker on a channel, the refused ones (10008,
        // 10010, 10011) too; no LAN-only device.
        QCOMPARE(serials,
                 (QList<int>{10001, 10002, 10003, 10004, 10008, 10009, 10011, 10005, 10010}));
        const QJsonObject corvane = run.Device(10001);
        QCOMPARE(corvane.value(QStringLiteral("product")).toString(),
                 QStringLiteral("Norvel Corvane Plus"));
        QCOMPARE(corvane.value(QStringLiteral("firmware")).toString(), QStringLiteral("3.4.210"));
        // Each device has a list of the ways it is reached. For this run without --lan the first
        // way of 10001 is its USB port.
        QCOMPARE(corvane.value(QStringLiteral("reached"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("usb_port")),
                 1);
        QCOMPARE(corvane.value(QStringLiteral("link")).toObject().value(QStringLiteral("state")),
                 QStringLiteral("Connected"));
        // No password is set in this test, so 10002 cannot be opened. The command still succeeds
        // and gives the reason in the device's entry.
        QVERIFY(run.Device(10002)
                    .value(QStringLiteral("not_opened"))
                    .toString()
                    .contains(QStringLiteral("password")));
        // This device was reached and then turned down by a rule; it stays in the list with the
        // rule as its reason.
        QVERIFY(run.Device(10010)
                    .value(QStringLiteral("not_opened"))
                    .toString()
                    .contains(QStringLiteral("not allowed to set parameters remotely")));

        // Widens the search twice: --lan asks the network as well, and --any-device lifts the rule
        // against unknown products.
        run = Run({QStringLiteral("list"), QStringLiteral("--lan"), QStringLiteral("--any-device"),
                   QStringLiteral("--json")});
        QCOMPARE(run.Code, int(ExitDone));
        QVERIFY(!run.Device(10011).isEmpty());
        QCOMPARE(run.Device(10006).value(QStringLiteral("usage")).toString(),
                 QStringLiteral("Free"));
        QCOMPARE(run.Device(10007).value(QStringLiteral("usage")).toString(),
                 QStringLiteral("In Use"));
        QVERIFY(run.Device(10013).isEmpty()); // private: never found
        // A device on USB and on the LAN is one device reached two ways.
        QCOMPARE(run.Device(10001).value(QStringLiteral("reached")).toArray().size(), 2);
        // Each device has its link, or why it was not opened: one that is
        // only on the LAN too.
        for (const auto& value : run.Json().value(QStringLiteral("devices")).toArray()) {
            // The comparison with != on two Booleans means that exactly one of the two fields is
            // present. An entry with both, or with neither, fails.
            const QJsonObject device = value.toObject();
            QVERIFY2(device.contains(QStringLiteral("link")) !=
                         device.contains(QStringLiteral("not_opened")),
                     qPrintable(QString::number(device.value(QStringLiteral("serial")).toInt())));
        }
        QVERIFY(run.Device(10006)
                    .value(QStringLiteral("not_opened"))
                    .toString()
                    .contains(QStringLiteral("only on the LAN")));

        // The text form puts one device on a row. The pattern allows any number of blanks between
        // the columns, so a change in their width does not break it.
        run = Run({QStringLiteral("list")});
        QVERIFY(run.Text().contains(QRegularExpression(
            QStringLiteral("10001 +Norvel Corvane Plus +3\\.4\\.210 +USB port 1 .*Connected"))));

        // Unplugs the devices that the first list showed, except 10005 and 10010. Those two go
        // when the network entries are removed in the next step.
        for (std::uint32_t serial : {10001u, 10002u, 10003u, 10004u, 10008u, 10009u, 10011u})
            home->ChangeDevice(serial, [](Devsim::TDevice& device) { device.Plugged = false; });
        // Without its network entry a device can be found neither through a network channel nor on
        // the LAN, so the world is empty for the tool now.
        home->Change([](Devsim::TWorld& world) {
            for (Devsim::TDevice& device : world.Devices)
                device.Network.reset();
        });
        run = Run({QStringLiteral("list")});
        // A list with nothing in it has an exit code of its own, so a script can tell it from a
        // list that shows devices.
        QCOMPARE(run.Code, int(ExitNoDevice));
    }

    // A device that a rule refuses is attached all the same: list shows it,
    // unopened, with the reason.
    void listNamesWhyADeviceIsRefused_data() {
        // An empty reason means that the device is expected to be opened. An empty firmware list
        // leaves the simulated device as the default world has it.
        QTest::addColumn<int>("serial");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QList<int>>("firmware"); // major, minor, build; empty: the device's own
        QTest::addColumn<QString>("reason");      // empty: opened for its link
        // This row and the next stand on both sides of the limit: build 765 is refused and build
        // 766 of the same version 1.8 is accepted.
        QTest::newRow("hardware type 48, firmware too old")
            << 10008 << QStringList{} << QList<int>{} << "firmware 1.8.765 is too old";
        QTest::newRow("hardware type 48, firmware new enough")
            << 10008 << QStringList{} << QList<int>{1, 8, 766} << "";
        // The message names the option that lifts the refusal; the next row uses that option and
        // expects the device to be opened.
        QTest::newRow("unknown product")
            << 10011 << QStringList{} << QList<int>{}
            << "its product number 20-55510-00109-0 is not one this program knows; --any-device "
               "takes it";
        QTest::newRow("unknown product with --any-device")
            << 10011 << QStringList{QStringLiteral("--any-device")} << QList<int>{} << "";
        QTest::newRow("Hallgard Link3 over the network")
            << 10010 << QStringList{} << QList<int>{}
            << "Hallgard Link3 is not allowed to set parameters remotely";
    }
    void listNamesWhyADeviceIsRefused() {
        QFETCH(int, serial);
        QFETCH(QStringList, options);
        QFETCH(QList<int>, firmware);
        QFETCH(QString, reason);
        // Only the row with three numbers changes the device, so the list is indexed only when it
        // has them.
        if (!firmware.isEmpty())
            home->ChangeDevice(std::uint32_t(serial), [&firmware](Devsim::TDevice& device) {
                device.Firmware = {firmware[0], firmware[1], firmware[2]};
            });

        TRun run = Run(QStringList{QStringLiteral("list")} + options);
        QCOMPARE(run.Code, int(ExitDone));
        // The serial number opens the row and a blank follows it, so text that mentions the number
        // elsewhere is not counted.
        const QStringList rows =
            run.Out.filter(QRegularExpression(QStringLiteral("^%1 ").arg(serial)));
        // A refused device must not be listed twice, once as attached and once as refused. The
        // index 0 below also relies on this check.
        QCOMPARE(rows.size(), 1);
        // Two wordings exist for a device that was not opened, one for a refusal by a rule and one
        // for a failure. Neither may show when the device was opened.
        if (reason.isEmpty())
            QVERIFY2(!rows[0].contains(QStringLiteral("(refused")) &&
                         !rows[0].contains(QStringLiteral("(not opened")),
                     qPrintable(rows[0]));
        else
            QVERIFY2(rows[0].endsWith(QStringLiteral("  (refused: %1)").arg(reason)),
                     qPrintable(rows[0]));

        run = Run(QStringList{QStringLiteral("list"), QStringLiteral("--json")} + options);
        QCOMPARE(run.Code, int(ExitDone));
        const QJsonObject device = run.Device(serial);
        QVERIFY(!device.isEmpty());
        // The firmware is known without opening the device for its settings, so it is shown for a
        // refused device as well.
        QVERIFY(!device.value(QStringLiteral("firmware")).toString().isEmpty());
        if (reason.isEmpty()) {
            QVERIFY(device.contains(QStringLiteral("link")));
            QVERIFY(!device.contains(QStringLiteral("refused")));
        } else {
            // A refused device has no link state. It carries the reason in not_opened and the flag
            // refused beside it, so a script need not read the text to know that a rule turned the
            // device down.
            QVERIFY(!device.contains(QStringLiteral("link")));
            QCOMPARE(device.value(QStringLiteral("not_opened")).toString(), reason);
            QCOMPARE(device.value(QStringLiteral("refused")), QJsonValue(true));
        }
    }

    // A command that names a refused device by its serial number fails with
    // the reason, as a device that cannot be opened does, and leaves it
    // alone.
    void refusedDeviceNamesTheReason_data() {
        QTest::addColumn<int>("serial");
        // SERIAL: the device, FLEET: a good file, VERSION: a kept version, OUT: a file
        QTest::addColumn<QStringList>("arguments");
        // Lets one row give a LAN device a product number the tool does not know, which the
        // default world has only on 10011.
        QTest::addColumn<bool>("prototype"); // the device is given 10011's unknown product first
        QTest::addColumn<QString>("message");
        const QString serial = QStringLiteral("SERIAL");
        const QString fleet = QStringLiteral("FLEET");
        // The form in which the working commands report a device on standard output: serial
        // number, outcome, reason.
        const QString tooOld =
            QStringLiteral("10008: failed: refused: firmware 1.8.765 is too old");
        // Begins after the serial number, so that the rows for 10011 and for 10006 can put their
        // own number in front.
        const QString unknown = QStringLiteral(
            ": refused: its product number 20-55510-00109-0 is not one this program knows; "
            "--any-device takes it");
        // show reports a failed device on standard error, with the program's name before the
        // serial number, while the other commands put the device's line on standard output.
        QTest::newRow("show") << 10008 << QStringList{QStringLiteral("show"), serial} << false
                              << "norvelctl: 10008: refused: firmware 1.8.765 is too old";
        QTest::newRow("show --json")
            << 10008 << QStringList{QStringLiteral("show"), serial, QStringLiteral("--json")}
            << false << "\"summary\": \"refused: firmware 1.8.765 is too old\"";
        QTest::newRow("export") << 10008
                                << QStringList{QStringLiteral("export"), serial,
                                               QStringLiteral("OUT")}
                                << false << tooOld;
        QTest::newRow("diff") << 10008 << QStringList{QStringLiteral("diff"), fleet, serial}
                              << false << tooOld;
        QTest::newRow("apply") << 10008 << QStringList{QStringLiteral("apply"), fleet, serial}
                               << false << tooOld;
        // The device is selected by its product number and not by its serial number. It still
        // fails with the reason instead of dropping out of the selection.
        QTest::newRow("apply to its product")
            << 10008
            << QStringList{QStringLiteral("apply"), fleet, QStringLiteral("--all"),
                           QStringLiteral("--product"), QStringLiteral("20-55510-00103-8")}
            << false << tooOld;
        QTest::newRow("reset") << 10008
                               << QStringList{QStringLiteral("reset"), serial,
                                              QStringLiteral("--yes")}
                               << false << tooOld;
        QTest::newRow("restore") << 10008
                                 << QStringList{QStringLiteral("restore"), serial,
                                                QStringLiteral("VERSION")}
                                 << false << tooOld;
        QTest::newRow("unknown product") << 10011 << QStringList{QStringLiteral("show"), serial}
                                         << false << "norvelctl: 10011" + unknown;
        // 10006 is reached over the network only, so the product rule has to apply on that path as
        // well as on a channel.
        QTest::newRow("unknown product only on the LAN")
            << 10006 << QStringList{QStringLiteral("show"), serial} << true
            << "norvelctl: 10006" + unknown;
    }
    void refusedDeviceNamesTheReason() {
        QFETCH(int, serial);
        QFETCH(QStringList, arguments);
        QFETCH(bool, prototype);
        QFETCH(QString, message);
        // The product number is copied out of 10011 first and then captured by value, so changing
        // the one device does not depend on the other.
        if (prototype) {
            const Devsim::TProductNumber unknown = home->Device(10011).Product;
            home->ChangeDevice(std::uint32_t(serial),
                               [unknown](Devsim::TDevice& device) { device.Product = unknown; });
        }
        const QString fleet = FleetFile();
        QVERIFY(!fleet.isEmpty());
        QString version;
        // Puts one version into the history without the tool, as the restore row needs an id to
        // name. It is saved for all rows, which is why exactly one version is expected at the end.
        QVERIFY(TDeviceHistory().Save(std::uint32_t(serial), Stored(std::uint32_t(serial)),
                                      THistoryAction::Write, &version, nullptr));
        // Only the path is made here. The file itself must not exist, as its absence after the run
        // shows that the refused export created nothing.
        const QString out = File(QStringLiteral("out.xml"));
        // Replaces whole arguments only. A value is inserted where an argument equals the
        // placeholder, so a row can use any of the four or none.
        for (const auto& [placeholder, value] :
             {std::pair{QStringLiteral("SERIAL"), QString::number(serial)},
              std::pair{QStringLiteral("FLEET"), fleet},
              std::pair{QStringLiteral("VERSION"), version}, std::pair{QStringLiteral("OUT"), out}})
            arguments.replaceInStrings(
                QRegularExpression(QLatin1Char('^') + placeholder + QLatin1Char('$')), value);
        // Taken after the product number was changed, so the comparison covers only what the
        // command itself does.
        const QByteArray before = Stored(std::uint32_t(serial));

        const TRun run = Run(arguments);
        QCOMPARE(run.Code, int(ExitFailed));
        // Rows differ in where the message appears, so both streams are searched together.
        const QString all = run.Text() + QLatin1Char('\n') + run.Err.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(message), qPrintable(all));
        // The device is there. Reporting it as not found would send the user to look for a cable
        // instead of at the rule.
        QVERIFY2(!all.contains(QStringLiteral("no device with this serial number")),
                 qPrintable(all));
        QCOMPARE(Stored(std::uint32_t(serial)), before);
        QCOMPARE(Versions(std::uint32_t(serial)).size(), 1); // the one kept above alone
        QVERIFY(!QFileInfo::exists(out));
    }

    // A device that cannot be worked with is told once: show's line names
    // the reason, and what the device operations said only beyond it.
    void showOfADeviceInUseSaysSoOnce_data() {
        QTest::addColumn<int>("serial");
        QTest::addColumn<bool>("locked"); // its lock held, as by the window
        QTest::addColumn<QString>("message");
        QTest::newRow("open in another program")
            << 10001 << true
            << "The device with S/N 10001 is in use by another program of yours. Close it there "
               "first.";
        QTest::newRow("in use on the LAN")
            << 10007 << false << "it is on the network but not free (In Use)";
    }
    void showOfADeviceInUseSaysSoOnce() {
        QFETCH(int, serial);
        QFETCH(bool, locked);
        QFETCH(QString, message);
        // Optional so that the lock is taken only in the row that asks for it. It is released at
        // the end of the function, which keeps it held during the whole run.
        std::optional<Platform::TDeviceLock> window;
        if (locked) {
            // Built in place in the optional; the lock is held by the object from here on.
            window.emplace(std::uint32_t(serial));
            QVERIFY(window->Acquired());
        }
        const TRun run = Run({QStringLiteral("show"), QString::number(serial)});
        QCOMPARE(run.Code, int(ExitFailed));
        QVERIFY(run.Out.isEmpty());
        const QString all = run.Err.join(QLatin1Char('\n'));
        // Counted and not just searched for: the same reason may come from the device operations
        // as well as from show, and only one of them may reach the user.
        QVERIFY2(all.count(message) == 1, qPrintable(all));
        // The reason stands on the first line, after the program's name and the serial number. For
        // 10007 this gives "norvelctl: 10007: it is on the network but not free (In Use)".
        QCOMPARE(run.Err.first(), QStringLiteral("norvelctl: %1: %2").arg(serial).arg(message));
    }

    void showMasksTheSecrets() {
        // A file with a serial number on its line gives the password to that device alone. The
        // QFile object only carries the path here.
        QFile passwords(PasswordFile("10002 norvel\n"));
        TRun run = Run({QStringLiteral("show"), QStringLiteral("10002"), QStringLiteral("--json"),
                        QStringLiteral("--password-file"), passwords.fileName()});
        QCOMPARE(run.Code, int(ExitDone));
        const QJsonObject shown = run.Device(10002);
        const QJsonObject settings = shown.value(QStringLiteral("settings")).toObject();
        QCOMPARE(settings.value(QStringLiteral("ssid")).toString(), QStringLiteral("Warehouse"));
        QCOMPARE(settings.value(QStringLiteral("encryption_mode")).toString(),
                 QStringLiteral("WEP128"));
        // The mask has a fixed length: eight stars stand for the six letters of "norvel", so the
        // output does not give away how long the password is.
        QCOMPARE(settings.value(QStringLiteral("device_password")).toString(),
                 QStringLiteral("********"));
        QCOMPARE(settings.value(QStringLiteral("wireless_keys")).toString(),
                 QStringLiteral("********"));
        QCOMPARE(shown.value(QStringLiteral("addresses")).toObject().value(QStringLiteral("mac")),
                 QStringLiteral("00:0C:6E:10:00:02"));
        QVERIFY(shown.value(QStringLiteral("link")).toObject().contains(QStringLiteral("state")));
        // Neither the password nor the passphrase ("forklift") shows anywhere.
        for (const QString& text : {run.Text(), run.Err.join(' ')}) {
            // Searched with a closing quote, because the bare word also occurs in the program's
            // own name, norvelctl. The passphrase has no such double and is searched for as it is.
            QVERIFY(!text.contains(QStringLiteral("norvel\""))); // the password as a value
            QVERIFY(!text.contains(QStringLiteral("forklift")));
        }

        // The text form is checked on a device without a password, so no password file is needed
        // here.
        run = Run({QStringLiteral("show"), QStringLiteral("10001")});
        QCOMPARE(run.Code, int(ExitDone));
        QVERIFY(run.Text().contains(QRegularExpression(QStringLiteral("ssid: +NorvelLab"))));
        QVERIFY(run.Text().contains(QRegularExpression(QStringLiteral("link: +Connected"))));
    }

    // A blank or damaged area holds no settings: show says so instead of
    // listing the editor's defaults as the device's.
    void showOfADeviceWithoutConfiguration_data() {
        QTest::addColumn<QString>("serial");
        // The two ways in which a device can have no settings: an area that was never written or
        // was erased, and one whose content is not valid. Both must read the same to the user.
        QTest::newRow("blank area") << QStringLiteral("10003");
        QTest::newRow("damaged area") << QStringLiteral("10004");
    }
    void showOfADeviceWithoutConfiguration() {
        QFETCH(QString, serial);
        TRun run = Run({QStringLiteral("show"), serial});
        QCOMPARE(run.Code, int(ExitDone));
        // The line ends on both sides require a whole line of its own that is neither the first
        // nor the last of the reading.
        QVERIFY2(run.Text().contains(QRegularExpression(
                     QStringLiteral("\nsettings: +none: the device holds no valid configuration "
                                    "\\(its parameter area is blank or damaged\\)\n"))),
                 qPrintable(run.Text()));
        // With the multiline option ^ matches at the start of any line. Without it only the first
        // line would be searched, and defaults listed further down would go unnoticed.
        QVERIFY2(!run.Text().contains(
                     QRegularExpression(QStringLiteral("^(port|mtu|access_level|device_name):"),
                                        QRegularExpression::MultilineOption)),
                 qPrintable(run.Text()));
        // The address belongs to the device and not to its settings, so it is shown even when the
        // area is blank.
        QVERIFY(run.Text().contains(QRegularExpression(QStringLiteral("\nmac address: +00:0C"))));

        run = Run({QStringLiteral("show"), serial, QStringLiteral("--json")});
        QCOMPARE(run.Code, int(ExitDone));
        const QJsonObject shown = run.Device(serial.toInt());
        QCOMPARE(shown.value(QStringLiteral("summary")).toString(),
                 QStringLiteral("the device holds no valid configuration (its parameter area is "
                                "blank or damaged)"));
        // The field is there with the value null. A script can tell "no valid configuration" from
        // an answer that does not speak of settings at all.
        QVERIFY(shown.contains(QStringLiteral("settings")));
        QVERIFY(shown.value(QStringLiteral("settings")).isNull());
        QVERIFY(shown.value(QStringLiteral("link")).toObject().contains(QStringLiteral("state")));
    }

    // A device's texts reach the terminal with their control characters
    // escaped; the JSON carries them as they are.
    void showEscapesControlCharacters() {
        // Written into the simulated device directly, as a file with such an SSID would have to
        // pass the tool's own checks first.
        home->ChangeDevice(10001, [](Devsim::TDevice& device) {
            QByteArray text = QByteArray::fromStdString(device.Document);
            // The three references stand for a line end, the one-character CSI and DEL. The
            // document itself stays plain ASCII; the characters appear only when the value is
            // decoded.
            text.replace("ssid=\"NorvelLab\"", "ssid=\"Lab&#10;&#x9b;2J&#x7f;\"");
            device.StoreDocument(text.toStdString());
        });
        TRun run = Run({QStringLiteral("show"), QStringLiteral("10001")});
        QCOMPARE(run.Code, int(ExitDone));
        // Each character is shown as a backslash, an x and two hexadecimal digits, so the value
        // stays on one line and the terminal obeys nothing in it.
        QVERIFY2(run.Out.contains(
                     QRegularExpression(QStringLiteral("^ssid: +Lab\\\\x0a\\\\x9b2J\\\\x7f$"))),
                 qPrintable(run.Text()));
        QVERIFY(!HasControlCharacters(run.Out + run.Err));

        run = Run({QStringLiteral("show"), QStringLiteral("10001"), QStringLiteral("--json")});
        QCOMPARE(run.Code, int(ExitDone));
        // The allowance for line ends is needed because the JSON text is laid out over many lines.
        // The other control characters have to be escaped in JSON form.
        QVERIFY(!HasControlCharacters(run.Out, true));
        // After parsing the characters are back, so a program that reads the JSON gets the SSID
        // exactly as the device holds it.
        QCOMPARE(run.Device(10001)
                     .value(QStringLiteral("settings"))
                     .toObject()
                     .value(QStringLiteral("ssid"))
                     .toString(),
                 QStringLiteral("Lab\n\u009b2J\u007f"));
    }

    void refusedOrMissingDevices_data() {
        QTest::addColumn<QStringList>("arguments");
        // An empty value leaves the variable unset. That is the case "no password known", which
        // has another message than a wrong password.
        QTest::addColumn<QByteArray>("password"); // NORVEL_PASSWORD
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown serial")
            << QStringList{QStringLiteral("show"), QStringLiteral("99999")} << QByteArray()
            << int(ExitNoDevice) << "99999: no device with this serial number was found";
        QTest::newRow("password needed")
            << QStringList{QStringLiteral("show"), QStringLiteral("10002")} << QByteArray()
            << int(ExitFailed) << "10002: the device wants a password";
        QTest::newRow("wrong password")
            << QStringList{QStringLiteral("show"), QStringLiteral("10002")} << QByteArray("wrong")
            << int(ExitFailed) << "10002: the device refused the password";
        QTest::newRow("in use on the LAN")
            << QStringList{QStringLiteral("show"), QStringLiteral("10007")} << QByteArray()
            << int(ExitFailed) << "10007: it is on the network but not free (In Use)";
        QTest::newRow("Hallgard Link3 over the network")
            << QStringList{QStringLiteral("show"), QStringLiteral("10010")} << QByteArray()
            << int(ExitFailed) << "not allowed to set parameters remotely";
        // The area of 10003 is blank. An export has no document to write then, and fails instead
        // of writing an empty or made-up one.
        QTest::newRow("blank area exports nothing")
            << QStringList{QStringLiteral("export"), QStringLiteral("10003"),
                           QStringLiteral("out.xml")}
            << QByteArray() << int(ExitFailed) << "holds no configuration";
    }
    void refusedOrMissingDevices() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, password);
        QFETCH(int, code);
        QFETCH(QString, message);
        if (!password.isEmpty())
            qputenv("NORVEL_PASSWORD", password);
        // 10002 is watched because the password rows address it; a refused password must leave its
        // document as it was.
        const QByteArray before = Stored(10002);
        const TRun run = Run(arguments);
        QCOMPARE(run.Code, code);
        const QString all = run.Text() + run.Err.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(message), qPrintable(all));
        QCOMPARE(Stored(10002), before);
    }

    void exportWithAndWithoutSecrets() {
        // The password opens the device, which both exports need. It does not decide whether
        // secrets are written; that takes --include-secrets.
        qputenv("NORVEL_PASSWORD", "norvel");
        const QString bare = File(QStringLiteral("bare.xml"));
        TRun run = Run({QStringLiteral("export"), QStringLiteral("10002"), bare});
        QCOMPARE(run.Code, int(ExitDone));
        const std::map<QString, QString> attributes = Attributes(Read(bare));
        QCOMPARE(Value(attributes, "NETWORK/ssid"), QStringLiteral("Warehouse"));
        // Walks through all attributes and refuses any whose name is password, passphrase, key or
        // key1 to key4, in whatever element it stands.
        for (const auto& [name, value] : attributes)
            QVERIFY2(!QRegularExpression(QStringLiteral("/(password|passphrase|key[1-4]?)$"))
                          .match(name)
                          .hasMatch(),
                     qPrintable(name));

        const QString full = File(QStringLiteral("full.xml"));
        run = Run({QStringLiteral("export"), QStringLiteral("10002"), full,
                   QStringLiteral("--include-secrets")});
        QCOMPARE(run.Code, int(ExitDone));
        QCOMPARE(Read(full), Stored(10002)); // as the device holds it
        // The file now holds secrets in plain text, so the mode matters: the mask 0777 leaves only
        // the permission bits, and these must allow the owner alone to read and write.
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(full).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0600u);
    }

    void diffNamesTheFieldsAndWritesNothing() {
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        qputenv("NORVEL_PASSWORD", "norvel");
        // 10002 is compared again at the end. diff opens and reads the device with its password,
        // but must not write to it.
        const QByteArray before = Stored(10002);
        const TRun run = Run({QStringLiteral("diff"), file, QStringLiteral("10001"),
                              QStringLiteral("10002"), QStringLiteral("--json")});
        QCOMPARE(run.Code, int(ExitDone));
        // Ordered by field name so that the checks below do not depend on the order in which the
        // changes are listed.
        QMap<QString, QJsonObject> changes;
        for (const auto& change : run.Device(10002).value(QStringLiteral("changes")).toArray())
            changes[change.toObject().value(QStringLiteral("field")).toString()] =
                change.toObject();
        QCOMPARE(changes.value(QStringLiteral("ssid")).value(QStringLiteral("from")),
                 QStringLiteral("Warehouse"));
        QCOMPARE(changes.value(QStringLiteral("ssid")).value(QStringLiteral("to")),
                 QStringLiteral("Bench 12"));
        // The file turns the protection off: a secret shows only as changed.
        QCOMPARE(changes.value(QStringLiteral("device_password")).value(QStringLiteral("to")),
                 QStringLiteral("changed"));
        // The quote at the end marks the password as a value, as in the test of show; the
        // program's name would match without it.
        QVERIFY(!run.Text().contains(QStringLiteral("norvel\"")));
        // The device's identity is not among them.
        QVERIFY(!changes.contains(QStringLiteral("device_name")));
        // The file was exported from 10001 and holds that device's names. They differ from those
        // of 10002, so they would be listed if identity were compared.
        QVERIFY(!changes.contains(QStringLiteral("host_name")));
        // 10001 is the source of the file, so only the two edited fields, SSID and channel, can
        // differ.
        QVERIFY2(run.Device(10001).value(QStringLiteral("changes")).toArray().size() == 2,
                 qPrintable(run.Text()));
        QCOMPARE(run.Device(10001).value(QStringLiteral("summary")),
                 QStringLiteral("2 fields would change"));
        QCOMPARE(Stored(10002), before);

        // One field alone is said in the singular.
        QByteArray one = Read(file);
        // Puts the channel back to the 6 that the device holds, which leaves the SSID as the only
        // difference.
        one.replace("channel=\"11\"", "channel=\"6\"");
        const TRun single = Run({QStringLiteral("diff"), File(QStringLiteral("one.xml"), one),
                                 QStringLiteral("10001")});
        QCOMPARE(single.Out.value(0), QStringLiteral("10001: done: 1 field would change"));
    }

    void filesThatDoNotPassWriteNothing_data() {
        // A change that starts with "=" gives the whole file after that sign. Otherwise the text
        // before the bar is replaced by the text after it in the good fleet file.
        QTest::addColumn<QByteArray>("change"); // "from|to" in the fleet file, or the whole file
        QTest::addColumn<QString>("message");
        QTest::newRow("not XML")
            << QByteArray("=hello")
            << "is not a configuration document the devices can read: line 1: ";
        QTest::newRow("another document")
            << QByteArray("=<NOTNORVEL a=\"1\"/>") << "its root element is <NOTNORVEL>";
        // "short" has 5 characters, below the minimum of 8, so the file is well-formed XML with a
        // value that the device library turns down.
        QTest::newRow("library refuses the passphrase")
            << QByteArray("pairwise_encryption=\"AES\"|pairwise_encryption=\"AES\" "
                          "passphrase=\"short\"")
            << "WPA_WPA2 passphrase must have 8 to 63 printable ASCII characters";
        // The text is inserted as a further attribute beside the existing one, as the exported
        // file holds no key to replace.
        QTest::newRow("check: WPA key")
            << QByteArray("pairwise_encryption=\"AES\"|pairwise_encryption=\"AES\" key=\"12zz\"")
            << "The WPA2-PSK (AES) key has the wrong length (Security Tab).";
        QTest::newRow("check: empty SSID") << QByteArray("ssid=\"Bench 12\"|ssid=\"\"") << "SSID";
        // 4200 blanks are more than the limit of 4096 by themselves, so the row does not depend on
        // how long the rest of the document is.
        QTest::newRow("longer than a device holds")
            << QByteArray("<PROFILE_INFO name=\"Lab\"/>|<PROFILE_INFO name=\"Lab\"/>" +
                          QByteArray(4200, ' '))
            << "devices hold at most 4096 bytes";
    }
    void filesThatDoNotPassWriteNothing() {
        QFETCH(QByteArray, change);
        QFETCH(QString, message);
        const QString fleet = FleetFile();
        QVERIFY(!fleet.isEmpty());
        QByteArray text = Read(fleet);
        // The sign only marks the form of the row and is cut off before the text is written to the
        // file.
        if (change.startsWith('=')) {
            text = change.mid(1);
        } else {
            const QList<QByteArray> parts = change.split('|');
            // replace() does nothing when the text is not found. Without this check a changed
            // export would let the row test a good file.
            QVERIFY(text.contains(parts[0]));
            text.replace(parts[0], parts[1]);
        }
        const QString file = File(QStringLiteral("bad.xml"), text);
        std::map<std::uint32_t, QByteArray> before;
        for (std::uint32_t serial : {10001u, 10004u, 10009u})
            before[serial] = Stored(serial);
        // Several devices are named to show that one check of the file stops the whole command
        // before the first of them is written.
        const TRun run = Run({QStringLiteral("apply"), file, QStringLiteral("10001"),
                              QStringLiteral("10004"), QStringLiteral("10009")});
        // A bad file counts as a usage error and not as a failed device, as no device was worked
        // on.
        QCOMPARE(run.Code, int(ExitUsage));
        const QString err = run.Err.join(QLatin1Char('\n'));
        QVERIFY2(err.contains(QStringLiteral("nothing was written")), qPrintable(err));
        QVERIFY2(err.contains(message), qPrintable(err));
        for (const auto& [serial, document] : before)
            QCOMPARE(Stored(serial), document);
    }

    // A file is checked as it is given, not as the document rebuilt from it:
    // an unknown word or a value out of its range is refused with the field
    // and the value, and no device is touched.
    void fileIsCheckedAsGiven_data() {
        QTest::addColumn<QByteArray>("change"); // "from|to" in the fleet file
        QTest::addColumn<QString>("message");
        QTest::addColumn<QByteArray>("secret"); // a value that shows nowhere
        // Fills one line of the table and makes the secret optional, as most rows have no value
        // that has to stay hidden.
        const auto row = [](const char* name, const QByteArray& change, const QString& message,
                            const QByteArray& secret = QByteArray()) {
            QTest::newRow(name) << change << message << secret;
        };
        const QString yesNo = QStringLiteral("is not one of YES, NO, written in upper case.");
        row("encryption mode", "encryption_mode=\"WPA2\"|encryption_mode=\"WAP2\"",
            "NETWORK_SECURITY encryption_mode \"WAP2\" is not one of OPEN, WEP64, WEP128, WPA, "
            "WPA2.");
        // 15 is the first number above the allowed range, so the limit itself is tested.
        row("channel above 14", "channel=\"11\"|channel=\"15\"",
            "NETWORK channel \"15\" is not a channel from 1 to 14.");
        row("channel of letters", "channel=\"11\"|channel=\"abc\"",
            "NETWORK channel \"abc\" is not a channel from 1 to 14.");
        // 7 would be a valid channel. The leading zero alone makes the value refused, which shows
        // that the spelling is checked and not just the number.
        row("channel with a leading zero", "channel=\"11\"|channel=\"07\"",
            "NETWORK channel \"07\" is not a channel from 1 to 14.");
        row("region", "regulatory_domain=\"EUROPE_ETSI\"|regulatory_domain=\"MARS\"",
            "REGION_SETTINGS regulatory_domain \"MARS\" is not one of JAPAN_TELEC, EUROPE_ETSI, "
            "NORTH_AMERICA_FCC, WORLD, CHINA_MII.");
        row("access level", "level=\"PUBLIC\"|level=\"NOPE\"",
            "DEVICE_ACCESS level \"NOPE\" is not one of PUBLIC, PROTECTED, PRIVATE.");
        row("format version", "<VERSION>4.3<|<VERSION>9.9<",
            "VERSION \"9.9\" is not the format's version 4.3.");
        // The text after the bar is empty, so the element is removed from the file altogether.
        row("no format version", "<VERSION>4.3</VERSION>|",
            "VERSION is missing; the format's version is 4.3.");
        row("product family", "<PRODUCTFAMILY>corvane<|<PRODUCTFAMILY>mars<",
            "PRODUCTFAMILY \"mars\" is not one of corvane, tessel.");
        row("operation mode", "operation_mode=\"INFRASTRUCTURE\"|operation_mode=\"INFRA\"",
            "NETWORK operation_mode \"INFRA\" is not one of ADHOC, INFRASTRUCTURE, ANY.");
        // "no" means the same to a reader, but the format has the words in upper case only, and
        // the message says so.
        row("Boolean in lower case", "search_all_channels=\"YES\"|search_all_channels=\"no\"",
            "NETWORK search_all_channels \"no\" " + yesNo);
        row("address type", "address_type=\"DHCP\"|address_type=\"DCHP\"",
            "NETWORK address_type \"DCHP\" is not one of DHCP, STATIC.");
        // 300 is above 255, the most that one part of an IPv4 address can be.
        row("address out of range", "device_gateway=\"0.0.0.0\"|device_gateway=\"192.168.1.300\"",
            "NETWORK device_gateway \"192.168.1.300\" is not an IPv4 address such as "
            "192.168.1.20.");
        row("port out of range", "port=\"11416\"|port=\"99999\"",
            "NETWORK port \"99999\" is not a number from 1 to 65535.");
        // 0x2c98 is 11416, the very port the file had before. It is refused for its notation, so a
        // device is not sent a spelling it may read otherwise.
        row("port in hexadecimal", "port=\"11416\"|port=\"0x2c98\"",
            "NETWORK port \"0x2c98\" is not a number from 1 to 65535.");
        row("MTU out of range", "mtu=\"1492\"|mtu=\"9000\"",
            "NETWORK mtu \"9000\" is not a number from 68 to 1500.");
        row("cipher", "group_encryption=\"AES\"|group_encryption=\"AES256\"",
            "NETWORK_SECURITY/WPA_WPA2 group_encryption \"AES256\" is not one of TKIP, AES.");
        row("protection", "protected=\"NO\"|protected=\"MAYBE\"",
            "CONFIG_PROTECTION protected \"MAYBE\" " + yesNo);
        row("CAN encryption type", "type=\"NONE\"|type=\"none\"",
            "TRAFFIC_ENCRYPTION type \"none\" is not one of RC4, NONE, written in upper case.");
        row("web server flag", "debug_commands=\"NO\"|debug_commands=\"TRUE\"",
            "WEBSERVER debug_commands \"TRUE\" " + yesNo);
        // The fleet file has no WEP element, so the row puts one in front of the WPA element to
        // have something to check.
        row("WEP active key", "<WPA_WPA2 |<WEP64_WEP128 active_key=\"5\"/><WPA_WPA2 ",
            "NETWORK_SECURITY/WEP64_WEP128 active_key \"5\" is not a key number from 1 to 4.");
        row("WEP authentication",
            "<WPA_WPA2 |<WEP64_WEP128 authentication_type=\"KERBEROS\"/><WPA_WPA2 ",
            "NETWORK_SECURITY/WEP64_WEP128 authentication_type \"KERBEROS\" is not one of OPEN, "
            "SHARED_KEY, UPPER_LEVEL, LEAP, WPA_WPA2_PSK.");
        // One character more than the 32 that an SSID may have. The whole value is expected in the
        // message.
        const QByteArray ssid(33, 's');
        row("SSID too long", "ssid=\"Bench 12\"|ssid=\"" + ssid + '"',
            QStringLiteral("NETWORK ssid \"%1\" is longer than 32 characters.")
                .arg(QLatin1String(ssid)));
        // 32 characters, one above the limit of 31 for this field.
        const QByteArray host(32, 'h');
        row("host name too long", "host_name=\"corvane-10001\"|host_name=\"" + host + '"',
            QStringLiteral("NETWORK host_name \"%1\" is longer than 31 characters.")
                .arg(QLatin1String(host)));
        // The message gives the limit but not the value, as this is a password. The same text goes
        // into the secret column, so the test also searches the output for it.
        row("connection password too long",
            "level=\"PUBLIC\"|level=\"PUBLIC\" password=\"" + QByteArray(32, 'p') + '"',
            "DEVICE_ACCESS password is longer than 31 characters.", QByteArray(32, 'p'));
        row("unknown attribute", "channel=\"11\"|chanel=\"11\"",
            "NETWORK chanel is not an attribute the format knows.");
        // The name is misspelt, so the tool cannot know that the value is a secret. For that
        // reason the message names the attribute and leaves its value out.
        row("misspelt secret", "protected=\"NO\"|protected=\"NO\" pasword=\"hunter2-bench\"",
            "CONFIG_PROTECTION pasword is not an attribute the format knows.", "hunter2-bench");
        row("unknown element", "<PROFILE_INFO |<PROFILES name=\"x\"/><PROFILE_INFO ",
            "PROFILES is not an element the format knows.");
        // A second element would be read by nobody, so settings in it would be lost without a
        // word; the file is refused instead.
        row("element given twice",
            "</NORVEL>|<NETWORK_SECURITY encryption_mode=\"OPEN\"/></NORVEL>",
            "NETWORK_SECURITY is given more than once; a device reads only the first.");
        // The value comes from the file and goes to the terminal inside the message, so its
        // control characters have to be escaped there as in the output of show.
        row("control characters in a value",
            "encryption_mode=\"WPA2\"|encryption_mode=\"WPA2&#x9b;2J&#10;\"",
            "NETWORK_SECURITY encryption_mode \"WPA2\\x9b2J\\x0a\" is not one of OPEN, WEP64, "
            "WEP128, WPA, WPA2.");
    }
    void fileIsCheckedAsGiven() {
        QFETCH(QByteArray, change);
        QFETCH(QString, message);
        QFETCH(QByteArray, secret);
        QByteArray text = Read(FleetFile());
        const QList<QByteArray> parts = change.split('|');
        // Makes sure that the row really changes the file; a text that is not found would leave it
        // valid.
        QVERIFY2(text.contains(parts[0]), parts[0].constData());
        text.replace(parts[0], parts[1]);
        const QString file = File(QStringLiteral("typo.xml"), text);
        std::map<std::uint32_t, QByteArray> before;
        for (std::uint32_t serial : {10001u, 10004u, 10009u})
            before[serial] = Stored(serial);
        // diff must judge the file as apply does. Otherwise a file could look fine in the
        // comparison and be refused when it is applied.
        for (const QString& command : {QStringLiteral("apply"), QStringLiteral("diff")}) {
            const TRun run = Run({command, file, QStringLiteral("10001"), QStringLiteral("10004"),
                                  QStringLiteral("10009")});
            QCOMPARE(run.Code, int(ExitUsage));
            QVERIFY(run.Out.isEmpty());
            // The entry must equal the message with two blanks before it, so each finding stands
            // on a line of its own and nothing else is on it.
            QVERIFY2(run.Err.contains(QStringLiteral("  ") + message),
                     qPrintable(run.Err.join(QLatin1Char('\n'))));
            QVERIFY(!HasControlCharacters(run.Err));
            // The lines of the message boxes are searched as well, as a secret could slip out
            // through a box and not through the command's own stream.
            if (!secret.isEmpty())
                QVERIFY(
                    !(run.Err + unowned).join(QLatin1Char(' ')).contains(QLatin1String(secret)));
        }
        for (const auto& [serial, document] : before)
            QCOMPARE(Stored(serial), document);
        // A version is kept only in connection with a write, so an empty history is further proof
        // that the device was not worked on.
        QVERIFY(Versions(10001).isEmpty());
    }

    // Every wireless device at four at a time; one is unplugged while it is
    // being written. It fails, the others are written, restarted and answer.
    void applyToTheFleetWithOneUnpluggedMidway() {
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        const QString passwords = PasswordFile("10002 norvel\n");
        // Set after FleetFile, so it acts during the apply alone. It compares the whole line,
        // which picks out the moment at which the write to 10009 begins.
        onProgress = [this](const QString& line) {
            if (line == QLatin1String("10009: Writing parameters..."))
                home->ChangeDevice(10009, [](Devsim::TDevice& device) { device.Plugged = false; });
        };
        // A write that was cut off must not leave a part of the new document behind, so the old
        // one is kept for comparison.
        const QByteArray unpluggedBefore = Stored(10009);
        // --any-device is needed for the prototype 10011, and the password file gives 10002 its
        // password. The other devices get none from it, as its line names a serial number.
        const TRun run =
            Run(QStringList{QStringLiteral("apply"), file} + WirelessDevices +
                QStringList{QStringLiteral("--jobs"), QStringLiteral("4"),
                            QStringLiteral("--any-device"), QStringLiteral("--password-file"),
                            passwords, QStringLiteral("--json")});
        // One failed device is enough to make the whole run fail, although the others are done.
        QCOMPARE(run.Code, int(ExitFailed));
        for (const QString& serial : WirelessDevices) {
            const QJsonObject device = run.Device(serial.toInt());
            // The unplugged device has expectations of its own; the continue then passes over the
            // checks for a successful write.
            if (serial == QLatin1String("10009")) {
                QCOMPARE(device.value(QStringLiteral("outcome")).toString(),
                         QStringLiteral("failed"));
                QVERIFY2(device.value(QStringLiteral("summary"))
                             .toString()
                             .contains(QStringLiteral("Failed to write data")),
                         qPrintable(device.value(QStringLiteral("summary")).toString()));
                QCOMPARE(Stored(10009), unpluggedBefore);
                continue;
            }
            QVERIFY2(device.value(QStringLiteral("outcome")).toString() == QLatin1String("done"),
                     qPrintable(serial + QLatin1Char(' ') +
                                device.value(QStringLiteral("summary")).toString()));
            // Read from the simulated device, so the outcome "done" is compared with what really
            // arrived there.
            const std::map<QString, QString> stored = Attributes(Stored(serial.toUInt()));
            QCOMPARE(Value(stored, "NETWORK/ssid"), QStringLiteral("Bench 12"));
            QCOMPARE(Value(stored, "NETWORK/channel"), QStringLiteral("11"));
        }
        // Each device keeps its own name.
        QCOMPARE(Value(Attributes(Stored(10002)), "NETWORK/device_name"),
                 QStringLiteral("Warehouse Gate"));
        // The restart was waited for: each device that was written was
        // reopened after it.
        for (const QString& serial : WirelessDevices)
            if (serial != QLatin1String("10009"))
                QVERIFY2(progress.contains(serial + QStringLiteral(": Restarting device...")),
                         qPrintable(serial));
        // The connection to the LAN device that the command made is gone again.
        QVERIFY(!home->Device(10006).ConnectRequest);
    }

    void roundTripChangesExactlyTheEditedFields() {
        // Taken from the device and not from an export, because the comparison at the end needs
        // the passphrase, which an export leaves out.
        const std::map<QString, QString> stored = Attributes(Stored(10001));
        const QString first = File(QStringLiteral("first.xml"));
        QCOMPARE(Run({QStringLiteral("export"), QStringLiteral("10001"), first}).Code,
                 int(ExitDone));
        QByteArray edited = Read(first);
        // One field each from the network's name, its numbers and another element, so the round
        // trip is not tested on a single kind of value.
        edited.replace("ssid=\"NorvelLab\"", "ssid=\"Line 4\"");
        edited.replace("mtu=\"1492\"", "mtu=\"1400\"");
        edited.replace("enabled=\"YES\"", "enabled=\"NO\"");
        const QString file = File(QStringLiteral("edited.xml"), edited);
        const TRun applied = Run({QStringLiteral("apply"), file, QStringLiteral("10001")});
        QCOMPARE(applied.Code, int(ExitDone));
        const QString second = File(QStringLiteral("second.xml"));
        QCOMPARE(Run({QStringLiteral("export"), QStringLiteral("10001"), second}).Code,
                 int(ExitDone));

        const std::map<QString, QString> before = Attributes(Read(first));
        const std::map<QString, QString> after = Attributes(Read(second));
        // Collects all differences between the two exports: values that changed, attributes that
        // were added and, in the second loop, attributes that are gone. Comparing the whole map
        // then also catches a change that nobody asked for.
        std::map<QString, QString> changed;
        for (const auto& [name, value] : after)
            if (!before.contains(name) || before.at(name) != value)
                changed[name] = value;
        for (const auto& [name, value] : before)
            if (!after.contains(name))
                changed[name] = QStringLiteral("(gone)");
        // The three edits and nothing more. An attribute that the write had reordered, defaulted
        // or dropped would appear as a further entry.
        const std::map<QString, QString> expected{
            {QStringLiteral("NETWORK/ssid"), QStringLiteral("Line 4")},
            {QStringLiteral("NETWORK/mtu"), QStringLiteral("1400")},
            {QStringLiteral("WEBSERVER/enabled"), QStringLiteral("NO")},
        };
        QCOMPARE(changed, expected);
        // The secrets the file does not hold stayed the device's: the WPA2
        // passphrase the device joins its network with.
        QCOMPARE(Value(Attributes(Stored(10001)), "WPA_WPA2/passphrase"),
                 Value(stored, "WPA_WPA2/passphrase"));
    }

    void secretsAndIdentityStayTheDevicesOwn() {
        qputenv("NORVEL_PASSWORD", "norvel");
        const QString bare = File(QStringLiteral("bare.xml"));
        QCOMPARE(Run({QStringLiteral("export"), QStringLiteral("10002"), bare}).Code,
                 int(ExitDone));
        QByteArray text = Read(bare);
        // The closing quote right after the name matters: device_name="Warehouse Gate" also
        // contains name="Warehouse, but does not match with the quote.
        text.replace("name=\"Warehouse\"", "name=\"Renamed\"");
        // The editor's placeholder is no key.
        text.replace("active_key=\"1\"", "active_key=\"1\" key1=\"[click to change]\"");
        text.replace("device_name=\"Warehouse Gate\"", "device_name=\"Another Name\"");
        // Checks that the file does hold the host name. If it did not, the replacement would do
        // nothing and the test of the identity would prove nothing.
        QVERIFY(text.contains("host_name=\"corvane-10002\""));
        text.replace("host_name=\"corvane-10002\"", "host_name=\"gate-12\"");
        const QString file = File(QStringLiteral("renamed.xml"), text);
        // Read from the device before the write, with its secrets, to compare the passphrase
        // afterwards.
        const std::map<QString, QString> before = Attributes(Stored(10002));

        TRun run = Run({QStringLiteral("apply"), file, QStringLiteral("10002")});
        QCOMPARE(run.Code, int(ExitDone));
        std::map<QString, QString> after = Attributes(Stored(10002));
        // The profile name is an ordinary field and must change. It shows that the file was
        // written and that the fields below were left alone on purpose.
        QCOMPARE(Value(after, "PROFILE_INFO/name"), QStringLiteral("Renamed"));
        QCOMPARE(Value(after, "NETWORK/device_name"), QStringLiteral("Warehouse Gate"));
        QCOMPARE(Value(after, "NETWORK/host_name"), QStringLiteral("corvane-10002"));
        // The export left the passphrase out. Its absence in the file means "keep the device's
        // own" and not "delete it".
        QCOMPARE(Value(after, "WEP64_WEP128/passphrase"), Value(before, "WEP64_WEP128/passphrase"));
        // The placeholder text was in the file as key1. It must neither be stored as a key nor
        // create the attribute.
        QVERIFY(!after.contains(QStringLiteral("WEP64_WEP128/key1")));
        // The password that guards the device is a secret as well, so a file without one leaves
        // the protection as it was.
        QCOMPARE(home->Device(10002).Password, std::string("norvel"));

        // The same file again, so any difference from the first run comes from the option alone.
        run = Run({QStringLiteral("apply"), file, QStringLiteral("10002"),
                   QStringLiteral("--with-identity")});
        QCOMPARE(run.Code, int(ExitDone));
        after = Attributes(Stored(10002));
        QCOMPARE(Value(after, "NETWORK/device_name"), QStringLiteral("Another Name"));
        // The file's host name, not the one the device reported when opened.
        QCOMPARE(Value(after, "NETWORK/host_name"), QStringLiteral("gate-12"));
    }

    void dryRunWritesNothing() {
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        const QByteArray before = Stored(10004);
        const TRun run = Run(
            {QStringLiteral("apply"), file, QStringLiteral("10004"), QStringLiteral("--dry-run")});
        QCOMPARE(run.Code, int(ExitDone));
        // The damaged area gives no old value, so the change starts from an empty text.
        QVERIFY(run.Text().contains(QStringLiteral("ssid: \"\" -> \"Bench 12\"")));
        // Its damaged area holds no keys, and the file leaves them to it.
        QVERIFY(
            run.Text().contains(QStringLiteral("note: the file gives no WPA2 key and the device "
                                               "has none")));
        QCOMPARE(Stored(10004), before);
    }

    // Serial numbers as ranges and lists, mixed with single ones, less the
    // excluded ones; --all with --lan also takes the devices only on the
    // LAN. diff touches nothing: its devices are the selection, in order.
    void selectionOfRangesListsAndExclusions_data() {
        // The selection is put between the command's file and --json, so a row can hold serial
        // numbers and options alike.
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QList<int>>("serials");
        QTest::newRow("range, list and single")
            << QStringList{QStringLiteral("10001-10002,10004"), QStringLiteral("10009")}
            << QList<int>{10001, 10002, 10004, 10009};
        // 10004 is named twice and 10001 comes from a range of one number. Each is taken once, at
        // the place where it was first named, so 10004 stays in front.
        QTest::newRow("each once, in the order given")
            << QStringList{QStringLiteral("10004"), QStringLiteral("10001-10001,10004")}
            << QList<int>{10004, 10001};
        // 10001 to 10005 without 10002, 10004 and 10005 leaves 10001 and 10003. An exclusion takes
        // the same lists and ranges as a selection.
        QTest::newRow("range less a list and a range")
            << QStringList{QStringLiteral("10001-10005"), QStringLiteral("--exclude"),
                           QStringLiteral("10002,10004-10005")}
            << QList<int>{10001, 10003};
        QTest::newRow("every device on a channel, less a range")
            << QStringList{QStringLiteral("--all"), QStringLiteral("--exclude"),
                           QStringLiteral("10002-10011")}
            << QList<int>{10001};
        // Excluding the numbers that are on a channel leaves those that only the LAN search finds.
        QTest::newRow("--all --lan adds the devices only on the LAN")
            << QStringList{QStringLiteral("--all"), QStringLiteral("--lan"),
                           QStringLiteral("--exclude"), QStringLiteral("10001-10005,10008-10011")}
            << QList<int>{10006, 10007};
        QTest::newRow("--all --lan of one product")
            << QStringList{QStringLiteral("--all"), QStringLiteral("--lan"),
                           QStringLiteral("--product"), QStringLiteral("20-55510-00102-1")}
            << QList<int>{10006};
    }
    void selectionOfRangesListsAndExclusions() {
        QFETCH(QStringList, selection);
        QFETCH(QList<int>, serials);
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        // The exit code is not compared, because some of the selected devices fail here, for
        // example 10002, for which no password is set.
        const TRun run = Run(QStringList{QStringLiteral("diff"), file} + selection +
                             QStringList{QStringLiteral("--json")});
        // The order of the answer is compared too, as it has to follow the order of the selection.
        QList<int> given;
        for (const auto& device : run.Json().value(QStringLiteral("devices")).toArray())
            given << device.toObject().value(QStringLiteral("serial")).toInt();
        QCOMPARE(given, serials);
        // 10007 is on the LAN in use by another computer: not connected.
        if (serials.contains(10007))
            QCOMPARE(run.Device(10007).value(QStringLiteral("summary")).toString(),
                     QStringLiteral("it is on the network but not free (In Use)"));
        // Devices only on the LAN have to be connected before they can be read. No such request
        // may be left when the command has ended.
        QVERIFY(!home->Device(10006).ConnectRequest);
    }

    // Every serial number of a range is a device named: one that is not
    // found fails; when all are excluded, none matched.
    void rangesNameEachDevice() {
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        // Names three devices: 10001, which is found, and the range 10012 to 10013, which is not.
        // With --all a device that is not there would simply not be part of the selection.
        TRun run = Run({QStringLiteral("diff"), file, QStringLiteral("10001,10012-10013")});
        QCOMPARE(run.Code, int(ExitFailed));
        QVERIFY(run.Out.contains(
            QStringLiteral("10013: failed: no device with this serial number was found")));
        // The closing line counts all named devices: 1 done and 2 failed make 3.
        QCOMPARE(run.Out.last(),
                 QStringLiteral("3 devices: done 1, unchanged 0, failed 2, skipped 0"));
        // The option may be given more than once and the exclusions add up. Here they take away
        // the whole range, which leaves nothing to do.
        run = Run({QStringLiteral("apply"), file, QStringLiteral("10001-10002"),
                   QStringLiteral("--exclude"), QStringLiteral("10001"),
                   QStringLiteral("--exclude"), QStringLiteral("10002")});
        QCOMPARE(run.Code, int(ExitNoDevice));
        QVERIFY(run.Err.join(QLatin1Char('\n')).contains(QStringLiteral("no device matched.")));
    }

    // A device that holds the file's settings already is neither written
    // nor restarted, and no version is kept of it: it is unchanged.
    // --dry-run and diff tell the same; --force writes it all the same.
    void applyLeavesADeviceThatHoldsTheFileUnchanged() {
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        // The first apply brings the device to the state that the rest of the test starts from.
        QCOMPARE(Run({QStringLiteral("apply"), file, QStringLiteral("10001")}).Code, int(ExitDone));
        const qsizetype kept = Versions(10001).size();
        QCOMPARE(kept, 1);
        // The first apply restarted the device, and its lines are still in the list. They would
        // make the check for "Restarting device..." fail below.
        progress.clear();

        TRun run = Run({QStringLiteral("apply"), file, QStringLiteral("10001")});
        QCOMPARE(run.Code, int(ExitDone));
        // The complete output is compared: the device's own line and the count, which has a place
        // of its own for unchanged devices.
        QCOMPARE(run.Out,
                 (QStringList{
                     QStringLiteral(
                         "10001: unchanged: the device holds these settings already; not written"),
                     QStringLiteral("1 device: done 0, unchanged 1, failed 0, skipped 0")}));
        QVERIFY(!progress.contains(QStringLiteral("10001: Restarting device...")));
        QCOMPARE(Versions(10001).size(), kept);

        // The state a script (and the Ansible module) reads.
        for (const QStringList& command :
             {QStringList{QStringLiteral("apply"), file, QStringLiteral("10001")},
              QStringList{QStringLiteral("apply"), file, QStringLiteral("10001"),
                          QStringLiteral("--dry-run")},
              QStringList{QStringLiteral("diff"), file, QStringLiteral("10001")}}) {
            // All three commands have to agree, so that a dry run or a diff foretells correctly
            // what apply would do.
            run = Run(command + QStringList{QStringLiteral("--json")});
            QCOMPARE(run.Code, int(ExitDone));
            QCOMPARE(run.Device(10001).value(QStringLiteral("outcome")).toString(),
                     QStringLiteral("unchanged"));
            QCOMPARE(run.Json().value(QStringLiteral("counts")).toObject(),
                     (QJsonObject{{QStringLiteral("done"), 0},
                                  {QStringLiteral("unchanged"), 1},
                                  {QStringLiteral("failed"), 0},
                                  {QStringLiteral("skipped"), 0}}));
        }
        QCOMPARE(Versions(10001).size(), kept);

        // With --force the outcome is "done" even though no field differs, because the device
        // would be written and restarted all the same. The dry run itself still keeps no version.
        run = Run({QStringLiteral("apply"), file, QStringLiteral("10001"),
                   QStringLiteral("--force"), QStringLiteral("--dry-run")});
        QCOMPARE(run.Out.value(0), QStringLiteral("10001: done: dry run: no field would change; "
                                                  "--force would write it all the same"));
        QCOMPARE(Versions(10001).size(), kept);
        run = Run(
            {QStringLiteral("apply"), file, QStringLiteral("10001"), QStringLiteral("--force")});
        QCOMPARE(run.Code, int(ExitDone));
        QCOMPARE(run.Out.value(0),
                 QStringLiteral("10001: done: written; restarted and answering again"));
        QVERIFY(progress.contains(QStringLiteral("10001: Restarting device...")));
        // The forced write is a real one: it restarts the device and keeps what was there before,
        // which adds exactly one version.
        QCOMPARE(Versions(10001).size(), kept + 1);
    }

    // Each device's lines are shown as soon as it is finished, not when the
    // last one is; the progress counts the devices finished.
    void eachDeviceIsShownAsItFinishes() {
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        QStringList shownBeforeTheSecond;
        // Takes a copy of the output shown so far while 10004 is being worked on. The lock is
        // needed because the list is filled by the command during the run, and it is free because
        // Run lets it go before calling back.
        onProgress = [this, &shownBeforeTheSecond](const QString& line) {
            const QMutexLocker lock(&progressMutex);
            if (line.startsWith(QLatin1String("10004: ")) && shownBeforeTheSecond.isEmpty())
                shownBeforeTheSecond = shownSoFar;
        };
        // With a single job 10001 is finished before 10004 is begun, which gives the two a fixed
        // order.
        const TRun run = Run({QStringLiteral("diff"), file, QStringLiteral("10001,10004"),
                              QStringLiteral("--jobs"), QStringLiteral("1")});
        QCOMPARE(run.Code, int(ExitDone));
        QVERIFY2(!shownBeforeTheSecond.isEmpty() &&
                     shownBeforeTheSecond.first().startsWith(QLatin1String("10001: done: ")),
                 qPrintable(shownBeforeTheSecond.join(QLatin1Char('\n'))));
        QCOMPARE(run.Out.last(),
                 QStringLiteral("2 devices: done 2, unchanged 0, failed 0, skipped 0"));
        // The line that finishes a device already counts it, so the first one shows 1 of 2 and the
        // second 2 of 2.
        QVERIFY(counted.contains(QStringLiteral("[1/2] 10001: done")));
        QVERIFY(counted.contains(QStringLiteral("[2/2] 10004: done")));
        // While 10004 is in work the count is still 1, as only finished devices are counted.
        QVERIFY(counted.filter(QRegularExpression(QStringLiteral("^\\[1/2\\] 10004: "))).size() >
                0);
    }

    // show and export of several devices: a reading each, apart by an
    // empty line; a document each, SERIAL.xml in a folder.
    void showAndExportSeveralDevices() {
        // One of the three does not exist. It must not keep the other two from being shown.
        TRun run = Run({QStringLiteral("show"), QStringLiteral("10001,10003"),
                        QStringLiteral("99999"), QStringLiteral("--jobs"), QStringLiteral("2")});
        QCOMPARE(run.Code, int(ExitFailed));
        // Exactly the two existing devices have a reading; the third is reported on standard error
        // only.
        QCOMPARE(run.Out.filter(QRegularExpression(QStringLiteral("^serial: +100(01|03)$"))).size(),
                 2);
        QCOMPARE(run.Out.count(QString()), 5); // two within each reading, one between them
        QCOMPARE(run.Out.last(),
                 QStringLiteral("3 devices: done 2, unchanged 0, failed 1, skipped 0"));
        QVERIFY(run.Err.contains(
            QStringLiteral("norvelctl: 99999: no device with this serial number was found")));

        QTemporaryDir folder;
        // A folder stands where the document of 10009 would go, which makes that one export fail
        // while the others can be written.
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("10009.xml"))));
        // With several devices the last argument is the folder, and the file names are made from
        // the serial numbers.
        run = Run({QStringLiteral("export"), QStringLiteral("10001,10005,10009"), folder.path()});
        QCOMPARE(run.Code, int(ExitFailed));
        QVERIFY(Read(folder.filePath(QStringLiteral("10001.xml"))).contains("ssid=\"NorvelLab\""));
        QVERIFY(
            Read(folder.filePath(QStringLiteral("10005.xml"))).contains("<PRODUCTFAMILY>tessel"));
        // What is no file is never written over.
        QVERIFY(run.Out.contains(QStringLiteral("10009: failed: %1 is not a regular file; it was "
                                                "not written over")
                                     .arg(folder.filePath(QStringLiteral("10009.xml")))));
    }

    void applyAllOfOneProduct() {
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        // Norvel Corvane Plus HS: 10002 alone among the listed devices.
        qputenv("NORVEL_PASSWORD", "norvel");
        // --all is narrowed to one product number. The password is set because the only match,
        // 10002, is protected.
        TRun run = Run({QStringLiteral("apply"), file, QStringLiteral("--all"),
                        QStringLiteral("--product"), QStringLiteral("20-55510-00101-4")});
        QCOMPARE(run.Code, int(ExitDone));
        // Being the first line, it shows that no other device was worked on before. The apply is
        // complete: written, restarted and reached again.
        QCOMPARE(run.Out.first(),
                 QStringLiteral("10002: done: written; restarted and answering again"));
        // The number is valid, but no device has it. This is ExitNoDevice and not a usage error,
        // in contrast to the malformed numbers of the next test.
        run = Run({QStringLiteral("apply"), file, QStringLiteral("--all"),
                   QStringLiteral("--product"), QStringLiteral("20-55510-00107-6")});
        QCOMPARE(run.Code, int(ExitNoDevice));
    }

    // An empty or malformed product number is a usage error: an unset shell
    // variable must not turn one product's apply into the whole fleet's, nor
    // a typo into "no device matched".
    void productNumberIsAUsageError_data() {
        QTest::addColumn<QString>("product");
        QTest::newRow("empty") << QString();
        QTest::newRow("too few digits") << QStringLiteral("20-55510-0010");
        // Only the last digit is wrong: the number that ends in 5 is accepted elsewhere in these
        // tests. A mistyped digit is therefore noticed and does not pass as an unknown product.
        QTest::newRow("wrong check digit") << QStringLiteral("20-55510-00104-4");
        QTest::newRow("letters") << QStringLiteral("abc");
    }
    void productNumberIsAUsageError() {
        QFETCH(QString, product);
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        // Three wireless devices for which the file would be fitting. If the option were ignored,
        // --all would write to them.
        std::map<std::uint32_t, QByteArray> before;
        for (std::uint32_t serial : {10001u, 10004u, 10009u})
            before[serial] = Stored(serial);
        const TRun run = Run({QStringLiteral("apply"), file, QStringLiteral("--all"),
                              QStringLiteral("--product"), product});
        QCOMPARE(run.Code, int(ExitUsage));
        // The first line has to name the option, so the user sees which argument was wrong.
        QVERIFY2(run.Err.value(0).startsWith(QStringLiteral("norvelctl: --product ")),
                 qPrintable(run.Err.join(QLatin1Char('\n'))));
        QVERIFY(run.Out.isEmpty());
        for (const auto& [serial, document] : before)
            QCOMPARE(Stored(serial), document);
        QVERIFY(Versions(10001).isEmpty());
    }

    // diff, --dry-run and apply check each device alike and say the same of
    // it: a document of another product family, or settings that do not pass
    // for the device (which keeps its own address), are not written.
    void eachDeviceIsCheckedAsApplyChecksIt_data() {
        QTest::addColumn<QString>("source"); // the device whose export the file is
        QTest::addColumn<uint>("serial");    // the device it is applied to
        // Marks the row in which the device itself is changed first, so that the settings fail
        // because of what it holds and not because of the file.
        QTest::addColumn<bool>("ownStaticAddressUnset");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Ethernet document on a wireless device")
            << QStringLiteral("10005") << 10001u << false
            << QStringLiteral("the file is for the tessel family; the device (Norvel Corvane "
                              "Plus) is of the corvane family");
        QTest::newRow("wireless document on an Ethernet device")
            << QStringLiteral("10001") << 10005u << false
            << QStringLiteral("the file is for the corvane family; the device (Norvel Tessel "
                              "Light HS) is of the tessel family");
        // The file is good by itself. The device keeps its own address settings, though, and
        // together with a static address that was never set the result does not pass the check.
        QTest::newRow("the device's own static address")
            << QStringLiteral("10001") << 10001u << true
            << QStringLiteral("the settings for this device do not pass the check: The Static IP "
                              "number appears to be incorrect (Network Tab). The Static netmask "
                              "appears to be incorrect (Network Tab).");
    }
    void eachDeviceIsCheckedAsApplyChecksIt() {
        QFETCH(QString, source);
        QFETCH(uint, serial);
        QFETCH(bool, ownStaticAddressUnset);
        QFETCH(QString, reason);
        const QString file = File(QStringLiteral("source.xml"));
        // The file is exported unchanged, so it holds just what the source device has, including
        // its product family.
        QCOMPARE(Run({QStringLiteral("export"), source, file}).Code, int(ExitDone));
        if (ownStaticAddressUnset)
            home->ChangeDevice(serial, [](Devsim::TDevice& device) {
                // Switches the address type in the device's document and leaves the addresses as
                // they are, which gives a static configuration without an address.
                QByteArray text = QByteArray::fromStdString(device.Document);
                text.replace("address_type=\"DHCP\"", "address_type=\"STATIC\"");
                device.StoreDocument(text.toStdString());
            });
        const QByteArray before = Stored(serial);
        const QString device = QString::number(serial);
        const QString json = QStringLiteral("--json");
        // The same file goes through the two commands that only look and then through the one that
        // would write. The real apply comes last, so the first two see the device as it was
        // prepared.
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("diff"), file, device, json},
              QStringList{QStringLiteral("apply"), file, device, json, QStringLiteral("--dry-run")},
              QStringList{QStringLiteral("apply"), file, device, json}}) {
            const TRun run = Run(arguments);
            QCOMPARE(run.Code, int(ExitFailed));
            const QJsonObject result = run.Device(int(serial));
            QCOMPARE(result.value(QStringLiteral("outcome")).toString(), QStringLiteral("failed"));
            // Both diff and the real apply have four arguments, and the dry run has five. The
            // length together with the command's name therefore picks out the one call that would
            // write.
            const bool writes = arguments.size() == 4 && arguments[0] == QLatin1String("apply");
            // The reason is the same for all three; only the words before it tell whether a write
            // was attempted or just foretold.
            QCOMPARE(result.value(QStringLiteral("summary")).toString(),
                     (writes ? QStringLiteral("not written: ")
                             : QStringLiteral("would not be written: ")) +
                         reason);
            // A device that would not be written has no changes to announce, even if its fields
            // differ from the file.
            QCOMPARE(result.value(QStringLiteral("changes")).toArray(), QJsonArray());
        }
        QCOMPARE(Stored(serial), before);
        QVERIFY(Versions(serial).isEmpty());
    }

    // A wireless document for every device: the Ethernet devices are refused
    // with the reason and keep what they hold, the others are written.
    void applyAllLeavesTheOtherFamilyAlone() {
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        qputenv("NORVEL_PASSWORD", "norvel");
        // The document of an Ethernet device, to be compared after a wireless file was sent to
        // all.
        const QByteArray tessel = Stored(10005);
        const TRun run =
            Run({QStringLiteral("apply"), file, QStringLiteral("--all"), QStringLiteral("--json")});
        QCOMPARE(run.Code, int(ExitFailed));
        // Both devices are of the other family. 10003 has a blank area, so its family must be
        // known from the device and not from its document.
        for (const int serial : {10003, 10005}) {
            const QJsonObject device = run.Device(serial);
            QCOMPARE(device.value(QStringLiteral("outcome")).toString(), QStringLiteral("failed"));
            // The pattern leaves the rest of the product's name open, as the two devices have
            // different ones.
            QVERIFY2(device.value(QStringLiteral("summary"))
                         .toString()
                         .contains(QRegularExpression(QStringLiteral(
                             "^not written: the file is for the corvane family; the device "
                             "\\(Norvel Tes[^)]+\\) is of the tessel family$"))),
                     qPrintable(device.value(QStringLiteral("summary")).toString()));
        }
        QCOMPARE(Stored(10005), tessel);
        // Its area was blank before and must still be; a write would have turned it into a
        // document.
        QCOMPARE(home->Device(10003).Area, Devsim::TAreaState::Blank);
        QCOMPARE(run.Device(10001).value(QStringLiteral("outcome")).toString(),
                 QStringLiteral("done"));
        QCOMPARE(Value(Attributes(Stored(10001)), "NETWORK/ssid"), QStringLiteral("Bench 12"));
    }

    void deviceOpenInTheWindowIsLeftAlone() {
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        const QByteArray before = Stored(10001);
        // The test holds the lock in place of the window. A named object is needed: a temporary
        // would give the lock back at once.
        const Platform::TDeviceLock window(10001);
        QVERIFY(window.Acquired());
        const TRun run =
            Run({QStringLiteral("apply"), file, QStringLiteral("10001"), QStringLiteral("10004")});
        // The locked device fails and the other one is still written, so one open window does not
        // stop the work on the fleet.
        QCOMPARE(run.Code, int(ExitFailed));
        QVERIFY(run.Text().contains(QStringLiteral("10001: failed: The device with S/N 10001 is "
                                                   "in use by another program of yours.")));
        QVERIFY(run.Text().contains(QStringLiteral("10004: done")));
        QCOMPARE(Stored(10001), before);
    }

    // Run without a session (su, ssh, cron): no XDG_RUNTIME_DIR, and another
    // user's runtime-<uid> in the temporary folder. The device locks go to
    // the user's state folder; a runtime folder there that cannot be used is
    // reported as it is, not as a device in use.
    void deviceLocksWithoutSessionRuntimeFolder_data() {
        // What is put in the place of the runtime folder before the run: nothing, a link, or a
        // folder with a mode that is too open.
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("message"); // %1: the state folder
        QTest::newRow("nothing in the state folder") << ""
                                                     << "";
        QTest::newRow("runtime folder is a link")
            << "link"
            << "10001: The device with S/N 10001 cannot be opened without its lock. The runtime "
               "folder %1/norvel-config/runtime is a symbolic link.";
        QTest::newRow("runtime folder open to others")
            << "0777"
            << "10001: The device with S/N 10001 cannot be opened without its lock. The runtime "
               "folder %1/norvel-config/runtime has mode 0777 instead of 0700.";
    }
    void deviceLocksWithoutSessionRuntimeFolder() {
        QFETCH(QString, planted);
        QFETCH(QString, message);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString temporary = folder.filePath(QStringLiteral("tmp"));
        // The name carries the number of the user who runs the test. It stands for a folder that
        // somebody else could have made in advance in the shared temporary folder.
        const QString theirs = temporary + QStringLiteral("/runtime-%1").arg(::getuid());
        QVERIFY(QDir().mkpath(theirs));
        // Qt's permission flags use one hexadecimal digit each for owner, user, group and others.
        // 0x7777 therefore gives the mode 0777.
        QVERIFY(QFile::setPermissions(theirs, QFileDevice::Permissions(0x7777)));
        // Only root may give a folder to another user. In an ordinary run the folder stays the
        // user's own and is merely open to all.
        if (::geteuid() == 0)
            QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 4242, 4242), 0);
        const QString state = folder.filePath(QStringLiteral("state"));
        const QString runtimeFolder = state + QStringLiteral("/norvel-config/runtime");
        // The link leads to the prepared folder. Following it would put the locks exactly where
        // they must not go.
        if (planted == QStringLiteral("link")) {
            QVERIFY(QDir().mkpath(state + QStringLiteral("/norvel-config")));
            QVERIFY(QFile::link(theirs, runtimeFolder));
        } else if (planted == QStringLiteral("0777")) {
            QVERIFY(QDir().mkpath(runtimeFolder));
            QVERIFY(QFile::setPermissions(runtimeFolder, QFileDevice::Permissions(0x7777)));
        }
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedState = qgetenv("XDG_STATE_HOME");
        const QByteArray savedTemporary = qgetenv("TMPDIR");
        // A failed check returns from the test at once. The guard puts the variables back on that
        // way too, so the next test does not run with a folder that has been deleted.
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
            qputenv("XDG_STATE_HOME", savedState);
            qputenv("TMPDIR", savedTemporary);
        });
        // Done after the folders are made, so that only the command under test sees the changed
        // places.
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        qputenv("TMPDIR", QFile::encodeName(temporary));

        const TRun run = Run({QStringLiteral("show"), QStringLiteral("10001")});
        if (message.isEmpty()) {
            QCOMPARE(run.Code, int(ExitDone));
            // The lock file remains after the command has ended, so its presence shows which
            // folder was used.
            QVERIFY(QFileInfo::exists(runtimeFolder + QStringLiteral("/norvel-device-10001.lock")));
        } else {
            QCOMPARE(run.Code, int(ExitFailed));
            const QString all = run.Text() + run.Err.join(QLatin1Char('\n'));
            QVERIFY2(all.contains(message.arg(state)), qPrintable(all));
            // The lock could not be created, which is another matter than a lock held by somebody.
            // Saying "in use" would make the user look for a program that does not exist.
            QVERIFY2(!all.contains(QStringLiteral("in use")), qPrintable(all));
        }
        // Whatever the row, no lock may have been put into the folder in the temporary place.
        QVERIFY(QDir(theirs).isEmpty());
    }

    // Another process renumbers the channels after the device was read:
    // 10009's channel number now leads to 10011. The write, the erase and
    // the restore still reach 10009 alone, and what is kept is 10009's.
    void renumberedChannelsBetweenReadAndWrite_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("apply") << QStringLiteral("apply");
        QTest::newRow("reset") << QStringLiteral("reset");
        QTest::newRow("restore") << QStringLiteral("restore");
    }
    void renumberedChannelsBetweenReadAndWrite() {
        QFETCH(QString, command);
        // The document that the restore row has to bring back; in the other rows it is the one
        // that gets replaced.
        const QByteArray original = Stored(10009);
        QStringList arguments;
        if (command == QLatin1String("apply")) {
            arguments = {command, FleetFile(), QStringLiteral("10009")};
        } else if (command == QLatin1String("reset")) {
            arguments = {command, QStringLiteral("10009"), QStringLiteral("--yes")};
        } else {
            // A restore needs a version to name. The apply creates one that holds the original
            // document, and its id is read from the history.
            QCOMPARE(Run({QStringLiteral("apply"), FleetFile(), QStringLiteral("10009")}).Code,
                     int(ExitDone));
            arguments = {command, QStringLiteral("10009"),
                         Versions(10009)[0].toObject().value(QStringLiteral("id")).toString()};
        }
        // What 10009 holds directly before the command under test, which must be what the history
        // keeps. In the restore row this is already the applied document and no longer the
        // original.
        const QByteArray kept = Stored(10009);
        const QByteArray other = Stored(10011);
        // Set only now, after the preparing runs, which also reopen devices and would set it off
        // too early.
        onProgress = [this](const QString& line) {
            if (line != QLatin1String("10009: Reopening device..."))
                return;
            // Unplugs 10002 and has the channels counted anew, so the devices after it move up by
            // one. In the order in which list shows them, the sixth place then belongs to 10011
            // and no longer to 10009.
            home->Change([](Devsim::TWorld& world) {
                world.FindDevice(10002)->Plugged = false;
                world.DriverChannels = Devsim::EnumerateChannels(world, Devsim::NowMs());
            });
            onProgress = nullptr;
        };
        const TRun run = Run(arguments);
        QVERIFY2(run.Code == ExitDone, qPrintable(run.Text()));
        if (command == QLatin1String("apply"))
            QCOMPARE(Value(Attributes(Stored(10009)), "NETWORK/ssid"), QStringLiteral("Bench 12"));
        else if (command == QLatin1String("reset"))
            QCOMPARE(home->Device(10009).Area, Devsim::TAreaState::Blank);
        else
            QCOMPARE(Stored(10009), original);
        // 10011 now answers under the channel number that 10009 had. Any change to it would mean
        // that the tool went by the number and not by the device.
        QCOMPARE(Stored(10011), other);
        QVERIFY(Versions(10011).isEmpty());
        // Compares the kept document itself. A version saved under 10009 with the content of 10011
        // would pass a mere count.
        QCOMPARE(TDeviceHistory().Versions(10009).front().Document, kept);
    }

    // A step that outlasts the program's wait is waited for longer: a device
    // that answers then is reported with what it did, one that does not has
    // an unknown outcome. What it held is kept in either case.
    void slowStepsHaveAnUnknownOutcome_data() {
        QTest::addColumn<QString>("command");
        // The time the device takes for the step in its own milliseconds; the test scales it down.
        QTest::addColumn<int>("deviceMs");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("reset answering late")
            << QStringLiteral("reset") << 20000 << int(ExitDone)
            << QStringLiteral("reset to factory defaults and restarted")
            << QStringLiteral("erased");
        QTest::newRow("reset not answering")
            << QStringLiteral("reset") << 68000 << int(ExitFailed)
            << QStringLiteral("the device did not answer while it was erased; whether it was "
                              "erased is unknown")
            << QStringLiteral("unknown: the device did not answer while it was erased");
        QTest::newRow("apply answering late")
            << QStringLiteral("apply") << 20000 << int(ExitDone)
            << QStringLiteral("written; restarted and answering again")
            << QStringLiteral("written and confirmed");
        QTest::newRow("apply not answering")
            << QStringLiteral("apply") << 68000 << int(ExitFailed)
            << QStringLiteral("the device did not answer while it was written; whether it took "
                              "the settings is unknown")
            << QStringLiteral("unknown: the device did not answer while it was written");
    }
    void slowStepsHaveAnUnknownOutcome() {
        QFETCH(QString, command);
        QFETCH(int, deviceMs);
        QFETCH(int, code);
        QFETCH(QString, summary);
        QFETCH(QString, outcome);
        const bool reset = command == QLatin1String("reset");
        QStringList arguments{command};
        if (reset)
            arguments << QStringLiteral("10001") << QStringLiteral("--yes");
        else
            arguments << FleetFile() << QStringLiteral("10001");
        const QByteArray before = Stored(10001);
        // The program waits 250 ms for a step and 3000 ms more for a late
        // answer; the device takes 1000 or 3400 ms. One that does not answer
        // in time still ends within the 500 ms that releasing its session
        // waits for it, so that its worker is joined, not left behind.
        Platform::TScaledClock scaled(20);
        Platform::SetClock(&scaled);
        // The guard is declared after the local clock and therefore runs before that clock is
        // destroyed. Without it the program would keep a pointer to a clock that is gone if a
        // check fails.
        const auto restoreClock = qScopeGuard([this] { Platform::SetClock(&clock); });
        home->Change([](Devsim::TWorld& world) { world.TimeScale = 0.05; });
        home->ChangeDevice(10001, [&](Devsim::TDevice& device) {
            // Only the step under test is slowed down, the erase for a reset and the write for an
            // apply.
            device.Timing[reset ? Devsim::TIME_ERASE : Devsim::TIME_WRITE] = deviceMs;
        });
        const TRun run = Run(arguments);
        QCOMPARE(run.Code, code);
        // The line may have more in front of the summary, such as the serial number, so only its
        // end is compared.
        QVERIFY2(run.Out.value(0).endsWith(summary), qPrintable(run.Text()));
        if (reset && code == ExitDone)
            QVERIFY(run.Text().contains(QStringLiteral("note: the device answered only after "
                                                       "the program's wait; it was erased")));
        // The device finishes on its own.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return reset ? home->Device(10001).Area == Devsim::TAreaState::Blank
                             : Value(Attributes(Stored(10001)), "NETWORK/ssid") ==
                                   QLatin1String("Bench 12");
            },
            15000));
        // The old document was kept before the step began, so it is there although the result was
        // not known. The outcome was added to the same version afterwards and did not create a
        // second one.
        const std::vector<THistoryVersion> versions = TDeviceHistory().Versions(10001);
        QCOMPARE(versions.size(), size_t(1));
        QCOMPARE(versions.front().Document, before);
        QCOMPARE(versions.front().Outcome, outcome);
    }

    // What the device holds after its restart is read back: a field that is
    // not as written fails the device, and the failure names the field.
    void deviceHoldingOtherSettingsFails() {
        const QString file = FleetFile();
        // Changes the device between the write and the reading after the restart, as if it had
        // stored something else than it was sent.
        onProgress = [this](const QString& line) {
            if (line != QLatin1String("10001: Restarting device..."))
                return;
            home->ChangeDevice(10001, [](Devsim::TDevice& device) {
                QByteArray text = QByteArray::fromStdString(device.Document);
                // The text to replace is already the new SSID, so the change works only if the
                // write has really reached the device by then.
                text.replace("ssid=\"Bench 12\"", "ssid=\"Elsewhere\"");
                device.StoreDocument(text.toStdString());
            });
        };
        const TRun run = Run({QStringLiteral("apply"), file, QStringLiteral("10001")});
        QCOMPARE(run.Code, int(ExitFailed));
        // The failure names the field by its label. The line with the two values follows in the
        // output.
        QCOMPARE(run.Out.value(0), QStringLiteral("10001: failed: the device holds other settings "
                                                  "than were written: SSID"));
        QVERIFY2(run.Text().contains(QStringLiteral("SSID: Bench 12 -> Elsewhere")),
                 qPrintable(run.Text()));
        // The version keeps the same text as its outcome, so the reason can still be found in the
        // history later.
        QCOMPARE(TDeviceHistory().Versions(10001).front().Outcome,
                 QStringLiteral("failed: the device holds other settings than were written: "
                                "SSID"));
    }

    void resetErasesTheDevice() {
        const TRun run =
            Run({QStringLiteral("reset"), QStringLiteral("10001"), QStringLiteral("--yes")});
        QCOMPARE(run.Code, int(ExitDone));
        // Blank is the state of an erased area. The test of the document alone would not tell an
        // erased device from a damaged one.
        QCOMPARE(home->Device(10001).Area, Devsim::TAreaState::Blank);
    }

    // Ctrl+C while the first device is written: it is written and restarted,
    // the others are not started.
    void interruptFinishesTheDeviceBeingWritten_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("hang-up of a dropped ssh session") << SIGHUP;
    }
    void interruptFinishesTheDeviceBeingWritten() {
        QFETCH(int, signal);
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        // The tool as a program installs its handlers itself; here it runs inside the test, so the
        // test has to do it before a signal is raised.
        InstallInterruptHandler();
        // raise() returns after the handler has run, so the interruption is known to the program
        // while the write of 10001 is still going on.
        onProgress = [signal](const QString& line) {
            if (line == QLatin1String("10001: Writing parameters..."))
                std::raise(signal);
        };
        const QByteArray untouched = Stored(10004);
        // With one job the other two devices are still waiting when the signal comes, so both have
        // to be skipped.
        const TRun run =
            Run({QStringLiteral("apply"), file, QStringLiteral("10001"), QStringLiteral("10004"),
                 QStringLiteral("10009"), QStringLiteral("--jobs"), QStringLiteral("1")});
        // Gives the signals their default effect again. Otherwise Ctrl+C would no longer end the
        // test program itself.
        for (const int handled : {SIGINT, SIGTERM, SIGHUP})
            std::signal(handled, SIG_DFL);
        // Devices were left out, so the run counts as failed even though no single device failed.
        QCOMPARE(run.Code, int(ExitFailed));
        QCOMPARE(run.Out.value(0),
                 QStringLiteral("10001: done: written; restarted and answering again"));
        QVERIFY(run.Out.contains(QStringLiteral("10004: skipped: not started: interrupted")));
        QVERIFY(run.Out.contains(QStringLiteral("10009: skipped: not started: interrupted")));
        QCOMPARE(Value(Attributes(Stored(10001)), "NETWORK/ssid"), QStringLiteral("Bench 12"));
        QCOMPARE(Stored(10004), untouched);
    }

    // A write is kept and undone: restore puts back what the device held,
    // and what it held before the restore is kept in turn.
    void restoreUndoesAnApply() {
        // The exact bytes are kept, because a restore must bring back the document itself and not
        // just equal settings.
        const QByteArray original = Stored(10001);
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        QVERIFY(Versions(10001).isEmpty()); // an export keeps nothing
        QCOMPARE(Run({QStringLiteral("apply"), file, QStringLiteral("10001")}).Code, int(ExitDone));
        QCOMPARE(Value(Attributes(Stored(10001)), "NETWORK/ssid"), QStringLiteral("Bench 12"));

        QJsonArray versions = Versions(10001);
        QCOMPARE(versions.size(), 1);
        const QJsonObject written = versions[0].toObject();
        QCOMPARE(written.value(QStringLiteral("action")).toString(), QStringLiteral("write"));
        QVERIFY(written.value(QStringLiteral("usable")).toBool());
        QVERIFY(!written.value(QStringLiteral("program_version")).toString().isEmpty());
        // The time is written in ISO form with milliseconds and a Z at the end, which is what
        // makes Qt read it as UTC.
        const QDateTime time = QDateTime::fromString(
            written.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
        QCOMPARE(time.timeSpec(), Qt::UTC);
        // Compared with the present in UTC, with a minute of tolerance for a slow machine. A time
        // written in local time under the name of UTC would be off by far more in most zones.
        QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        const QString id = written.value(QStringLiteral("id")).toString();

        // The apply above has also restarted the device, so its lines must go before the restart
        // of the restore is looked for.
        progress.clear();
        const TRun run = Run({QStringLiteral("restore"), QStringLiteral("10001"), id});
        QCOMPARE(run.Code, int(ExitDone));
        QCOMPARE(run.Out.value(0),
                 QStringLiteral("10001: done: version %1 restored; restarted and answering again")
                     .arg(id));
        // The change is shown from the present value to the restored one, in the same form as for
        // an apply.
        QVERIFY2(run.Out.contains(QStringLiteral("  ssid: \"Bench 12\" -> \"NorvelLab\"")),
                 qPrintable(run.Text()));
        QVERIFY(ProgressOf(10001).contains(QStringLiteral("10001: Restarting device...")));
        // The device holds what it held, byte for byte.
        QCOMPARE(Stored(10001), original);

        // A device that is not reachable still has its history.
        home->ChangeDevice(10001, [](Devsim::TDevice& device) { device.Plugged = false; });
        // Read after the device was unplugged, so the answer can only come from the stored
        // history.
        versions = Versions(10001);
        QCOMPARE(versions.size(), 2);
        const QJsonObject restored = versions[0].toObject();
        QCOMPARE(restored.value(QStringLiteral("action")).toString(), QStringLiteral("restore"));
        // The newest version comes first. The one that was restored is still there under its id,
        // so a restore uses nothing up.
        QCOMPARE(versions[1].toObject().value(QStringLiteral("id")).toString(), id);
        // The document is not part of the listing, so it is read from the history itself. It holds
        // the settings that the restore replaced, which makes the restore undoable as well.
        const THistoryVersion beforeRestore =
            TDeviceHistory().Version(10001, restored.value(QStringLiteral("id")).toString());
        QCOMPARE(Value(Attributes(beforeRestore.Document), "NETWORK/ssid"),
                 QStringLiteral("Bench 12"));

        const TRun listed = Run({QStringLiteral("history"), QStringLiteral("10001")});
        QCOMPARE(listed.Code, int(ExitDone));
        QVERIFY2(listed.Out.value(0).startsWith(QStringLiteral("10001: 2 versions kept in ")),
                 qPrintable(listed.Text()));
        // The row consists of the id, the time to the second, the action and the program's
        // version. The id is escaped because it is put into a pattern.
        QVERIFY(listed.Text().contains(QRegularExpression(
            QStringLiteral("\n%1 +\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ +write +\\S+\n?")
                .arg(QRegularExpression::escape(id)))));

        // A serial number without a history is no error: the command succeeds and says so on a
        // single line.
        const TRun none = Run({QStringLiteral("history"), QStringLiteral("99999")});
        QCOMPARE(none.Code, int(ExitDone));
        QVERIFY2(none.Out.value(0).startsWith(QStringLiteral("99999: no versions kept in ")),
                 qPrintable(none.Text()));
        QCOMPARE(none.Out.size(), 1);
    }

    // The version kept before a factory reset brings back the whole
    // document, secrets and password included, without showing them.
    void restoreUndoesAFactoryReset() {
        qputenv("NORVEL_PASSWORD", "norvel");
        const QByteArray before = Stored(10002);
        // Makes sure that the secret is there to begin with. Otherwise the later search for it in
        // the output could not fail.
        QVERIFY(before.contains("forklift"));
        QCOMPARE(
            Run({QStringLiteral("reset"), QStringLiteral("10002"), QStringLiteral("--yes")}).Code,
            int(ExitDone));
        QCOMPARE(home->Device(10002).Area, Devsim::TAreaState::Blank);
        // The reset removes the password as well, which is why the restore below can open the
        // device without one.
        QVERIFY(home->Device(10002).Password.empty());

        const QJsonArray versions = Versions(10002);
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions[0].toObject().value(QStringLiteral("action")).toString(),
                 QStringLiteral("factory reset"));
        const QString id = versions[0].toObject().value(QStringLiteral("id")).toString();

        // Without a password: the device has none now, and the restored
        // document's own one reopens it after its restart.
        qunsetenv("NORVEL_PASSWORD");
        const TRun run = Run({QStringLiteral("restore"), QStringLiteral("10002"), id});
        QCOMPARE(run.Code, int(ExitDone));
        // Equal to the last byte, so the passphrase and the password are back too, although the
        // history's listing never had to show them.
        QCOMPARE(Stored(10002), before);
        QCOMPARE(home->Device(10002).Password, std::string("norvel"));
        // Secrets show only as changed.
        QVERIFY2(run.Out.contains(QStringLiteral("  device_password: changed")),
                 qPrintable(run.Text()));
        // The restored document contains both secrets, and the tool prints the changes it made.
        // Neither text may appear in either stream.
        for (const QString& text : {run.Text(), run.Err.join(QLatin1Char('\n'))}) {
            QVERIFY2(!text.contains(QStringLiteral("forklift")), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("norvel\"")), qPrintable(text));
        }

        const TRun json =
            Run({QStringLiteral("restore"), QStringLiteral("10002"), id, QStringLiteral("--json"),
                 QStringLiteral("--password-file"), PasswordFile("norvel\n")});
        QCOMPARE(json.Code, int(ExitDone));
        QCOMPARE(json.Device(10002).value(QStringLiteral("outcome")).toString(),
                 QStringLiteral("done"));
        // The device held the version already: nothing changes.
        QCOMPARE(json.Device(10002).value(QStringLiteral("changes")).toArray(), QJsonArray());
        // The blank area left nothing to keep; the last restore kept the document.
        QCOMPARE(Versions(10002).size(), 2);
    }

    void unusableVersionsAreListedAndRefused_data() {
        // There are two ways to get a bad file: a row gives the whole content, or it names one
        // field of a good file and the value to put there. The last row does neither and asks for
        // an id that does not exist.
        QTest::addColumn<QByteArray>("content"); // the whole file, or empty: a kept one changed
        QTest::addColumn<QString>("field");      // what is changed in a kept one
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not JSON") << QByteArray("<CONFIG_INFO/>") << QString() << QVariant()
                                  << "is damaged: ";
        QTest::newRow("cut short") << QByteArray("{\"format\": 1, \"serial\": 10001,") << QString()
                                   << QVariant() << "is damaged: ";
        // The document is replaced but the checksum is left as it was, so only the comparison of
        // the two can reveal it.
        QTest::newRow("document changed")
            << QByteArray() << "document" << QVariant(QStringLiteral("<CONFIG_INFO/>"))
            << "is damaged: its document does not match its checksum";
        QTest::newRow("another device's") << QByteArray() << "serial" << QVariant(10004)
                                          << "belongs to the device with S/N 10004";
        QTest::newRow("unknown format")
            << QByteArray() << "format" << QVariant(2) << "has a format this program does not know";
        QTest::newRow("no time") << QByteArray() << "time" << QVariant(QStringLiteral("noon"))
                                 << "is damaged: it has no time";
        QTest::newRow("unknown id")
            << QByteArray() << QString() << QVariant() << "is not a kept version of this device";
    }
    void unusableVersionsAreListedAndRefused() {
        QFETCH(QByteArray, content);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, reason);
        // Used directly to have one good version in the history, against which the bad one is set.
        TDeviceHistory history;
        QString usable;
        QVERIFY(history.Save(10001, Stored(10001), THistoryAction::Write, &usable, nullptr));
        // The bad one is the older, its name one the program did not give.
        const QString bad = QStringLiteral("20200101T000000000Z-1-0000000000");
        const QString badFile = history.Folder(10001) + QStringLiteral("/%1.json").arg(bad);
        // The good file is only read. Its changed copy is written under the other name, so the
        // usable version stays usable.
        if (content.isEmpty() && !field.isEmpty()) {
            QFile kept(history.Folder(10001) + QStringLiteral("/%1.json").arg(usable));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QJsonObject object = QJsonDocument::fromJson(kept.readAll()).object();
            // insert() would add a field that is not there. The check keeps a misspelt name in the
            // table from testing something else.
            QVERIFY(object.contains(field));
            object.insert(field, QJsonValue::fromVariant(value));
            content = QJsonDocument(object).toJson();
        }
        if (!content.isEmpty()) {
            QFile file(badFile);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }

        const QJsonArray versions = Versions(10001);
        // The row with the unknown id has written no file, so only the good version is listed
        // there.
        QCOMPARE(versions.size(), content.isEmpty() ? 1 : 2);
        QCOMPARE(versions[0].toObject().value(QStringLiteral("id")).toString(), usable);
        QVERIFY(versions[0].toObject().value(QStringLiteral("usable")).toBool());
        if (!content.isEmpty()) {
            const QJsonObject listed = versions[1].toObject();
            QCOMPARE(listed.value(QStringLiteral("id")).toString(), bad);
            QVERIFY(!listed.value(QStringLiteral("usable")).toBool());
            QVERIFY2(listed.value(QStringLiteral("problem")).toString().startsWith(reason),
                     qPrintable(listed.value(QStringLiteral("problem")).toString()));
            const TRun text = Run({QStringLiteral("history"), QStringLiteral("10001")});
            QVERIFY2(text.Out.value(0).startsWith(QStringLiteral("10001: 2 versions kept (1 "
                                                                 "unusable) in ")) &&
                         text.Out.value(3).startsWith(bad) &&
                         text.Out.value(3).contains(QStringLiteral("  unusable: ") + reason),
                     qPrintable(text.Text()));
        }

        const QByteArray before = Stored(10001);
        // After this the list holds only what the restore reports, which must be nothing for this
        // device.
        progress.clear();
        const TRun run = Run({QStringLiteral("restore"), QStringLiteral("10001"), bad});
        QCOMPARE(run.Code, int(ExitFailed));
        // Both values go into one call of arg(), so a percent sign in the first could not be taken
        // for the place of the second.
        QVERIFY2(run.Out.value(0).startsWith(
                     QStringLiteral("10001: failed: version %1 cannot be restored: it %2")
                         .arg(bad, reason)),
                 qPrintable(run.Text()));
        QVERIFY(run.Out.value(0).endsWith(QStringLiteral("the device was not touched")));
        QCOMPARE(Stored(10001), before);
        // The version is checked before the device is opened. A bad version therefore costs
        // neither a connection nor a restart.
        QCOMPARE(ProgressOf(10001), QStringList()); // not even opened
        // Nothing was replaced, so there was nothing to keep, and the refused version was not
        // removed either.
        QCOMPARE(Versions(10001).size(), versions.size());
    }

    // What became of each change shows with its version, last on its line;
    // a version without one, as older files are, shows "-".
    void historyShowsTheOutcomes() {
        TDeviceHistory history;
        QString older;
        QString newer;
        // Saved one after the other, so the second is the newer one and stands first in the list.
        // Neither has an outcome yet.
        QVERIFY(history.Save(10001, Stored(10001), THistoryAction::Write, &older, nullptr));
        QVERIFY(history.Save(10001, Stored(10001), THistoryAction::Restore, &newer, nullptr));
        const QString failed = QStringLiteral("failed: the device holds other settings than were "
                                              "written: SSID, Encryption");
        QString problem;
        // Only the newer version gets an outcome, which leaves the older one as the example for
        // "-".
        QVERIFY2(history.SetOutcome(10001, newer, failed, &problem), qPrintable(problem));

        const TRun text = Run({QStringLiteral("history"), QStringLiteral("10001")});
        QCOMPARE(text.Code, int(ExitDone));
        // The summary, the heading and one line for each of the two versions.
        QCOMPARE(text.Out.size(), 4);
        QVERIFY2(text.Out[1].contains(
                     QRegularExpression(QStringLiteral("^VERSION +TIME \\(UTC\\) +ACTION +PROGRAM "
                                                       "+OUTCOME$"))),
                 qPrintable(text.Text()));
        QVERIFY2(text.Out[2].startsWith(newer) &&
                     text.Out[2].contains(QStringLiteral(" restore ")) &&
                     text.Out[2].endsWith(QLatin1Char(' ') + failed),
                 qPrintable(text.Text()));
        QVERIFY2(text.Out[3].startsWith(older) && text.Out[3].endsWith(QStringLiteral(" -")),
                 qPrintable(text.Text()));
        // The column starts where its heading does.
        const qsizetype column = text.Out[1].indexOf(QStringLiteral("OUTCOME"));
        QCOMPARE(text.Out[2].mid(column), failed);
        QCOMPARE(text.Out[3].mid(column), QStringLiteral("-"));

        const QJsonArray versions = Versions(10001);
        QCOMPARE(versions.size(), 2);
        QCOMPARE(versions[0].toObject().value(QStringLiteral("outcome")).toString(), failed);
        // JSON has null where the text has "-", so a script need not know the sign.
        QVERIFY(versions[1].toObject().value(QStringLiteral("outcome")).isNull());
    }

    // A version file's texts reach the terminal with their control
    // characters escaped, its name included; the JSON carries them as they
    // are.
    void historyEscapesControlCharacters() {
        TDeviceHistory history;
        QString id;
        QVERIFY(history.Save(10001, Stored(10001), THistoryAction::Write, &id, nullptr));
        QFile kept(history.Folder(10001) + QStringLiteral("/%1.json").arg(id));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Changes a file that the program itself wrote, so that everything except the three texts
        // is as it should be.
        QJsonObject content = QJsonDocument::fromJson(kept.readAll()).object();
        kept.close();
        // Three kinds of sequence are put in: ESC with a bracket, ESC with a title text that ends
        // in BEL, and the one-character CSI.
        content.insert(QStringLiteral("action"), QStringLiteral("\u001b[2J"));
        content.insert(QStringLiteral("program_version"),
                       QStringLiteral("1.0\u001b]0;owned\u0007"));
        content.insert(QStringLiteral("outcome"), QStringLiteral("failed: \u009b31m"));
        // Truncate matters because the new content may be shorter than the old; left-over bytes at
        // the end would spoil the JSON.
        QVERIFY(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
        kept.write(QJsonDocument(content).toJson());
        kept.close();
        // Here the control character is in the file's name, which is where the id comes from. The
        // content is of no use as a version, but the name is still listed.
        QFile named(history.Folder(10001) + QStringLiteral("/20200101T000000000Z-\u001b[2J.json"));
        QVERIFY(named.open(QIODevice::WriteOnly));
        named.write("{}");
        named.close();

        const TRun run = Run({QStringLiteral("history"), QStringLiteral("10001")});
        QCOMPARE(run.Code, int(ExitDone));
        QVERIFY(!HasControlCharacters(run.Out + run.Err));
        const QString line = run.Out.value(2);
        QVERIFY2(line.startsWith(id) && line.contains(QStringLiteral(" \\x1b[2J ")) &&
                     line.contains(QStringLiteral(" 1.0\\x1b]0;owned\\x07 ")) &&
                     line.endsWith(QStringLiteral(" failed: \\x9b31m")),
                 qPrintable(run.Text()));
        QVERIFY2(run.Out.value(3).startsWith(QStringLiteral("20200101T000000000Z-\\x1b[2J ")),
                 qPrintable(run.Text()));

        // The JSON text is checked for raw control characters first. The parsed values must then
        // have them back unchanged.
        const TRun json =
            Run({QStringLiteral("history"), QStringLiteral("10001"), QStringLiteral("--json")});
        QVERIFY(!HasControlCharacters(json.Out, true));
        const QJsonArray versions = json.Device(10001).value(QStringLiteral("versions")).toArray();
        QCOMPARE(versions.size(), 2);
        QCOMPARE(versions[0].toObject().value(QStringLiteral("outcome")).toString(),
                 QStringLiteral("failed: \u009b31m"));
        QCOMPARE(versions[1].toObject().value(QStringLiteral("id")).toString(),
                 QStringLiteral("20200101T000000000Z-\u001b[2J"));
    }

    // A kept document that the device library refuses is not written.
    void restoreOfADocumentTheDeviceRefuses() {
        // Starts from the device's own document, so that the port is the only thing wrong with it.
        QByteArray refused = Stored(10001);
        QVERIFY(refused.contains("port=\"11416\""));
        refused.replace("port=\"11416\"", "port=\"99999\"");
        QString id;
        // Saved straight into the history with a matching checksum, so the version itself is
        // usable and the refusal can only come from the device library.
        QVERIFY(TDeviceHistory().Save(10001, refused, THistoryAction::Write, &id, nullptr));
        const QByteArray before = Stored(10001);
        const TRun run = Run({QStringLiteral("restore"), QStringLiteral("10001"), id});
        QCOMPARE(run.Code, int(ExitFailed));
        QVERIFY2(run.Text().contains(QStringLiteral("10001: failed: not restored: ")) &&
                     run.Text().contains(QStringLiteral("NETWORK port must be a number")),
                 qPrintable(run.Text()));
        QCOMPARE(Stored(10001), before);
        // Only the version saved above: the document was refused before the present one was kept
        // or replaced.
        QCOMPARE(Versions(10001).size(), 1);
    }

    // Nothing changes on a device whose version cannot be kept.
    void historyThatCannotBeWrittenStopsTheWrite_data() {
        // Each row puts an ordinary file where a folder is needed, at another depth of the path to
        // the history.
        QTest::addColumn<QString>("place"); // under the data folder: a file there
        QTest::newRow("data folder is a file") << QString();
        QTest::newRow("program folder is a file") << "norvel-config";
        QTest::newRow("device folder is a file") << "norvel-config/history/10001";
    }
    void historyThatCannotBeWrittenStopsTheWrite() {
        QFETCH(QString, place);
        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        QString path = data->filePath(place);
        // The temporary folder itself cannot be a file, so this row points the variable at a name
        // inside it and puts the file there. init sets the variable again for the next row.
        if (place.isEmpty()) {
            path = data->filePath(QStringLiteral("data"));
            qputenv("XDG_DATA_HOME", QFile::encodeName(path));
        }
        // Makes the folders above the file, so that only the last part of the path is in the way.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile blocker(path);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        const QByteArray before = Stored(10001);
        TRun run =
            Run({QStringLiteral("apply"), file, QStringLiteral("10001"), QStringLiteral("--json")});
        QCOMPARE(run.Code, int(ExitFailed));
        const QString summary = run.Device(10001).value(QStringLiteral("summary")).toString();
        QVERIFY2(summary.contains(QStringLiteral("could not be kept in its history, so nothing "
                                                 "was changed on the device")),
                 qPrintable(summary));
        // The message has to name the very path that is blocked, as the user must know which file
        // to move away.
        QVERIFY2(summary.contains(path), qPrintable(summary));
        QCOMPARE(Stored(10001), before);

        // Nor is a device erased whose settings would be lost for good.
        run = Run({QStringLiteral("reset"), QStringLiteral("10001"), QStringLiteral("--yes")});
        QCOMPARE(run.Code, int(ExitFailed));
        QCOMPARE(Stored(10001), before);
        // Checked besides the document, as an erase is shown by the state of the area.
        QCOMPARE(home->Device(10001).Area, Devsim::TAreaState::Document);
    }

    void passwordFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        // A file takes one of two forms: a single line with one password for all devices, or lines
        // with a serial number and its password.
        QTest::newRow("one password for all") << QByteArray("norvel\n") << int(ExitDone);
        QTest::newRow("by serial") << QByteArray("10001 x\n10002 norvel\n") << int(ExitDone);
        // The line does not begin with a serial number, so all of it, blanks included, is the
        // password. The file is valid, and it is the device that refuses it; hence ExitFailed and
        // not ExitUsage.
        QTest::newRow("with blanks") << QByteArray("norvel  with blanks\n") << int(ExitFailed);
        // The first line has the form by serial number and the second does not, so the file cannot
        // be read either way.
        QTest::newRow("malformed") << QByteArray("10001 x\nnorvel\n") << int(ExitUsage);
        // The password of 10002 must come out without the CR, or the device would refuse it.
        QTest::newRow("lines ending in CR LF")
            << QByteArray("10001 x\r\n10002 norvel\r\n") << int(ExitDone);
    }
    void passwordFiles() {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        const TRun run = Run({QStringLiteral("show"), QStringLiteral("10002"),
                              QStringLiteral("--password-file"), PasswordFile(content)});
        QCOMPARE(run.Code, code);
    }

    // Standard output is the document alone with "-", the outcome goes to
    // standard error; what is no file is never written over.
    void exportToStandardOutputOrAFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("code");
        QTest::newRow("-") << QStringLiteral("-") << int(ExitDone);
        QTest::newRow("a folder") << QStringLiteral("folder") << int(ExitUsage);
        QTest::newRow("a FIFO") << QStringLiteral("fifo") << int(ExitUsage);
        QTest::newRow("a link to a device") << QStringLiteral("null") << int(ExitUsage);
        QTest::newRow("a link to a file") << QStringLiteral("link") << int(ExitDone);
    }
    void exportToStandardOutputOrAFile() {
        QFETCH(QString, target);
        QFETCH(int, code);
        QTemporaryDir place;
        const QString file = place.filePath(QStringLiteral("file.xml"));
        // "-" is passed on as it is; the other names become paths in the temporary folder, where
        // the branches below put something.
        QString path = target == QLatin1String("-") ? target : place.filePath(target);
        if (target == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (target == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (target == QLatin1String("null"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        else if (target == QLatin1String("link"))
            QVERIFY(File(QStringLiteral("old.xml"), "old") != QString() &&
                    QFile::link(files.filePath(QStringLiteral("old.xml")), path));
        // The streams are set up here and not by Run, because the document goes to OutBytes as
        // bytes and not as lines of text.
        QByteArray bytes;
        TCommandStreams streams;
        QStringList out;
        QStringList err;
        streams.Out = [&out](const QString& line) {
            out << line;
        };
        streams.Err = [&err](const QString& line) {
            err << line;
        };
        streams.OutBytes = [&bytes](const QByteArray& written) {
            bytes += written;
        };
        QCOMPARE(RunNorvelctl({QStringLiteral("export"), QStringLiteral("10001"), path}, streams),
                 code);
        // Looked at after the run; for a link isSymLink tells whether the link itself is still
        // there.
        const QFileInfo written(path);
        if (target == QLatin1String("-")) {
            // What an export to a file holds.
            QCOMPARE(Run({QStringLiteral("export"), QStringLiteral("10001"), file}).Code,
                     int(ExitDone));
            // Byte for byte the same as a file export, so the output can be redirected to a file
            // without a loss.
            QCOMPARE(bytes, Read(file));
            QVERIFY(out.isEmpty());
            QCOMPARE(err, QStringList{QStringLiteral(
                              "10001: done: exported to standard output without secrets")});
        } else if (code == ExitDone) {
            // The link is replaced by the file; what it led to stays.
            QVERIFY(written.isFile() && !written.isSymLink());
            // The old file behind the link must keep its content, which shows that the export did
            // not write through the link.
            QCOMPARE(Read(files.filePath(QStringLiteral("old.xml"))), QByteArray("old"));
            QVERIFY(bytes.isEmpty());
        } else {
            QVERIFY2(err.value(0).contains(QStringLiteral("is not a regular file")),
                     qPrintable(err.join(QLatin1Char('\n'))));
            QVERIFY(progress.isEmpty());
            // The link to the null device is still a link, and the folder and the FIFO did not
            // turn into one: what was there before is untouched.
            QCOMPARE(written.isSymLink(), target == QLatin1String("null"));
        }
    }

    // The running window takes a factory reset request of another program of
    // the same user; without one nothing listens.
    void requestResetOfTheRunningWindow() {
        // Run before a listener exists, so the command must fail instead of reporting a request
        // that nobody received.
        TRun run = Run({QStringLiteral("request-reset")});
        QCOMPARE(run.Code, int(ExitFailed));
        QCOMPARE(run.Err.value(0), QStringLiteral("norvelctl: no running window of yours listens"));

        QList<quint32> received;
        // Plays the part of the window: it listens under the name the program's single instance
        // uses and takes only the factory reset message.
        Platform::TWindowMessageServer window(
            QString::fromLatin1(InstanceMutexName), {WM_FACTORY_RESET},
            [&received](quint32 message) { received << message; });
        QVERIFY(window.IsListening());
        run = Run({QStringLiteral("request-reset")});
        QCOMPARE(run.Code, int(ExitDone));
        // The message arrives through the event loop, which qWaitFor keeps running. Without it the
        // list would still be empty, although the command has already succeeded.
        QVERIFY(QTest::qWaitFor([&] { return !received.isEmpty(); }));
        // Exactly one message, so the request is not sent twice.
        QCOMPARE(received, QList<quint32>{WM_FACTORY_RESET});
        // With --json its one object, as every command writes it.
        run = Run({QStringLiteral("request-reset"), QStringLiteral("--json")});
        QCOMPARE(run.Json().value(QStringLiteral("command")).toString(),
                 QStringLiteral("request-reset"));
        QCOMPARE(run.Json().value(QStringLiteral("exit_code")).toInt(-1), int(ExitDone));
        // The command addresses a window and not a device, so a serial number is a usage error.
        QCOMPARE(Run({QStringLiteral("request-reset"), QStringLiteral("10001")}).Code,
                 int(ExitUsage));
    }

    // A password file that others may read is refused before any device is
    // opened, as ssh refuses such a private key.
    void passwordFileThatOthersMayRead() {
        const QString path = PasswordFile("norvel\n");
        // Owner may read and write, group and others may read: this is the mode 0644 that the
        // message names.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
        const TRun run = Run({QStringLiteral("show"), QStringLiteral("10002"),
                              QStringLiteral("--password-file"), path});
        QCOMPARE(run.Code, int(ExitUsage));
        QCOMPARE(run.Err.value(0),
                 QStringLiteral("norvelctl: The password file %1 has mode 0644: others may read "
                                "it. Make it yours alone (chmod 600 %1) and run the command "
                                "again.")
                     .arg(path));
        // No progress at all, so the command ended before it turned to the device.
        QVERIFY(progress.isEmpty());
    }

    // What stands where a file is named and is not a regular file (a device,
    // a FIFO without a writer, a folder, or a link to one) is refused at once
    // by every reader, with what it is; nothing is read from it, and nothing
    // waits for it.
    void nonRegularFilesAreRefused_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("kind");
        // Four readers times six kinds give 24 rows, so a reader that opens its file in another
        // way than the rest is noticed.
        for (const char* reader : {"password file", "diff", "apply", "version file"})
            for (const char* kind : {"/dev/zero", "FIFO", "folder", "link to /dev/zero",
                                     "link to a FIFO", "link to a folder"})
                QTest::addRow("%s: %s", reader, kind)
                    << QString::fromLatin1(reader) << QString::fromLatin1(kind);
    }
    void nonRegularFilesAreRefused() {
        QFETCH(QString, reader);
        QFETCH(QString, kind);
        const bool version = reader == QLatin1String("version file");
        // Has the form of an id that the history would accept as a file name, so the file is
        // refused for what it is and not for what it is called.
        const QString id = QStringLiteral("20261216T120000000Z-1-0000000000");
        QTemporaryDir place;
        QString path = place.filePath(QStringLiteral("special"));
        if (version) {
            const QString folder = TDeviceHistory().Folder(10001);
            QVERIFY(QDir().mkpath(folder));
            path = folder + QLatin1Char('/') + id + QStringLiteral(".json");
        }
        // What stands there, or where the link there leads.
        const bool link = kind.startsWith(QLatin1String("link")) ||
                          (version && kind == QLatin1String("/dev/zero"));
        QString made = link ? place.filePath(QStringLiteral("target")) : path;
        // /dev/zero exists already and is not created. It is either the goal of the link or, for
        // the other readers, the path given on the command line.
        if (kind.endsWith(QLatin1String("/dev/zero"))) {
            if (link)
                made = QStringLiteral("/dev/zero");
            else
                path = made = QStringLiteral("/dev/zero");
        } else if (kind.endsWith(QLatin1String("FIFO"))) {
            // The FIFO has no writer. A reader that opened it in the ordinary way would block, and
            // the test would hang here instead of failing.
            QCOMPARE(::mkfifo(QFile::encodeName(made).constData(), 0600), 0);
        } else {
            QVERIFY(QDir().mkpath(made));
        }
        if (link)
            QVERIFY(QFile::link(made, path));
        const QByteArray before = Stored(10001);

        TRun run;
        if (reader == QLatin1String("password file")) {
            run = Run({QStringLiteral("show"), QStringLiteral("10001"),
                       QStringLiteral("--password-file"), path});
        } else if (version) {
            // The listing has to succeed and cope with what lies in its folder. The restore after
            // it names the entry directly and must fail.
            run = Run({QStringLiteral("history"), QStringLiteral("10001")});
            QCOMPARE(run.Code, int(ExitDone));
            // A folder is no version at all; anything else is an unusable one.
            if (kind.endsWith(QLatin1String("folder")))
                QVERIFY2(run.Out.value(0).contains(QStringLiteral("no versions kept")),
                         qPrintable(run.Text()));
            else
                QVERIFY2(run.Text().contains(QRegularExpression(QStringLiteral(
                             "unusable: (is not a regular file|is a symbolic link)"))),
                         qPrintable(run.Text()));
            run = Run({QStringLiteral("restore"), QStringLiteral("10001"), id});
            QCOMPARE(run.Code, int(ExitFailed));
        } else {
            // For these two rows the reader's name is the command itself.
            run = Run({reader, path, QStringLiteral("10001")});
            QCOMPARE(run.Code, int(ExitUsage));
        }
        if (!version) {
            // The message must name the path and what stands there; both wordings are allowed, as
            // a folder has one of its own.
            QVERIFY2(run.Err.join(QLatin1Char('\n'))
                         .contains(QRegularExpression(
                             QStringLiteral("%1 (is not a regular file|is a folder, not a file)")
                                 .arg(QRegularExpression::escape(path)))),
                     qPrintable(run.Err.join(QLatin1Char('\n'))));
            QCOMPARE(run.Code, int(ExitUsage));
        }
        QCOMPARE(Stored(10001), before);
    }

    // A LAN of more devices than the window lists: the command line finds,
    // selects and connects every one that discovery reports.
    void devicesBeyondTheWindowsRoomOnTheLan() {
        constexpr std::uint32_t FirstCopy = 20001, LastCopy = 20080;
        home->Change([](Devsim::TWorld& world) {
            // A copy and not a pointer: push_back may move the list's storage, and a pointer into
            // it would no longer be valid.
            const Devsim::TDevice lan = *world.FindDevice(10006);
            for (std::uint32_t serial = FirstCopy; serial <= LastCopy; ++serial) {
                Devsim::TDevice copy = lan;
                copy.Serial = serial;
                // The last two bytes keep the addresses apart: the serial numbers 20001 to 20080
                // give the last byte 0 to 79.
                copy.Mac[4] = 0x42;
                copy.Mac[5] = std::uint8_t(serial - FirstCopy);
                world.Devices.push_back(copy);
            }
        });

        const TRun listed =
            Run({QStringLiteral("list"), QStringLiteral("--lan"), QStringLiteral("--json")});
        QCOMPARE(listed.Code, int(ExitDone));
        // The last of the 80 copies is the one that would be cut off first if the search had a
        // limit like the window's.
        QVERIFY(!listed.Device(int(LastCopy)).isEmpty());

        const QString file = FleetFile();
        QVERIFY(!file.isEmpty());
        // Addresses the last copy by its serial number, so it has to be found and connected before
        // it can be written.
        const TRun applied = Run({QStringLiteral("apply"), file, QString::number(LastCopy)});
        QVERIFY2(applied.Code == ExitDone, qPrintable(applied.Text() + applied.Err.join('\n')));
        QVERIFY(Stored(LastCopy).contains("ssid=\"Bench 12\""));
        // Its connection goes once the command is done.
        QVERIFY(!home->Device(LastCopy).ConnectRequest);

        // --all with the LAN: the devices on channels, then every one only on
        // the LAN, once each; one in use elsewhere says so.
        // As a new command finds them: the driver enumerates first.
        RefreshBusDriver();
        // Used without a command around it, to look at the targets themselves with their
        // connection and their problem.
        TTargetFinder finder(false);
        const std::vector<TTarget> all = finder.All(QString(), true);
        // Counts how often each serial number appears. A number that is not in the map is created
        // with 0 when it is asked for, as for 10013 below.
        std::map<std::uint32_t, int> seen;
        for (const TTarget& target : all)
            ++seen[target.Serial];
        for (std::uint32_t serial = FirstCopy; serial <= LastCopy; ++serial)
            QCOMPARE(seen[serial], 1);
        QCOMPARE(seen[10001], 1); // on USB and on the LAN
        QCOMPARE(seen[10013], 0); // it never answers discovery
        for (const TTarget& target : all) {
            if (target.Serial >= FirstCopy) {
                // A copy must be ready to be worked with: it has a device, no problem is noted, it
                // is marked as remote and its record is there.
                QVERIFY2(target.Device && target.Problem.isEmpty(), qPrintable(target.Problem));
                QVERIFY(target.Device->IsRemote);
                QVERIFY2(target.Record, qPrintable(QString::number(target.Serial)));
            }
            // 10007 is in use by another computer. It stays among the targets, so that the user
            // learns why it was not worked on.
            if (target.Serial == 10007)
                QVERIFY(target.Problem.contains(QStringLiteral("not free")));
        }
        // The connection is still there as long as the finder exists. In the command above it was
        // gone, because the finder's work had ended with the command.
        QVERIFY(home->Device(LastCopy).ConnectRequest);

        // One product: the LAN's copies are of 10006's, not of 10001's.
        for (const auto& [product, copies] : {std::pair{QStringLiteral("20-55510-00102-1"), 80},
                                              std::pair{QStringLiteral("20-55510-00104-5"), 0}}) {
            // A finder of its own for each product, so that nothing found for one can be counted
            // for the other.
            TTargetFinder narrowed(false);
            int found = 0;
            // A comparison gives 0 or 1, so the sum is the number of copies among the targets. All
            // 80 share the product number of 10006, from which they were copied.
            for (const TTarget& target : narrowed.All(product, true))
                found += target.Serial >= FirstCopy;
            QCOMPARE(found, copies);
        }
    }
};

// Makes a main function with an application object but without a graphical display, so the tests
// also run where there is none. The class is defined in this source file, so the code that moc
// makes for it has to be included here as well.
QTEST_GUILESS_MAIN(TestNorvelctl)
#include "test_norvelctl.moc"
