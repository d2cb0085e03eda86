// Reading the files that users name or the program keeps: regular files up to
// a bound only, and nothing in a file's place ever blocks the reader.

#include "platform/read_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using Platform::ReadRegularFile;
using Platform::TLinks;

class TestReadFile : public QObject {
    Q_OBJECT

    QTemporaryDir folder;

    QString Path(const QString& name) const { return folder.filePath(name); }

    // Puts something of the given kind in the folder, under the kind as its name, and returns its
    // path. Rows share the folder, so a kind may be made twice; opening with WriteOnly empties the
    // file first, and "fits" has 64 bytes again.
    QString Made(const QString& kind) {
        const QString path = Path(kind);
        if (kind == QLatin1String("fits") || kind == QLatin1String("one byte more")) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(kind == QLatin1String("fits") ? 64 : 65, 'x'));
        } else if (kind == QLatin1String("FIFO")) {
            ::mkfifo(QFile::encodeName(path).constData(), 0600);
        } else if (kind == QLatin1String("folder")) {
            QDir().mkpath(path);
        } else if (kind == QLatin1String("device")) {
            // Nothing is made for a device: the path of an existing one is returned, and "link to
            // device" points there.
            return QStringLiteral("/dev/zero");
        } else if (kind == QLatin1String("missing")) {
        } else if (kind.startsWith(QLatin1String("link to "))) {
            // Cutting the 8 characters of "link to " leaves the kind of the target, which is made
            // first. A second "link to fits" finds the link already there and uses it.
            QFile::link(Made(kind.mid(8)), path);
        }
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(folder.isValid()); }

    void onlyRegularFilesUpToTheBound_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("links"); // followed
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("bytes");
        QTest::newRow("fits") << "fits" << true << "" << 64;
        // Past the bound the reader returns no bytes at all, not the first 64.
        QTest::newRow("one byte more") << "one byte more" << true << "is larger than 64 bytes" << 0;
        QTest::newRow("device") << "device" << true << "is not a regular file" << 0;
        // An ordinary blocking open of a FIFO for reading waits for a writer, so this row would
        // hang, not just fail, if the reader did that.
        QTest::newRow("FIFO without a writer") << "FIFO" << true << "is not a regular file" << 0;
        QTest::newRow("folder") << "folder" << true << "is a folder, not a file" << 0;
        QTest::newRow("missing") << "missing" << true << "cannot be read: No such file or directory"
                                 << 0;
        QTest::newRow("link to a file") << "link to fits" << true << "" << 64;
        QTest::newRow("link to a device")
            << "link to device" << true << "is not a regular file" << 0;
        QTest::newRow("link to a FIFO") << "link to FIFO" << true << "is not a regular file" << 0;
        QTest::newRow("link to a folder")
            << "link to folder" << true << "is a folder, not a file" << 0;
        // The same link as in "link to a file"; only the choice to refuse links differs.
        QTest::newRow("link not followed") << "link to fits" << false << "is a symbolic link" << 0;
    }
    void onlyRegularFilesUpToTheBound() {
        QFETCH(QString, kind);
        QFETCH(bool, links);
        QFETCH(QString, problem);
        QFETCH(int, bytes);
        const QString path = Made(kind);
        const Platform::TFileRead read =
            ReadRegularFile(path, 64, links ? TLinks::Follow : TLinks::Refuse);
        QCOMPARE(read.Problem, problem);
        QCOMPARE(read.Bytes.size(), bytes);
        // TooLarge marks the bound alone: it must stay false for the other kinds of problem.
        QCOMPARE(read.TooLarge, kind == QLatin1String("one byte more"));
    }
};

QTEST_GUILESS_MAIN(TestReadFile)
#include "test_read_file.moc"
