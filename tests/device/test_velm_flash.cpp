/*
 * Runs a TVelmFlash session against a fake device library and checks what reaches that library and
 * what the session keeps afterwards. A typical test prepares statuses or blocked calls in the
 * fake, opens a session through OpenSession, posts an item and pumps events in WaitFor until the
 * session is idle. It then compares the session's state with the calls and values the fake
 * recorded. The fake, the installed clock and the collected trace lines are shared by the tests,
 * so init resets them before each one and cleanup detaches them afterwards.
 */
#include "core/startup_options.h"
#include "core/window_messages.h"
#include "device/velm_flash.h"
#include "message_counter.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/window_message.h"
#include "session_fixture.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The program's waiting pattern: poll until idle or until the limit (on the
// installed clock) has passed; a wait that runs out gives the item up.
bool WaitFor(TVelmFlash& session, std::uint64_t limitMs = 5000) {
    // The limit is measured on whichever clock is installed, so 5000 ms can be much shorter in
    // real time under a scaled clock, or pass only through pauses under a virtual one.
    const std::uint64_t start = Platform::Clock().TickCount();
    while (session.IsBusy()) {
        // No event loop runs while a test function executes, so anything queued for this thread is
        // delivered only by this call.
        QCoreApplication::processEvents();
        // The comparison is strict: at exactly limitMs the loop polls once more. A true result
        // means only that the item ended; its outcome is in LastStatus or Failed.
        if (Platform::Clock().TickCount() - start > limitMs) {
            session.Abandon();
            return false;
        }
    }
    return true;
}

} // namespace

// Qt Test runs all slots on one object, so the fields outlive the single test. State that a test
// changes here must be put back by init or cleanup, or it leaks into the next one.
class TestVelmFlash : public QObject {
    Q_OBJECT

    TFakeLibrary fake;
    // Pauses cost nothing; waits for the worker keep their real length.
    Platform::TInstantPauseClock fastClock;
    // Guards traces, because the sink may be called from the session's worker while a test is
    // reading the list.
    std::mutex traceMutex;
    std::vector<std::string> traces;

    // Gives null both when the wait runs out and when the open is refused, so callers check the
    // pointer before using it. Tests that examine a failed open build the session themselves,
    // since it is destroyed here.
    std::unique_ptr<TVelmFlash> OpenSession(const QString& password = QString()) {
        auto session = std::make_unique<TVelmFlash>();
        session->Channel = 2;
        session->Password = password;
        session->Open();
        if (!WaitFor(*session) || session->Failed())
            return nullptr;
        return session;
    }

    // Returns a copy taken under the lock. Trimming matters because contains() on a QStringList
    // compares whole lines, while filter() looks for a part of them.
    QStringList Traces() {
        std::lock_guard lock(traceMutex);
        QStringList lines;
        for (const std::string& line : traces)
            lines.append(QString::fromStdString(line).trimmed());
        return lines;
    }

private slots:
    void initTestCase() { QVERIFY(fake.Load()); }
    // Runs before each test and each data row. The old lines are cleared before the new sink is
    // installed, so a test sees only its own.
    void init() {
        fake.Reset();
        Platform::SetClock(&fastClock);
        {
            std::lock_guard lock(traceMutex);
            traces.clear();
        }
        Platform::SetDebugOutputSink([this](std::string_view line) {
            std::lock_guard lock(traceMutex);
            // The view does not own its characters, so the line is copied into a string.
            traces.emplace_back(line);
        });
    }
    // Qt Test also calls this after a failed check has left a test early, so a call still blocked
    // at that point is let go here.
    void cleanup() {
        fake.Release(nullptr);
        Platform::SetClock(nullptr);
        Platform::SetDebugOutputSink({});
        Platform::SetTraceEnabled(false);
    }

    void openPassesChannelAndPasswordButNeverTracesIt() {
        // Must come before the open, because the lines examined below are written during it.
        Platform::SetTraceEnabled(true);
        auto session = OpenSession(QStringLiteral("Café-Ø pass"));
        QVERIFY(session);
        QCOMPARE(session->OpenState(), std::uint8_t(OpenReading));
        QVERIFY(session->HasHandle());
        QCOMPARE(session->HostName(), QStringLiteral("nv-01045-012345"));
        // Starting at -1 keeps an open that was never recorded from passing as mode 0.
        char password[64];
        int mode = -1, channel = -1;
        fake.LastOpen(password, sizeof password, &mode, &channel);
        // The library receives one Latin-1 byte per character: é arrives as E9 and Ø as D8, not as
        // UTF-8 pairs.
        QCOMPARE(QByteArray(password), QByteArray("Caf\xe9-\xd8 pass"));
        QCOMPARE(mode, 0);
        QCOMPARE(channel, 2);
        const QStringList lines = Traces();
        QVERIFY(lines.filter(QStringLiteral("nvrConfigOpen")).size() == 1);
        QVERIFY(lines.filter(QStringLiteral("nvrConfigOpen"))[0].contains(
            QStringLiteral("nv-01045-012345")));
        // Searches for the plain ASCII tail of the password, which would show up whatever encoding
        // the accented letters had in a trace.
        QVERIFY(lines.filter(QStringLiteral("pass")).isEmpty());
    }

    void refusedOpenLeavesTheSessionClosed() {
        fake.QueueOpenStatus(NVR_ERR_PASSWORD);
        auto session = std::make_unique<TVelmFlash>();
        session->Open();
        // A refused open is still a finished item, so the wait succeeds and the refusal appears
        // only in the status.
        QVERIFY(WaitFor(*session));
        QCOMPARE(session->LastStatus(), NVR_ERR_PASSWORD);
        QVERIFY(session->Failed());
        QCOMPARE(session->OpenState(), std::uint8_t(OpenClosed));
        QVERIFY(!session->HasHandle());
    }

    void readConfig_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("read") << 0 << QByteArray("<NORVEL><VERSION>4.3</VERSION></NORVEL>");
        QTest::newRow("blank") << int(NVR_ERR_BLANK) << QByteArray();
        QTest::newRow("damaged") << int(NVR_ERR_CHECKSUM) << QByteArray();
    }
    void readConfig() {
        QFETCH(int, status);
        QFETCH(QByteArray, text);
        // The fake holds a document in every row, so the empty text expected for the failing rows
        // must follow from the status.
        fake.SetConfig("<NORVEL><VERSION>4.3</VERSION></NORVEL>");
        fake.SetStatus("nvrConfigGet", status);
        auto session = OpenSession();
        QVERIFY(session);
        session->ReadConfig();
        QVERIFY(WaitFor(*session));
        QCOMPARE(session->LastStatus(), status);
        QCOMPARE(session->ConfigText(), text);
        QCOMPARE(session->ConfigTextEmpty(), text.isEmpty());
    }

    void itemsWithoutHandleCallNothing() {
        auto session = std::make_unique<TVelmFlash>();
        fake.QueueOpenStatus(-1);
        session->Open();
        QVERIFY(WaitFor(*session));
        QCOMPARE(session->LastStatus(), -1);
        // Each item is waited for before the next is posted. WriteConfig needs an argument and
        // therefore follows separately.
        for (auto post : {&TVelmFlash::ReadConfig, &TVelmFlash::ClearConfig, &TVelmFlash::Close}) {
            (session.get()->*post)();
            QVERIFY(WaitFor(*session));
        }
        QVERIFY(session->ConfigTextEmpty()); // the read still took an empty text
        session->WriteConfig("<NORVEL/>");
        QVERIFY(WaitFor(*session));
        QCOMPARE(session->LastStatus(), -1); // unchanged
        // Counts cannot be negative, so a sum of zero proves that none of the four functions was
        // called.
        QCOMPARE(fake.Calls("nvrConfigGet") + fake.Calls("nvrConfigClear") +
                     fake.Calls("nvrConfigClose") + fake.Calls("nvrConfigSet"),
                 0);
    }

    void writeIsCutAt65535Characters() {
        auto session = OpenSession();
        QVERIFY(session);
        // OpenSession opens for reading; the write needs the session in OpenWriting first.
        session->ReopenForWrite();
        QVERIFY(WaitFor(*session));
        QCOMPARE(session->OpenState(), std::uint8_t(OpenWriting));
        session->WriteConfig(QByteArray(70000, 'x'));
        QVERIFY(WaitFor(*session));
        QVERIFY(!session->Failed());
        // Large enough for all 70000 characters and a terminator, so a result of 65535 comes from
        // the session's cut and not from this buffer.
        std::vector<char> written(70001);
        QCOMPARE(fake.Written(written.data(), written.size()), size_t(65535));
    }

    void openModes() {
        auto session = OpenSession();
        QVERIFY(session);
        int mode = -1, channel = -1;
        char password[8];
        session->OpenForErase();
        QVERIFY(WaitFor(*session));
        fake.LastOpen(password, sizeof password, &mode, &channel);
        QCOMPARE(mode, 2);
        // Erasing also ends in OpenWriting, so the state does not tell it from a write open. The
        // mode does: 2 here, 1 below.
        QCOMPARE(session->OpenState(), std::uint8_t(OpenWriting));
        QCOMPARE(fake.Calls("nvrConfigClose"), 1);
        session->Post(wiOpenWrite); // opens without closing first
        QVERIFY(WaitFor(*session));
        fake.LastOpen(password, sizeof password, &mode, &channel);
        QCOMPARE(mode, 1);
        // Still the one close made by OpenForErase.
        QCOMPARE(fake.Calls("nvrConfigClose"), 1);
        session->ClearConfig();
        QVERIFY(WaitFor(*session));
        QCOMPARE(fake.Calls("nvrConfigClear"), 1);
        session->Close();
        QVERIFY(WaitFor(*session));
        QCOMPARE(session->OpenState(), std::uint8_t(OpenClosed));
        QVERIFY(!session->HasHandle());
    }

    void reopenOfAClosedSessionDoesNotPause() {
        Platform::TVirtualClock clock;
        Platform::SetClock(&clock);
        auto session = std::make_unique<TVelmFlash>();
        const std::uint64_t start = Platform::Clock().TickCount();
        session->Reopen();
        // The limit counts virtual time, so it has to exceed the pauses of the item itself.
        QVERIFY(WaitFor(*session, 30000));
        QVERIFY(!session->Failed());
        QCOMPARE(session->OpenState(), std::uint8_t(OpenReading));
        const std::uint64_t elapsed = Platform::Clock().TickCount() - start;
        QCOMPARE(elapsed, std::uint64_t(1000)); // the pause after the attempt only
        QCOMPARE(fake.Calls("nvrConfigOpen"), 1);
        // The session is destroyed before its clock is replaced, and the local clock must not stay
        // installed after this function.
        session.reset();
        Platform::SetClock(&fastClock);
        QVERIFY(!Traces().contains(QStringLiteral("Sleep 4s")));
    }

    void reopenGivesUpAfterTwentySeconds() {
        // Only the pauses move this clock: exactly 21 attempts fit.
        Platform::TVirtualClock clock;
        Platform::SetClock(&clock);
        Platform::SetTraceEnabled(true);
        auto session = OpenSession();
        QVERIFY(session);
        // Set only after OpenSession, so the first open succeeds and each later attempt fails.
        fake.SetStatus("nvrConfigOpen", -1); // the device does not come back
        const std::uint64_t start = Platform::Clock().TickCount();
        session->Reopen();
        QVERIFY(WaitFor(*session, 40000));
        const std::uint64_t elapsed = Platform::Clock().TickCount() - start;
        // Leaves out the successful open made by OpenSession.
        const int attempts = fake.Calls("nvrConfigOpen") - 1;
        QCOMPARE(attempts, 21);
        // With 1000 ms after each attempt, they start at 0, 1000, ... 20000 ms counted from the
        // first, which makes 21. The extra 5000 ms belong to reopening an open session; the closed
        // one in the previous test had none.
        QCOMPARE(elapsed, std::uint64_t(5000 + 21 * 1000));
        QCOMPARE(session->LastStatus(), -1);
        QCOMPARE(session->OpenState(), std::uint8_t(OpenClosed));
        Platform::SetClock(&fastClock);
        const QStringList lines = Traces();
        QVERIFY(lines.contains(QStringLiteral("Sleep 4s")));
        QVERIFY(lines.contains(QStringLiteral("FLastNvrStatus -1")));
        QVERIFY(lines.contains(QStringLiteral("WARNING trying to use unassigned handle 3")));
    }

    void removalIsReportedOnce() {
        TMessageCounter window;
        Platform::SetMainWindow(&window);
        auto session = OpenSession();
        QVERIFY(session);
        fake.SetStatus("nvrConfigGet", NVR_ERR_DEVICE_REMOVED);
        fake.SetStatus("nvrNetworkConnectionTest(1)", NVR_ERR_DEVICE_REMOVED);
        session->ReadConfig();
        QVERIFY(WaitFor(*session));
        session->ConnectionTestOn();
        QVERIFY(WaitFor(*session));
        // Shows that the second call met the removal too, so a single message is not due to that
        // call succeeding.
        QCOMPARE(session->LastStatus(), NVR_ERR_DEVICE_REMOVED);
        // Delivers messages still queued, so that a second report would be counted before the
        // window is detached.
        QCoreApplication::processEvents();
        Platform::SetMainWindow(nullptr);
        QCOMPARE(window.Messages, QList<quint32>{WM_DEVICE_REMOVED});
    }

    void timedOutWaitThenNewItem() {
        auto session = OpenSession();
        QVERIFY(session);
        fake.SetConfig("<NORVEL>stale</NORVEL>");
        fake.Block("nvrConfigGet");
        // Holds the second item inside its call, so the session can be examined after the first
        // has ended but before the second has.
        fake.Block("nvrNetworkGetAddressInfo");
        session->ReadConfig();
        // Makes sure the worker is inside nvrConfigGet, so the wait below gives up a running item
        // and not one still pending.
        fake.WaitBlocked();
        QVERIFY(!WaitFor(*session, 100)); // the caller gives up
        DeviceAddressInfo record;
        session->ReadAddressInfo(&record);
        fake.Release("nvrConfigGet");
        // The old item's completion is not the new one's.
        QTRY_COMPARE(fake.Calls("nvrNetworkGetAddressInfo"), 1);
        QVERIFY(session->IsBusy());
        // Type 0 shows that the end of the old read wrote nothing into the new item's record.
        QCOMPARE(record.Address.Type, 0u);
        fake.Release(nullptr);
        QVERIFY(WaitFor(*session));
        QCOMPARE(record.Address.Type, std::uint32_t(NET_ADDRESS_IPV4));
        QCOMPARE(record.Address.Bytes[3], std::uint8_t(20));
        QCOMPARE(record.UsesDhcp, std::uint8_t(1));
        QVERIFY(session->AddressInfoTarget() == nullptr);
        // The read finished for nobody: its document is not taken over.
        QVERIFY(session->ConfigTextEmpty());
    }

    void lateResultNeverReachesAnAbandonedTarget() {
        auto session = OpenSession();
        QVERIFY(session);
        fake.Block("nvrWlanGetScanResults");
        auto network = std::make_unique<TWirelessNetwork>();
        session->GetScanResult(network.get());
        fake.WaitBlocked();
        QVERIFY(!WaitFor(*session, 100));
        // Frees the memory while the library call is still blocked. A result delivered to the old
        // pointer would now write into freed memory, so giving up must drop the target.
        network.reset(); // the caller's variable is gone
        fake.Release(nullptr);
        QVERIFY(WaitFor(*session));
        QVERIFY(session->NetworkTarget() == nullptr);
    }

    void stopDuringALongItem() {
        // Stop's 5 s limit takes 50 ms.
        Platform::TScaledClock scaled(100.0);
        // Installed before OpenSession, so the 5000 ms limit there also lasts only 50 ms of real
        // time.
        Platform::SetClock(&scaled);
        auto session = OpenSession();
        QVERIFY(session);
        fake.Block("nvrConfigGet");
        session->ReadConfig();
        fake.WaitBlocked();
        const std::uint64_t start = Platform::Clock().TickCount();
        session.reset(); // Stop gives up after 5000 ms; the worker keeps its state
        const std::uint64_t elapsed = Platform::Clock().TickCount() - start;
        // The lower bound proves that the destructor waited its full limit. The upper one allows
        // 100 ms of real time for scheduling delays.
        QVERIFY2(elapsed >= 5000 && elapsed < 15000, qPrintable(QString::number(elapsed)));
        fake.Release(nullptr);
        // The call has returned once nothing is blocked, but the worker still has steps to run
        // after it.
        QTRY_COMPARE(fake.BlockedNow(), 0);
        QTest::qWait(50); // let the worker publish into its own state and end
        Platform::SetClock(&fastClock);
    }

    void liveInfoFillsTheBlock() {
        auto session = OpenSession();
        QVERIFY(session);
        // The fake's round-trip samples count up from 10. Place 13 therefore holds 10 + 13 = 23,
        // and place 0 holds 10, which shows that the first samples are kept, not the last.
        fake.SetSampleCount(20); // more samples than places
        LiveLinkInfo block;
        session->ReadLiveInfo(&block);
        QVERIFY(WaitFor(*session));
        QCOMPARE(block.NetworkState, std::uint8_t(10));
        QCOMPARE(block.TxRate, 54000);
        QCOMPARE(block.RxRate, 11000);
        QCOMPARE(block.RadioChannel, std::uint8_t(6));
        QCOMPARE(block.Rssi, std::int8_t(-60));
        QCOMPARE(block.TxPower, std::int8_t(15));
        QCOMPARE(block.RssiSamples[13], std::int8_t(-63));
        QCOMPARE(block.RttSamples[0], std::uint8_t(10));
        QCOMPARE(block.RttSamples[13], std::uint8_t(23));
        QCOMPARE(block.Address.Bytes[0], std::uint8_t(192));
        QCOMPARE(block.UsesDhcp, std::uint8_t(1));
        QVERIFY(session->LiveInfoTarget() == nullptr);

        // Fewer samples: the places behind them are cleared.
        fake.SetSampleCount(2);
        fake.SetStatus("nvrNetworkGetAddressInfo", -1);
        session->ReadLiveInfo(&block);
        QVERIFY(WaitFor(*session));
        QCOMPARE(block.RttSamples[1], std::uint8_t(11));
        // This place held 12 after the first read, so zero proves it was cleared and not just left
        // alone.
        QCOMPARE(block.RttSamples[2], std::uint8_t(0));
        QCOMPARE(session->LastStatus(), -1);                 // the address call's status remains
        QCOMPARE(block.Address.Bytes[0], std::uint8_t(192)); // copied whatever the status
    }

    void liveInfoWaitsForAnOpenSession() {
        auto session = std::make_unique<TVelmFlash>();
        LiveLinkInfo block;
        session->ReadLiveInfo(&block);
        QVERIFY(WaitFor(*session));
        QCOMPARE(fake.Calls("nvrNetworkGetConnectionStatus"), 0);
        QCOMPARE(session->LiveInfoTarget(), &block); // kept for a later item
        session->Open();
        QVERIFY(WaitFor(*session));
        // Posts the bare item without a target; it uses the pointer kept from the earlier call.
        session->Post(wiLiveInfo);
        QVERIFY(WaitFor(*session));
        QCOMPARE(block.NetworkState, std::uint8_t(10));
    }

    // Unlike the live block, which takes the address whatever the status, a separate record stays
    // untouched on failure. The target is dropped all the same.
    void addressFailureLeavesTheRecord() {
        auto session = OpenSession();
        QVERIFY(session);
        fake.SetStatus("nvrNetworkGetAddressInfo", -1);
        DeviceAddressInfo record;
        session->ReadAddressInfo(&record);
        QVERIFY(WaitFor(*session));
        QCOMPARE(record.Address.Type, 0u);
        QVERIFY(session->AddressInfoTarget() == nullptr);
    }

    void scanning() {
        auto session = OpenSession();
        QVERIFY(session);
        session->StartScan(2, 3, 1); // reaches the library as (1, 2, 3)
        QVERIFY(WaitFor(*session));
        // The three arguments come back as the digits of the status, so exchanged arguments would
        // give another number.
        QCOMPARE(session->LastStatus(), 123);

        // The queued status serves one call only; the second GetScanResult below succeeds.
        fake.QueueScanStatus(NVR_ERR_NO_RESULT);
        TWirelessNetwork network;
        session->GetScanResult(&network);
        QVERIFY(WaitFor(*session));
        QCOMPARE(session->LastStatus(), NVR_ERR_NO_RESULT);
        QVERIFY(network.SSID.isEmpty());
        QVERIFY(session->NetworkTarget() == nullptr);

        session->GetScanResult(&network);
        QVERIFY(WaitFor(*session));
        // 32 characters is the longest SSID that 802.11 allows, so the name has to survive at full
        // length.
        QCOMPARE(network.SSID, QString(32, QLatin1Char('S')));
        QCOMPARE(network.Rssi, std::int8_t(-60));
        QCOMPARE(network.Channel, std::uint8_t(11));
        QCOMPARE(network.Capability, std::uint16_t(0x11));
        QCOMPARE(network.RsnInfo.ListCipherAuth, 0x4Au);
        QCOMPARE(network.MacAddressText(), QStringLiteral("00:1a:2b:3c:4d:5e"));
    }

    void connectionTest() {
        auto session = OpenSession();
        QVERIFY(session);
        session->ConnectionTestOn();
        QVERIFY(WaitFor(*session));
        session->ConnectionTestOff();
        QVERIFY(WaitFor(*session));
        // The fake's counter names include the argument, which keeps switching on and off apart.
        QCOMPARE(fake.Calls("nvrNetworkConnectionTest(1)"), 1);
        QCOMPARE(fake.Calls("nvrNetworkConnectionTest(0)"), 1);
    }

    void unknownWorkItemEndsTheWorker() {
        auto session = OpenSession();
        QVERIFY(session);
        session->Post(15);
        // The worker ends without completing the item, so the session stays busy until the wait
        // gives it up.
        QVERIFY(!WaitFor(*session, 200));
        QTRY_VERIFY(Traces().contains(QStringLiteral("Unknown work item")));
        session->ReadConfig(); // nobody runs it
        QVERIFY(!WaitFor(*session, 200));
        QCOMPARE(fake.Calls("nvrConfigGet"), 0);
    }
};

// Creates the QCoreApplication that processEvents relies on. The moc include has to follow because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestVelmFlash)
#include "test_velm_flash.moc"
