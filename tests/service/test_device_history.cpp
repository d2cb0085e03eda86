// The versions kept of the devices' configurations: their files and folders,
// the limit per device, saves from several threads, and ids that stay in
// their device's folder.

#include "service/device_history.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <latch>
#include <sys/stat.h>
#include <thread>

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
