// The folder of the device-change announcements, in the user's runtime folder.

#include "platform/device_change.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestDeviceChange : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;

private slots:
    void initTestCase() {
        QVERIFY(runtime.isValid());
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }

    void linkInPlaceOfTheFolderIsNotFollowed() {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QByteArray target = QFile::encodeName(elsewhere.path());
        // The mode is set to 0755, unlike the owner-only mode of a new temporary folder, so that a
        // permission change made through the link would show in the check below.
        QCOMPARE(::chmod(target.constData(), 0755), 0);
        const QString folder = Platform::DeviceChangeFolder();
        QVERIFY(folder.startsWith(runtime.path()));
        // The link must stand before the sender or the watcher is tried. Creating it also fails if
        // something already exists at that path, so asking for the folder's name must not have
        // created it.
        QVERIFY(QFile::link(elsewhere.path(), folder));

        QVERIFY(!Platform::BroadcastDeviceChange());
        Platform::TDeviceChangeNotifier notifier;
        QVERIFY(!notifier.IsWatching());

        // The link's target keeps its mode and gets no announcement.
        struct stat status {};
        QCOMPARE(::stat(target.constData(), &status), 0);
        // The mask strips the file type from st_mode and leaves only the permission bits to
        // compare.
        QCOMPARE(status.st_mode & 07777, 0755u);
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QVERIFY(QFileInfo(folder).isSymLink());
    }
};

QTEST_GUILESS_MAIN(TestDeviceChange)
#include "test_device_change.moc"
