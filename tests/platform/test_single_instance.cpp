#include "platform/single_instance.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir runtime;
    const QString name = QStringLiteral("NORVEL_TEST_INSTANCE");

    bool StartHolder(QProcess& holder) {
        holder.start(QStringLiteral(LOCK_HOLDER), {name});
        return holder.waitForStarted() && holder.waitForReadyRead(10000) &&
               holder.readLine().trimmed() == "locked";
    }

private slots:
    void initTestCase() {
        QVERIFY(runtime.isValid());
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        QCOMPARE(Platform::UserRuntimeDirectory(), runtime.path());
    }

    void secondLockIsRefused() {
        Platform::TSingleInstanceLock first(name);
        QVERIFY(first.Acquired());
        Platform::TSingleInstanceLock second(name);
        QVERIFY(!second.Acquired());
        QVERIFY(second.HeldByAnotherInstance());
        QVERIFY(second.ErrorString().isEmpty());
    }

    void releasedWithItsHolder() {
        {
            Platform::TSingleInstanceLock first(name);
            QVERIFY(first.Acquired());
        }
        Platform::TSingleInstanceLock again(name);
        QVERIFY(again.Acquired());
    }

    void crashedHolderLeavesNothingBehind() {
        QProcess holder;
        QVERIFY(StartHolder(holder));
        {
            Platform::TSingleInstanceLock refused(name);
            QVERIFY(!refused.Acquired());
        }
        holder.kill(); // SIGKILL: no clean-up of any kind
        QVERIFY(holder.waitForFinished());
        Platform::TSingleInstanceLock after(name);
        QVERIFY(after.Acquired());
    }

    void messagesFromAnotherProcess() {
        QList<quint32> received;
        Platform::TWindowMessageServer server(name, {0x8002},
                                              [&](quint32 message) { received.append(message); });
        QVERIFY(server.IsListening());
        QVERIFY(server.ServerPath().startsWith(runtime.path()));
        // Only the owner may connect to the socket.
        const QFileDevice::Permissions permissions = QFileInfo(server.ServerPath()).permissions();
        QVERIFY(!(permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther)));

        QVERIFY(Platform::SendWindowMessage(name, 0x8001)); // delivered, not allowed
        QVERIFY(Platform::SendWindowMessage(name, 0x8002));
        QTRY_COMPARE(received, QList<quint32>{0x8002});
        QTest::qWait(50);
        QCOMPARE(received, QList<quint32>{0x8002});
    }

    void lockThatCannotBeMadeIsNotAnotherInstance_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder") << "folder"
                                  << "Is a directory";
        QTest::newRow("a dangling link") << "link"
                                         << "it is a symbolic link";
    }
    void lockThatCannotBeMadeIsNotAnotherInstance() {
        QFETCH(QString, planted);
        QFETCH(QString, reason);
        const QString file = runtime.filePath(name + QStringLiteral(".lock"));
        QFile::remove(file);
        if (planted == QStringLiteral("folder"))
            QVERIFY(QDir().mkdir(file));
        else
            QVERIFY(QFile::link(runtime.filePath(QStringLiteral("nowhere")), file));
        Platform::TSingleInstanceLock lock(name);
        const bool acquired = lock.Acquired();
        QDir().rmdir(file);
        QFile::remove(file);
        QVERIFY(!acquired);
        QVERIFY(!lock.HeldByAnotherInstance());
        QCOMPARE(lock.ErrorString(),
                 QStringLiteral("The lock file %1 cannot be created: %2.").arg(file, reason));
        QVERIFY(!QFileInfo::exists(runtime.filePath(QStringLiteral("nowhere"))));
    }

    void noServerNoDelivery() {
        QVERIFY(!Platform::SendWindowMessage(QStringLiteral("NORVEL_NOBODY"), 0x8002, 200));
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
