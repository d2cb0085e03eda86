// The simulated libraries called from the program's two threads at once: the
// session worker and the GUI thread.

#include "device/api/remote_device_info.h"
#include "device/device_libraries.h"
#include "devsim/config_builder.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"

#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// The calls the GUI thread makes on its own: discovery, texts, keys, the
// driver's facts. True when all of them answered.
bool GuiThreadCalls(std::int32_t channel) {
    // Results are gathered with &=, which evaluates its right side even when ok is already false,
    // so one failed call does not keep the later ones from running against the other thread.
    bool ok = true;
    std::int32_t discovery = -1;
    ok &= RemoteLib.nvrDiscoveryOpen(&discovery) == NVR_OK;
    ok &= RemoteLib.nvrDiscoverySetAddresses(discovery, nullptr, 0) == NVR_OK;
    ok &= RemoteLib.nvrDiscoveryStart(discovery, 1, 1) == NVR_OK;
    std::vector<RemoteDeviceInfo> records;
    RemoteDeviceInfo record;
    // The loop ends at the first status other than NVR_OK, so a failure ends it just as the end of
    // the results does. The check that records is not empty tells a discovery that found nothing
    // from one that worked.
    while (RemoteLib.nvrDiscoveryGetResults(discovery, record.Bytes.data()) == NVR_OK)
        records.push_back(record);
    ok &= RemoteLib.nvrDiscoveryClose(discovery) == NVR_OK;
    ok &= !records.empty();
    ok &= RemoteLib.nvrDiscoveryStoreDevices(records.data(),
                                             static_cast<std::int32_t>(records.size())) == NVR_OK;
    char text[256];
    const NetAddress address = records.front().Address();
    ok &= RemoteLib.nvrStringFromAddress(text, 64, &address) == NVR_OK;
    // The temporary TConfigBuilder and its document live until the end of this full expression, so
    // the pointer stays valid during the call. The text buffer is used a second time here, now
    // with its whole 256 bytes.
    ok &=
        RemoteLib.nvrConfigVerifyXml(TConfigBuilder().Document().constData(), text, 256) == NVR_OK;
    char key[NVR_WPA_KEY_SIZE];
    ok &= RemoteLib.nvrNetworkGenerateWpaKeys("passphrase", "ssid", key) == NVR_OK;
    std::uint32_t serial = 0;
    ok &= BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_SERIAL_NO, &serial, 4) == BUS_OK;
    return ok;
}

} // namespace

// Each case gets its own home from init. The worker is a std::thread, and the test function itself
// plays the GUI thread.
class TestDevsimThreads : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;

private slots:
    // The inner parentheses make the assignment one macro argument whose value is tested, so a
    // null home fails the case before its body runs.
    void init() { QVERIFY((home = StartDevsimCase())); }
    void cleanup() { FinishDevsimCase(home); }

    // Device 10001 gets an answering time of 1000 ms and the worker asks it for its status.
    // Meanwhile this thread makes its calls with the channel of device 10002. Were a lock held
    // while the device takes its time, these calls would return only after the worker's, and done
    // would already be true.
    void slowDeviceDoesNotHoldUpTheGuiThread() {
        home->ChangeDevice(
            10001, [](Devsim::TDevice& device) { device.Timing[Devsim::TIME_INFO] = 1000; });
        // The handle is opened before the worker starts, so the worker's only library call is the
        // slow status call.
        std::int32_t handle = -1;
        QCOMPARE(RemoteLib.nvrConfigOpen(DevsimChannel(10001), NVR_MODE_READ, "", &handle),
                 NvrStatus(NVR_OK));
        std::atomic<bool> started{false};
        std::atomic<bool> done{false};
        std::thread worker([&] {
            std::int32_t state, tx, rx, channel, rssi, power;
            started = true;
            RemoteLib.nvrNetworkGetConnectionStatus(handle, &state, &tx, &rx, &channel, &rssi,
                                                    &power);
            done = true;
        });
        QTRY_VERIFY(started.load());
        QTest::qSleep(50); // the worker is inside the device's time by now
        // Everything the GUI thread does meanwhile answers before the device
        // has answered the worker.
        const bool answered = GuiThreadCalls(DevsimChannel(10002));
        // This must be read before join, since after join done is true in any case.
        const bool workerStillWaiting = !done.load();
        worker.join();
        // The results are checked only after join because a failing QVERIFY returns from the
        // function, and destroying a std::thread that is still joinable ends the program.
        QVERIFY(answered);
        QVERIFY(workerStillWaiting);
        QVERIFY(done.load());
    }

    // The worker rewrites the document of device 10001 while this thread adds flashes to device
    // 10002. Both devices live in one world, so a thread that wrote back an outdated copy would
    // show as a missing flash or an old name.
    void bothThreadsChangeTheWorld() {
        const std::int32_t channel = DevsimChannel(10001);
        const BusStatus leds = BusLib.busOpenChannel(DevsimChannel(10002), 0);
        QVERIFY(leds >= 0);
        constexpr int rounds = 40;
        // The worker counts its failures instead of using QCOMPARE, which on failure would only
        // return from the lambda.
        std::atomic<int> failures{0};
        std::thread worker([&] {
            for (int i = 0; i < rounds; ++i) {
                TConfigBuilder config;
                config.DeviceName = QStringLiteral("round %1").arg(i);
                std::int32_t handle = -1;
                char text[NVR_CONFIG_BUFFER_SIZE];
                std::int32_t state, tx, rx, ch, rssi, power;
                // The calls run in this order and stop at the first failure, so a round adds at
                // most one to failures.
                if (RemoteLib.nvrConfigOpen(channel, NVR_MODE_WRITE, "", &handle) != NVR_OK ||
                    RemoteLib.nvrConfigSet(handle, config.Document().constData()) != NVR_OK ||
                    RemoteLib.nvrConfigGet(handle, text, sizeof text) != NVR_OK ||
                    RemoteLib.nvrNetworkGetConnectionStatus(handle, &state, &tx, &rx, &ch, &rssi,
                                                            &power) != NVR_OK ||
                    RemoteLib.nvrConfigClose(handle) != NVR_OK)
                    ++failures;
            }
        });
        int guiFailures = 0;
        for (int i = 0; i < rounds; ++i) {
            // The second argument alternates between 0 and 1. A failed GuiThreadCalls skips the
            // flash of that round.
            if (!GuiThreadCalls(channel) || BusLib.nvFlashLeds(leds, i % 2, 300) != BUS_OK)
                ++guiFailures;
        }
        worker.join();
        QCOMPARE(failures.load(), 0);
        QCOMPARE(guiFailures, 0);
        // Neither thread's changes were lost.
        const Devsim::TWorld world = home->World();
        QVERIFY(world.FindDevice(10001)->Config());
        // The last round has i = 39, so this name must be the one that stays, and the 40 rounds
        // must have left 40 flashes.
        QCOMPARE(world.FindDevice(10001)->Config()->DeviceName, std::string("round 39"));
        QCOMPARE(world.FindDevice(10002)->Flashes.size(), size_t(rounds));
    }
};

QTEST_GUILESS_MAIN(TestDevsimThreads)
#include "test_devsim_threads.moc"
