// The versions kept of the devices' configurations: their files and folders,
// the limit per device, saves from several threads, and ids that stay in
// their device's folder.

#include "service/device_history.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <latch>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::uint32_t Serial = 10001;
constexpr std::uint32_t OtherSerial = 10002;

// A mode's permission bits, of the entry itself (a link is not followed).
int Mode(const QString& path) {
    // Zeroed first, though nothing is read from it unless lstat succeeds; a missing entry gives
    // -1, which equals no mode and so fails the comparison.
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // The mask drops the file type and keeps setuid, setgid and sticky along with the rwx bits, so
    // a comparison with 0700 also fails when one of those is set.
    return int(status.st_mode & 07777);
}

// The number makes each document distinct, so a test can tell from the bytes alone which save a
// version came from.
QByteArray Document(int n) {
    return QStringLiteral("<CONFIG_INFO><PROFILE_INFO name=\"v%1\"/></CONFIG_INFO>")
        .arg(n)
        .toLatin1();
}

// A version as another copy of the program may have left it, or someone put
// it there: well-formed, its checksum right; without a time when none given.
QByteArray VersionFile(std::uint32_t serial, const QDateTime& time, const QByteArray& document) {
    QJsonObject content{
        {QStringLiteral("format"), 1},
        {QStringLiteral("serial"), qint64(serial)},
        {QStringLiteral("program_version"), QStringLiteral("0.9")},
        {QStringLiteral("action"), QStringLiteral("write")},
        {QStringLiteral("document"), QString::fromLatin1(document)},
        {QStringLiteral("sha256"),
         QString::fromLatin1(
             QCryptographicHash::hash(document, QCryptographicHash::Sha256).toHex())},
    };
    if (time.isValid())
        content.insert(QStringLiteral("time"), time.toString(Qt::ISODateWithMs));
    return QJsonDocument(content).toJson();
}

bool Plant(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool GiveAway(const QString& path) {
    // Any uid but ours; the entry itself, never where a link leads.
    return ::lchown(QFile::encodeName(path).constData(), ::geteuid() + 4242, ::getegid()) == 0;
}

} // namespace

class TestDeviceHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> data;

    // The history as the program has it under a data folder of its own.
    QString Root() const { return data->filePath(QStringLiteral("norvel-config/history")); }

private slots:
    // Runs before each test. Assigning the new folder deletes the previous one with its contents,
    // so no versions carry over.
    void init() {
        // In memory where the system offers it: saves there are fast enough
        // for several to share a millisecond.
        const QString memory = QStringLiteral("/dev/shm");
        data = QFileInfo(memory).isDir() && QFileInfo(memory).isWritable()
                   ? std::make_unique<QTemporaryDir>(memory + QStringLiteral("/norvel-XXXXXX"))
                   : std::make_unique<QTemporaryDir>();
        QVERIFY(data->isValid());
    }

    void versionsAreTheUsersAlone() {
        // Folders made loose before, as a careless umask makes them, are
        // tightened.
        QVERIFY(QDir().mkpath(Root() + QStringLiteral("/%1").arg(Serial)));
        // chmod sets exactly these bits whatever the umask is, which mkpath would not.
        QCOMPARE(::chmod(QFile::encodeName(Root()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(Root() + QStringLiteral("/%1").arg(Serial)).constData(),
                         0777),
                 0);
        TDeviceHistory history(Root());
        // Every byte of an ISO-8859-1 document comes back as it was.
        const QByteArray document = "<CONFIG_INFO><NETWORK ssid=\"Caf\xe9 \xff\"/></CONFIG_INFO>";
        QString id;
        QString problem;
        QVERIFY2(history.Save(Serial, document, THistoryAction::FactoryReset, &id, &problem),
                 qPrintable(problem));

        // The topmost folder was not loosened above, but mkpath made it with the umask's bits, so
        // it has to be tightened as well.
        for (const QString& folder :
             {data->filePath(QStringLiteral("norvel-config")), Root(), history.Folder(Serial)})
            QCOMPARE(Mode(folder), 0700);
        QCOMPARE(Mode(history.Folder(Serial) + QLatin1Char('/') + id + QStringLiteral(".json")),
                 0600);
        // Hidden files are listed too, so a temporary file left behind by the save would show up
        // here.
        QCOMPARE(QDir(history.Folder(Serial)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{id + QStringLiteral(".json")});

        const THistoryVersion version = history.Version(Serial, id);
        QVERIFY2(version.Usable(), qPrintable(version.Problem));
        // Compared as bytes: 0xE9 before a space and 0xFF are not valid UTF-8, so a detour through
        // UTF-8 would change them and fail here.
        QCOMPARE(version.Document, document);
        QCOMPARE(version.Action, QStringLiteral("factory reset"));
        QCOMPARE(version.Serial, Serial);
        QVERIFY(!version.ProgramVersion.isEmpty());
        QVERIFY(qAbs(version.Time.secsTo(QDateTime::currentDateTimeUtc())) < 60);
    }

    void placesThatAreNoFolderKeepNothing_data() {
        QTest::addColumn<QString>("place"); // under the data folder
        QTest::addColumn<bool>("link");     // a link to a folder, else a file
        QTest::newRow("program folder is a file") << "norvel-config" << false;
        QTest::newRow("device folder is a file") << "norvel-config/history/10001" << false;
        QTest::newRow("device folder is a link") << "norvel-config/history/10001" << true;
    }
    // Puts a file or a link where a folder belongs and expects the save to fail, name the obstacle
    // and leave nothing behind.
    void placesThatAreNoFolderKeepNothing() {
        QFETCH(QString, place);
        QFETCH(bool, link);
        const QString path = data->filePath(place);
        // Makes only the parents of the place; the last part of the path stays free for the link
        // or file.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        const QString elsewhere = data->filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        if (link) {
            QVERIFY(QFile::link(elsewhere, path));
        } else {
            // Opening for writing is enough to create the file, which stays empty and is closed at
            // the end of the block.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        TDeviceHistory history(Root());
        QString id;
        QString problem;
        QVERIFY(!history.Save(Serial, Document(1), THistoryAction::Write, &id, &problem));
        // The message must name the blocking entry itself, also when that is a parent of the
        // device's folder.
        QVERIFY2(problem.contains(path), qPrintable(problem));
        QVERIFY(id.isEmpty());
        // For the link row this is the main check: a save that followed the link would have put
        // its file here.
        QVERIFY(QDir(elsewhere).isEmpty());
        QVERIFY(history.Versions(Serial).empty());
    }

    void theNewestVersionsAreKept() {
        TDeviceHistory history(Root());
        constexpr int saves = TDeviceHistory::MaxVersions + 7;
        // Both output pointers are null here, so Save has to work for callers that want neither
        // the id nor the problem.
        for (int n = 0; n < saves; ++n)
            QVERIFY(history.Save(Serial, Document(n), THistoryAction::Write, nullptr, nullptr));
        const std::vector<THistoryVersion> versions = history.Versions(Serial);
        QCOMPARE(int(versions.size()), TDeviceHistory::MaxVersions);
        // Newest first, also for the versions kept within one millisecond.
        for (int i = 0; i < TDeviceHistory::MaxVersions; ++i) {
            QVERIFY2(versions[size_t(i)].Usable(), qPrintable(versions[size_t(i)].Problem));
            // The last save, number saves - 1, is at index 0. At the last index, MaxVersions - 1,
            // stands document 7: documents 0 to 6 are the seven dropped.
            QCOMPARE(versions[size_t(i)].Document, Document(saves - 1 - i));
        }
        // The files are counted as well, since a list cut to the limit could hide old files still
        // on the disk.
        QCOMPARE(int(QDir(history.Folder(Serial)).entryList(QDir::Files | QDir::Hidden).size()),
                 TDeviceHistory::MaxVersions);
    }

    // A full history of versions named later than now: the clock that
    // named them was ahead, or they were copied in. What goes is the oldest
    // by the time each file records, never the version a save keeps.
    void oldestByRecordedTimeGoes_data() {
        QTest::addColumn<bool>("future");    // the planted times lie ahead of now
        QTest::addColumn<QString>("oldest"); // what the oldest planted file is
        QTest::newRow("earlier times") << false << "ours";
        QTest::newRow("later times too") << true << "ours";
        QTest::newRow("a file without a time") << false << "without a time";
        QTest::newRow("another user's file") << false << "another user's";
    }
    void oldestByRecordedTimeGoes() {
        QFETCH(bool, future);
        QFETCH(QString, oldest);
        if (oldest == QLatin1String("another user's") && ::geteuid() != 0)
            QSKIP("only root gives a file to another user");
        TDeviceHistory history(Root());
        QVERIFY(QDir().mkpath(history.Folder(Serial)));
        const auto file = [&](const QString& id) {
            return history.Folder(Serial) + QStringLiteral("/%1.json").arg(id);
        };

        // Name order is the reverse of time order: the first name is the
        // newest, the last name the oldest. Another user's file counts for
        // nothing: one more is planted then.
        const bool foreign = oldest == QLatin1String("another user's");
        const int planted = TDeviceHistory::MaxVersions + (foreign ? 1 : 0);
        const QDateTime base = future ? QDateTime(QDate(2999, 6, 1), QTime(0, 0), Qt::UTC)
                                      : QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
        QStringList ids;
        for (int n = 0; n < planted; ++n) {
            ids << QStringLiteral("29991231T235959999Z-1-%1").arg(n, 10, 10, QLatin1Char('0'));
            const bool timeless = n == 0 && oldest == QLatin1String("without a time");
            const QDateTime time = timeless ? QDateTime() : base.addSecs(60 * (planted - n));
            QVERIFY(Plant(file(ids.last()), VersionFile(Serial, time, Document(n + 1))));
        }
        QString gone = ids.last();
        QString stays;
        if (oldest == QLatin1String("without a time")) {
            gone = ids.first();
        } else if (foreign) {
            stays = ids.last();
            QVERIFY(GiveAway(file(stays)));
            gone = ids[planted - 2];
        }

        QString id;
        QString problem;
        QVERIFY2(history.Save(Serial, Document(99), THistoryAction::Write, &id, &problem),
                 qPrintable(problem));
        const THistoryVersion kept = history.Version(Serial, id);
        QVERIFY2(kept.Usable(), qPrintable(kept.Problem));
        QCOMPARE(kept.Document, Document(99));
        QVERIFY(!QFileInfo::exists(file(gone)));
        if (!stays.isEmpty())
            QVERIFY(QFileInfo::exists(file(stays)));

        // Newest first by recorded time: the planted ones in name order, the
        // new one first, or last when the planted ones are ahead of it.
        QStringList listed;
        for (const THistoryVersion& version : history.Versions(Serial))
            listed << version.Id;
        QStringList expected = ids;
        expected.removeOne(gone);
        if (future)
            expected.append(id);
        else
            expected.prepend(id);
        QCOMPARE(listed, expected);
    }

    // Another local user could put a valid, checksummed version where the
    // program finds it, to have it written to the device.
    void versionsOfAnotherUserAreUnusable_data() {
        QTest::addColumn<QString>("planted"); // what is not the user's own
        QTest::addColumn<QString>("problem");
        QTest::newRow("version file") << "file"
                                      << "belongs to another user";
        QTest::newRow("device folder") << "device folder"
                                       << "belongs to another user";
        QTest::newRow("history folder") << "history folder"
                                        << "belongs to another user";
        QTest::newRow("link to a version") << "link"
                                           << "is a symbolic link";
    }
    void versionsOfAnotherUserAreUnusable() {
        QFETCH(QString, planted);
        QFETCH(QString, problem);
        if (planted != QLatin1String("link") && ::geteuid() != 0)
            QSKIP("only root gives a file to another user");
        TDeviceHistory history(Root());
        QString own;
        QVERIFY(history.Save(Serial, Document(1), THistoryAction::Write, &own, nullptr));
        // Newer than the user's own, so that it would be the one restored.
        const QString id = QStringLiteral("29990101T000000000Z-1-0000000000");
        const QString path = history.Folder(Serial) + QStringLiteral("/%1.json").arg(id);
        const QByteArray content =
            VersionFile(Serial, QDateTime::currentDateTimeUtc().addSecs(60), Document(666));
        if (planted == QLatin1String("link")) {
            const QString elsewhere = data->filePath(QStringLiteral("planted.json"));
            QVERIFY(Plant(elsewhere, content));
            QVERIFY(QFile::link(elsewhere, path));
        } else {
            QVERIFY(Plant(path, content));
            QVERIFY(GiveAway(planted == QLatin1String("file")            ? path
                             : planted == QLatin1String("device folder") ? history.Folder(Serial)
                                                                         : Root()));
        }

        const std::vector<THistoryVersion> versions = history.Versions(Serial);
        QCOMPARE(int(versions.size()), 2);
        bool listed = false;
        for (const THistoryVersion& version : versions) {
            if (version.Id != id && !planted.endsWith(QLatin1String("folder")))
                continue; // the user's own in their own folders
            listed = listed || version.Id == id;
            QVERIFY2(!version.Usable() && version.Problem.contains(problem),
                     qPrintable(version.Id + QLatin1Char(' ') + version.Problem));
            QVERIFY(version.Document.isEmpty());
        }
        QVERIFY(listed);
        const THistoryVersion asked = history.Version(Serial, id);
        QVERIFY2(!asked.Usable() && asked.Problem.contains(problem), qPrintable(asked.Problem));
        QVERIFY(asked.Document.isEmpty());
        QVERIFY(!history.SetOutcome(Serial, id, QStringLiteral("written and confirmed")));
        QCOMPARE(Bytes(path), content);
        QCOMPARE(history.Version(Serial, own).Usable(),
                 planted == QLatin1String("file") || planted == QLatin1String("link"));
    }

    // What became of a change is recorded in the version kept for it; the
    // document and its checksum stay as they were.
    void outcomeIsRecordedInItsVersion() {
        TDeviceHistory history(Root());
        QString id;
        QVERIFY(history.Save(Serial, Document(1), THistoryAction::Write, &id, nullptr));
        const QString path = history.Folder(Serial) + QStringLiteral("/%1.json").arg(id);
        const QJsonObject before = QJsonDocument::fromJson(Bytes(path)).object();
        // A version without one, as older files are, is usable all the same.
        QVERIFY(history.Version(Serial, id).Usable());
        QCOMPARE(history.Version(Serial, id).Outcome, QString());

        for (const QString& outcome :
             {QStringLiteral("unknown: the device did not answer in time"),
              QStringLiteral("failed: the device holds other settings than were written: SSID, "
                             "Encryption")}) {
            QString problem;
            QVERIFY2(history.SetOutcome(Serial, id, outcome, &problem), qPrintable(problem));
            QJsonObject after = QJsonDocument::fromJson(Bytes(path)).object();
            QCOMPARE(after.take(QStringLiteral("outcome")).toString(), outcome);
            QCOMPARE(after, before);
            QCOMPARE(Mode(path), 0600);
            const THistoryVersion version = history.Versions(Serial).front();
            QVERIFY2(version.Usable(), qPrintable(version.Problem));
            QCOMPARE(version.Id, id);
            QCOMPARE(version.Outcome, outcome);
            QCOMPARE(version.Document, Document(1));
        }
        QCOMPARE(QDir(history.Folder(Serial)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{id + QStringLiteral(".json")});
    }

    void outcomeOfWhatIsNoVersionIsRefused_data() {
        QTest::addColumn<QString>("id"); // {other}: the other device's version
        QTest::newRow("another device's by path") << "../10002/{other}";
        QTest::newRow("unknown") << "20200101T000000000Z-1-0000000000";
        QTest::newRow("no id") << "";
        QTest::newRow("damaged") << "{damaged}";
    }
    void outcomeOfWhatIsNoVersionIsRefused() {
        QFETCH(QString, id);
        TDeviceHistory history(Root());
        QString own;
        QString other;
        QVERIFY(history.Save(Serial, Document(1), THistoryAction::Write, &own, nullptr));
        QVERIFY(history.Save(OtherSerial, Document(2), THistoryAction::Write, &other, nullptr));
        const QString damaged = QStringLiteral("20210101T000000000Z-1-0000000000");
        QByteArray content = VersionFile(Serial, QDateTime::currentDateTimeUtc(), Document(3));
        content.replace("v3", "v4");
        QVERIFY(Plant(history.Folder(Serial) + QStringLiteral("/%1.json").arg(damaged), content));
        id.replace(QStringLiteral("{other}"), other).replace(QStringLiteral("{damaged}"), damaged);
        const QStringList files[] = {QDir(history.Folder(Serial)).entryList(QDir::Files),
                                     QDir(history.Folder(OtherSerial)).entryList(QDir::Files)};
        const QString otherFile =
            history.Folder(OtherSerial) + QStringLiteral("/%1.json").arg(other);
        const QByteArray otherBytes = Bytes(otherFile);

        QString problem;
        QVERIFY(!history.SetOutcome(Serial, id, QStringLiteral("written and confirmed"), &problem));
        QVERIFY(!problem.isEmpty());
        QCOMPARE(QDir(history.Folder(Serial)).entryList(QDir::Files), files[0]);
        QCOMPARE(QDir(history.Folder(OtherSerial)).entryList(QDir::Files), files[1]);
        QCOMPARE(Bytes(otherFile), otherBytes);
        QCOMPARE(Bytes(history.Folder(Serial) + QStringLiteral("/%1.json").arg(damaged)), content);
    }

    void savesAtOnceLoseNothing_data() {
        QTest::addColumn<bool>("sameDevice");
        QTest::addColumn<int>("each");
        // Together as many as a device keeps, or more on two devices.
        QTest::newRow("one device") << true << TDeviceHistory::MaxVersions / 2;
        // The 40 saves go to each device. The counts must stay within the limit per device, or
        // dropped versions would make the kept ids differ from the saved ones.
        QTest::newRow("two devices") << false << 40;
    }
    void savesAtOnceLoseNothing() {
        QFETCH(bool, sameDevice);
        QFETCH(int, each);
        const std::uint32_t serials[2] = {Serial, sameDevice ? Serial : OtherSerial};
        QStringList ids[2];
        QStringList problems[2];
        // Holds both savers until each has made its history, so that their saves overlap.
        std::latch start(2);
        // Each saver has its own history object over the same folder, so nothing kept inside one
        // object can order the saves. It touches only its own slots of ids and problems, which
        // therefore need no lock. Failures are collected, not checked here, because a failing
        // check would return from the lambda only.
        const auto saver = [&](int t) {
            TDeviceHistory history(Root());
            start.arrive_and_wait();
            for (int n = 0; n < each; ++n) {
                QString id;
                QString problem;
                // Thread 0 numbers its documents from 0 and thread 1 from 1000, so no two are
                // alike as long as each stays within 1000.
                if (history.Save(serials[t], Document(t * 1000 + n), THistoryAction::Write, &id,
                                 &problem))
                    ids[t] << id;
                else
                    problems[t] << problem;
            }
        };
        // The test's own thread is the second saver. The join has to come before the lists are
        // read and before any check that may return, since destroying a joinable thread ends the
        // program.
        std::thread other(saver, 1);
        saver(0);
        other.join();
        QCOMPARE(problems[0] + problems[1], QStringList());

        const TDeviceHistory history(Root());
        QSet<QString> kept;
        QSet<QByteArray> documents;
        // The set folds two equal serials into one, so a single device is read once.
        for (std::uint32_t serial : QSet<std::uint32_t>{serials[0], serials[1]}) {
            for (const THistoryVersion& version : history.Versions(serial)) {
                QVERIFY2(version.Usable(),
                         qPrintable(version.Id + QLatin1Char(' ') + version.Problem));
                kept << version.Id;
                documents << version.Document;
            }
        }
        QSet<QString> saved(ids[0].begin(), ids[0].end());
        saved.unite(QSet<QString>(ids[1].begin(), ids[1].end()));
        // An id given to both threads would be counted once here and make the set smaller than 2 *
        // each.
        QCOMPARE(saved.size(), 2 * each); // no id given twice
        QCOMPARE(kept, saved);
        // Equal ids alone would not show one save overwriting another's contents; the count of
        // distinct documents does.
        QCOMPARE(documents.size(), 2 * each);
    }

    void idsStayInTheirDevicesFolder() {
        TDeviceHistory history(Root());
        QString own;
        QString others;
        QVERIFY(history.Save(Serial, Document(1), THistoryAction::Write, &own, nullptr));
        QVERIFY(history.Save(OtherSerial, Document(2), THistoryAction::Write, &others, nullptr));
        QVERIFY(history.Version(Serial, own).Usable());

        const QString othersFile =
            history.Folder(OtherSerial) + QStringLiteral("/%1.json").arg(others);
        // Seen from 10001, the first id leads to ../10002/ and the other device's version. The
        // second begins with a valid id, so looking at the start alone would let it pass, yet once
        // its dots are resolved it names the same file.
        for (const QString& id :
             {QStringLiteral("../%1/%2").arg(OtherSerial).arg(others),
              QStringLiteral("%1/../../%2/%3").arg(own).arg(OtherSerial).arg(others),
              QStringLiteral(".."), QStringLiteral("../..")}) {
            const THistoryVersion version = history.Version(Serial, id);
            QVERIFY2(!version.Usable(), qPrintable(id));
            QVERIFY(version.Document.isEmpty());
            // Remove is given the same ids as Version, and the other device's file has to survive
            // each of them.
            history.Remove(Serial, id);
            QVERIFY(QFileInfo::exists(othersFile));
        }
        // An empty id must find nothing, although this device does have a version.
        QVERIFY(!history.Version(Serial, QString()).Usable());
    }
};

QTEST_GUILESS_MAIN(TestDeviceHistory)
#include "test_device_history.moc"
