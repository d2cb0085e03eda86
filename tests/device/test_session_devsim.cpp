// The device session against the simulated devices.

#include "core/window_messages.h"
#include "device/session_wait.h"
#include "device/velm_flash.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"
#include "message_counter.h"
#include "platform/clock.h"
#include "platform/window_message.h"

#include <QCoreApplication>
#include <QSet>
#include <QTest>

#include <memory>

namespace {

// The simulated world has to hold these devices in the states the tests count on: a readable
// document, a password, a blank area and a damaged one.
constexpr std::uint32_t UsbCorvanePlus = 10001;
constexpr std::uint32_t UsbWithPassword = 10002;
constexpr std::uint32_t UsbBlank = 10003;
constexpr std::uint32_t UsbDamaged = 10004;

} // namespace

// Work on a session runs in two steps: a method or Post starts an item, and WaitForSession waits
// until it is done. LastStatus and anything the item fills in are read only after that wait. Run
// joins these steps for items without arguments; the others are started and awaited by hand.
class TestSessionDevsim : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    Platform::TInstantPauseClock fastClock; // pauses cost nothing

    // Only fills in the channel and the password. Nothing is opened until the test starts an open
    // itself, so it can still change the password or set the expected serial first.
    std::unique_ptr<TVelmFlash> Session(std::uint32_t serial, const QString& password = {}) {
        auto session = std::make_unique<TVelmFlash>();
        session->Channel = DevsimChannel(serial);
        session->Password = password;
        return session;
    }

    // The program's wait: 5 s, 20 s for the reopen after a restart.
    static std::int32_t Run(TVelmFlash& session, void (TVelmFlash::*item)(),
                            std::uint64_t limitMs = 5000) {
        (session.*item)();
        // When the wait fails, 1 is returned instead of LastStatus, which could still be the
        // status of an earlier item.
        if (!WaitForSession(session, limitMs))
            return 1;
        return session.LastStatus();
    }

private slots:
    void init() {
        home = StartDevsimCase();
        QVERIFY(home);
        // The pause before the reopen costs nothing.
        Platform::SetClock(&fastClock);
    }
    void cleanup() {
        Platform::SetClock(nullptr);
        home.reset();
    }

    void opensWithTheDevicePassword() {
        // Taken from the simulated device, so the test follows the world's data. The check below
        // makes sure the device has a password at all, or the wrong one would prove nothing.
        const QString password = QString::fromStdString(home->Device(UsbWithPassword).Password);
        QVERIFY(!password.isEmpty());
        auto session = Session(UsbWithPassword, QStringLiteral("wrong"));
        QCOMPARE(Run(*session, &TVelmFlash::Open), NVR_ERR_PASSWORD);
        QCOMPARE(session->OpenState(), std::uint8_t(OpenClosed));
        // The same session is used again: a refused open leaves it closed, and the next Open takes
        // the password as it is then.
        session->Password = password;
        QCOMPARE(Run(*session, &TVelmFlash::Open), NVR_OK);
        QCOMPARE(session->OpenState(), std::uint8_t(OpenReading));
        QVERIFY(!session->HostName().isEmpty());
    }

    // All three devices open normally; only the read tells a good area from a blank or damaged
    // one.
    void readsTheParameterArea_data() {
        QTest::addColumn<quint32>("serial");
        QTest::addColumn<int>("status");
        QTest::newRow("document") << quint32(UsbCorvanePlus) << 0;
        QTest::newRow("blank") << quint32(UsbBlank) << int(NVR_ERR_BLANK);
        QTest::newRow("damaged") << quint32(UsbDamaged) << int(NVR_ERR_CHECKSUM);
    }
    void readsTheParameterArea() {
        QFETCH(quint32, serial);
        QFETCH(int, status);
        auto session = Session(serial);
        QCOMPARE(Run(*session, &TVelmFlash::Open), NVR_OK);
        QCOMPARE(Run(*session, &TVelmFlash::ReadConfig), status);
        // After a failed read the session holds no text, so a caller can't mistake a partial or
        // damaged document for a good one.
        QCOMPARE(session->ConfigText().contains("<NORVEL>"), status == 0);
        QCOMPARE(session->ConfigTextEmpty(), status != 0);
    }

    void addressesAndLiveInfo() {
        auto session = Session(UsbCorvanePlus);
        QCOMPARE(Run(*session, &TVelmFlash::Open), NVR_OK);
        DeviceAddressInfo addresses;
        // The item writes through this pointer while it runs, so the struct must outlive the wait
        // and be read only afterwards.
        session->ReadAddressInfo(&addresses);
        QVERIFY(WaitForSession(*session));
        QCOMPARE(AddressText(addresses.Address), QStringLiteral("192.168.1.21"));
        // Put in upper case first, so the check doesn't depend on the case of the hexadecimal
        // digits.
        QCOMPARE(AddressText(addresses.MacAddress).toUpper(), QStringLiteral("00:0C:6E:10:00:01"));
        QCOMPARE(addresses.UsesDhcp, std::uint8_t(1));
        QCOMPARE(Run(*session, &TVelmFlash::ConnectionTestOn), NVR_OK);
        LiveLinkInfo live;
        // The live values are read while the connection test is on, between ConnectionTestOn and
        // ConnectionTestOff.
        session->ReadLiveInfo(&live);
        QVERIFY(WaitForSession(*session));
        QCOMPARE(live.NetworkState, std::uint8_t(10));
        QCOMPARE(live.RadioChannel, std::uint8_t(6));
        QVERIFY(live.Rssi < 0 && live.Rssi > -100);
        QCOMPARE(live.Address.Bytes[3], std::uint8_t(21));
        QCOMPARE(Run(*session, &TVelmFlash::ConnectionTestOff), NVR_OK);
    }

    void scansTheNetworksInRange() {
        auto session = Session(UsbCorvanePlus);
        QCOMPARE(Run(*session, &TVelmFlash::Open), NVR_OK);
        session->StartScan(2, 3, 1); // active scan in the world region
        QVERIFY(WaitForSession(*session));
        QCOMPARE(session->LastStatus(), NVR_OK);
        QSet<QString> ssids;
        // Each request fetches one network. No result yet means asking again, and any other status
        // but OK ends the loop. The bound of 100 also counts the requests without a result, so a
        // scan that never ends can't hang the test. The set absorbs a network reported twice.
        for (int request = 0; request < 100; ++request) {
            TWirelessNetwork network;
            session->GetScanResult(&network);
            QVERIFY(WaitForSession(*session));
            const std::int32_t status = session->LastStatus();
            if (status == NVR_ERR_NO_RESULT)
                continue;
            if (status != NVR_OK)
                break;
            ssids.insert(network.SSID);
        }
        QVERIFY(ssids.contains(QStringLiteral("NorvelLab")));
        // This name has 32 characters, the most an SSID can have, so it shows that a full-length
        // name arrives uncut.
        QVERIFY(ssids.contains(QStringLiteral("Norvel-Field-Test-Network-32chr!")));
    }

    void writesAndComesBackAfterTheRestart() {
        auto session = Session(UsbCorvanePlus);
        QCOMPARE(Run(*session, &TVelmFlash::Open), NVR_OK);
        QCOMPARE(Run(*session, &TVelmFlash::ReadConfig), NVR_OK);
        const QByteArray document =
            session->ConfigText().replace("Corvane Lab Bench", "Renamed Bench");
        QCOMPARE(Run(*session, &TVelmFlash::ReopenForWrite), NVR_OK);
        // WriteConfig takes an argument and so doesn't fit Run, which calls members without any;
        // the wait and the status check are therefore written out.
        session->WriteConfig(document);
        QVERIFY(WaitForSession(*session));
        QCOMPARE(session->LastStatus(), NVR_OK);
        // The write restarts the device, so this reopen gets 20 seconds instead of the usual 5.
        QCOMPARE(Run(*session, &TVelmFlash::Reopen, 20000), NVR_OK);
        // Read again from the reopened device, so the text compared below is what the device
        // stored and not what was sent.
        QCOMPARE(Run(*session, &TVelmFlash::ReadConfig), NVR_OK);
        QVERIFY(session->ConfigText().contains("Renamed Bench"));
    }

    // An open is kept only when the device that answers on the channel says
    // it is the expected one; another one is closed again before anything
    // of it is read or changed, in every open mode.
    void opensOnlyTheExpectedDevice_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<quint32>("expected");
        QTest::addColumn<int>("status");
        const quint32 other = UsbBlank;
        // Four open modes with two serials each give eight rows. The other serial belongs to a
        // device that exists, but not on the channel being opened.
        for (const auto& [code, name] :
             {std::pair{int(wiOpen), "read"}, std::pair{int(wiReopenWrite), "write"},
              std::pair{int(wiReopenErase), "erase"}, std::pair{int(wiReopen), "reopen"}}) {
            QTest::addRow("%s, the expected device", name)
                << code << quint32(UsbCorvanePlus) << int(NVR_OK);
            QTest::addRow("%s, another device", name) << code << other << int(SessionOtherDevice);
        }
    }
    void opensOnlyTheExpectedDevice() {
        QFETCH(int, code);
        QFETCH(quint32, expected);
        QFETCH(int, status);
        auto session = Session(UsbCorvanePlus);
        session->ExpectedSerial = expected;
        // Posting the bare code lets one test body go through each open mode.
        session->Post(std::uint8_t(code));
        QVERIFY(WaitForSession(*session));
        QCOMPARE(session->LastStatus(), status);
        // The serial of the device that answered is kept even when the open is refused, so a
        // caller can tell which device it met.
        QCOMPARE(session->OpenedSerial(), quint32(UsbCorvanePlus));
        QCOMPARE(session->HasHandle(), status == NVR_OK);
        QCOMPARE(session->OpenState() != OpenClosed, status == NVR_OK);
        if (status != NVR_OK) {
            // Nothing can be done with the other device afterwards.
            session->ClearConfig();
            QVERIFY(WaitForSession(*session));
            // The device itself is examined rather than the status: its document is still there,
            // so the erase didn't reach it.
            QCOMPARE(home->Device(UsbCorvanePlus).Area, Devsim::TAreaState::Document);
        }
    }

    void erasesWhateverThePassword() {
        auto session = Session(UsbWithPassword, QStringLiteral("forgotten"));
        // Opening for erase succeeds with a wrong password, where the plain Open above is refused.
        QCOMPARE(Run(*session, &TVelmFlash::OpenForErase), NVR_OK);
        QCOMPARE(Run(*session, &TVelmFlash::ClearConfig), NVR_OK);
        // The erased device is opened with an empty password, and the blank status that follows
        // proves that the area is gone.
        session->Password.clear();
        QCOMPARE(Run(*session, &TVelmFlash::Reopen, 20000), NVR_OK);
        QCOMPARE(Run(*session, &TVelmFlash::ReadConfig), NVR_ERR_BLANK);
    }

    void unplugDuringTheSessionIsReportedOnce() {
        TMessageCounter window;
        Platform::SetMainWindow(&window);
        auto session = Session(UsbCorvanePlus);
        QCOMPARE(Run(*session, &TVelmFlash::Open), NVR_OK);
        // Unplugged only after the open has succeeded, so the loss is met in the middle of a
        // session.
        home->ChangeDevice(UsbCorvanePlus, [](Devsim::TDevice& device) { device.Plugged = false; });
        QCOMPARE(Run(*session, &TVelmFlash::ReadConfig), NVR_ERR_DEVICE_REMOVED);
        // A second item fails in the same way but must not post a second message.
        QCOMPARE(Run(*session, &TVelmFlash::ConnectionTestOn), NVR_ERR_DEVICE_REMOVED);
        // The messages are posted as events and reach the counter only when the event loop runs,
        // so this has to come before the comparison.
        QCoreApplication::processEvents();
        Platform::SetMainWindow(nullptr);
        // Comparing the whole list checks the number of messages as well as the kind: exactly one
        // is expected.
        QCOMPARE(window.Messages, QList<quint32>{WM_DEVICE_REMOVED});
    }
};

// The core application created here provides the event loop that processEvents needs.
QTEST_GUILESS_MAIN(TestSessionDevsim)
#include "test_session_devsim.moc"
