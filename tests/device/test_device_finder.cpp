// The device finder's rules without a window, against the simulated devices:
// discovery, the refusals and the connection request's states.

#include "device/device_finder.h"
#include "device/device_libraries.h"
#include "device/device_snapshot.h"
#include "device/eligibility.h"
#include "device/net_address.h"
#include "device/products.h"
#include "device/velm.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"
#include "platform/clock.h"

#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// The simulated world must hold both serial numbers; a discovery with no host named finds each of
// them.
constexpr std::uint32_t UsbCorvanePlus = 10001; // on USB and on the LAN
constexpr std::uint32_t LanCorvane = 10006;     // discovery only, free

// Compares serial numbers alone, so a record with the right serial counts as found whatever else
// it says.
bool Found(const TDiscovery& discovery, std::uint32_t serial) {
    return std::any_of(
        discovery.Devices.begin(), discovery.Devices.end(),
        [&](const RemoteDeviceInfo& record) { return record.SerialNumber() == serial; });
}

// The revision is stored with the major number at the top: 1.8.766 becomes 1 at index 3, 8 at
// index 2 and 766 at index 0. Index 1 keeps the value TVelm starts with.
TVelm Descriptor(std::int32_t hwType, int major, int minor, int build) {
    TVelm device;
    device.HWType = hwType;
    device.FirmwareRevision[3] = std::uint16_t(major);
    device.FirmwareRevision[2] = std::uint16_t(minor);
    device.FirmwareRevision[0] = std::uint16_t(build);
    return device;
}

} // namespace

// Qt Test runs all the test functions on one object, so init has to rebuild what an earlier test
// changed: the simulated home, the snapshot and the finder. Tests change the world through home,
// let program time pass through clock, and then read the outcome from both the finder and the
// snapshot.
class TestDeviceFinder : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;
    // Not set back between tests: it keeps the time that earlier tests slept. Checks therefore
    // compare with the current tick or take a difference, and don't expect a fixed tick.
    Platform::TVirtualClock clock;
    // The finder writes its request state into this very object, which is why tests read
    // ConnectStartTick here. It is declared before the finder so that it is destroyed after it.
    TDeviceSnapshot snapshot;
    std::unique_ptr<TDeviceFinder> finder;

    // Discovers into the snapshot and asks for the LAN device's connection.
    void RequestLanCorvane() {
        // The request needs a record held by the snapshot, so the discovery has to be kept before
        // the device is looked up.
        snapshot.Keep(TDeviceFinder::Discover({}).Devices);
        RemoteDeviceInfo* record = snapshot.FindRemoteDevice(LanCorvane);
        QVERIFY(record);
        // Checked before the request as well, so that the flag seen afterwards can only come from
        // RequestConnections.
        QVERIFY(!home->Device(LanCorvane).ConnectRequest);
        finder->RequestConnections({record});
        QVERIFY(home->Device(LanCorvane).ConnectRequest);
        QVERIFY(finder->Awaiting());
        QCOMPARE(finder->LastRequest()->Serial, LanCorvane);
        QCOMPARE(finder->LastRequest()->DeviceName,
                 QString::fromStdString(home->Device(LanCorvane).EffectiveDeviceName()));
    }

    // Sets how long the simulated device takes to connect. An hour, 3600000, keeps a request
    // waiting for the whole test, while 0 lets it connect at the first opportunity. Tests call it
    // before they make the request.
    void ConnectAfter(int ms) {
        home->ChangeDevice(LanCorvane, [ms](Devsim::TDevice& device) {
            device.Timing[Devsim::TIME_CONNECT] = ms;
        });
    }

private slots:
    void init() {
        home = StartDevsimCase();
        QVERIFY(home);
        // All simulated delays start at zero; a test that needs a slow device sets its own delay
        // after this.
        home->Change([](Devsim::TWorld& world) { world.Timing.fill(0); });
        clock.Sleep(1000); // no request starts at tick 0
        Platform::SetClock(&clock);
        snapshot = TDeviceSnapshot{};
        // A new finder for each test, so no request is carried over from the one before.
        finder = std::make_unique<TDeviceFinder>(snapshot);
    }
    void cleanup() {
        // The finder goes first, while the simulated home it worked with still exists.
        finder.reset();
        Platform::SetClock(nullptr);
        FinishDevsimCase(home);
    }

    void discoveryFindsTheLanDevices() {
        const TDiscovery found = TDeviceFinder::Discover({});
        QVERIFY(Found(found, LanCorvane));
        QVERIFY(Found(found, UsbCorvanePlus));
        QVERIFY(!found.HostAddress);
    }

    void namedHostIsLookedUp_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        QTest::newRow("name") << "localhost"
                              << "127.0.0.1";
        QTest::newRow("address text") << "127.0.0.2"
                                      << "127.0.0.2";
        // What the edit shows after a search is no host name.
        QTest::newRow("not a name") << "localhost 127.0.0.1" << QString();
    }
    void namedHostIsLookedUp() {
        QFETCH(QString, host);
        QFETCH(QString, address);
        TDiscoveryRequest request;
        request.Host = host;
        const TDiscovery found = TDeviceFinder::Discover(request);
        // A missing address is turned into a null string, which is what the row with no valid name
        // expects.
        QCOMPARE(found.HostAddress ? AddressText(*found.HostAddress) : QString(), address);
        // The default addresses are asked all the same.
        QVERIFY(Found(found, LanCorvane));
    }

    // A device on another subnet answers only where it is asked by name.
    void namedHostOnAnotherSubnetIsFound() {
        home->ChangeDevice(LanCorvane,
                           [](Devsim::TDevice& device) { device.Dhcp.Address = 0x0A090807; });
        // Without this check the second discovery would prove little, as the device might have
        // been found without its name.
        QVERIFY(!Found(TDeviceFinder::Discover({}), LanCorvane));
        TDiscoveryRequest request;
        request.Host = QStringLiteral("10.9.8.7");
        QVERIFY(Found(TDeviceFinder::Discover(request), LanCorvane));
    }

    // Discovery gives every device the library reports, and the snapshot
    // keeps them all: the command line finds and connects any of them.
    void discoveryIsNotBoundBySnapshot() {
        home->Change([](Devsim::TWorld& world) {
            const auto lan =
                std::find_if(world.Devices.begin(), world.Devices.end(),
                             [](const auto& device) { return device.Serial == LanCorvane; });
            // Copied by value before the loop: push_back may move the vector's elements, and the
            // iterator would then no longer be valid.
            const Devsim::TDevice lanDevice = *lan;
            for (std::uint32_t n = 1; n <= 80; ++n) {
                Devsim::TDevice copy = lanDevice;
                // The copies get the serials 20001 to 20080, and the last byte of the MAC runs
                // from 1 to 80, so no two copies share either.
                copy.Serial = 20000 + n;
                copy.Mac[5] = std::uint8_t(n);
                copy.Mac[4] = 0x42;
                copy.SetArea(Devsim::TAreaState::Blank);
                world.Devices.push_back(copy);
            }
        });
        const TDiscovery found = TDeviceFinder::Discover({});
        // The 80 copies come on top of the devices the world already had, so the count must be
        // above 80 and not just equal to it.
        QVERIFY2(found.Devices.size() > 80, qPrintable(QString::number(found.Devices.size())));
        QVERIFY(Found(found, 20080));
        snapshot.Keep(found.Devices);
        QCOMPARE(snapshot.Count(), int(found.Devices.size()));
        // The same index in both lists shows that Keep leaves the order as discovery gave it.
        QCOMPARE(snapshot.RemoteDevices[70].SerialNumber(), found.Devices[70].SerialNumber());
        RemoteDeviceInfo* last = snapshot.FindRemoteDevice(20080);
        QVERIFY(last);
        // Its connection is asked for through the whole snapshot.
        finder->RequestConnections({last});
        QVERIFY(home->Device(20080).ConnectRequest);
        finder->WithdrawRequests();
        QVERIFY(!home->Device(20080).ConnectRequest);
    }

    void snapshotTakesAQuickLookOnlyWhenEmpty() {
        snapshot.TakeDeviceSnapshot();
        QVERIFY(snapshot.RemoteDeviceCount > 0);
        QVERIFY(snapshot.FindRemoteDevice(LanCorvane));
        // The count is lowered by hand as a marker. A second look would overwrite it, so a count
        // still at 1 shows that a snapshot with a device in it is left alone.
        snapshot.RemoteDeviceCount = 1;
        snapshot.TakeDeviceSnapshot();
        QCOMPARE(snapshot.RemoteDeviceCount, 1);
    }

    // An empty refusal means the device is accepted. The hardware type and the build count only in
    // rows with a descriptor, since without one neither reaches the function under test.
    void refusals_data() {
        QTest::addColumn<quint32>("low");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("anyDevice");
        QTest::addColumn<bool>("withDescriptor");
        QTest::addColumn<int>("hwType");
        QTest::addColumn<QString>("build"); // minor.build of firmware 1.x
        QTest::addColumn<QString>("refusal");
        const QString none;
        const QString hallgard =
            QStringLiteral("Hallgard Link3 is not allowed to set parameters remotely");
        // The printed number is the hexadecimal digits of both words in a row: 20555 and 10001090
        // make 2055510001090, shown as 20-55510-00109-0.
        const QString unknown =
            QStringLiteral("its product number 20-55510-00109-0 is not one this program knows; "
                           "--any-device takes it");
        QTest::newRow("known, over the network")
            << EanCorvanePlus << true << false << false << 0 << "8.766" << none;
        QTest::newRow("Hallgard Link3 by USB") << EanHallgardLink3 << false << false << true
                                               << int(HwTypeHallgardLink3) << "8.766" << none;
        // Allowing any device lifts only the unknown product rule; this product stays refused over
        // the network.
        QTest::newRow("Hallgard Link3 over the network, any device")
            << EanHallgardLink3 << true << true << false << 0 << "8.766" << hallgard;
        QTest::newRow("unknown product")
            << 0x10001090u << false << false << false << 0 << "8.766" << unknown;
        QTest::newRow("unknown product, any device")
            << 0x10001090u << false << true << false << 0 << "8.766" << none;
        QTest::newRow("type 48, 1.8.765")
            << EanCorvanePlus << false << false << true << int(HwTypeLegacy) << "8.765"
            << "firmware 1.8.765 is too old";
        QTest::newRow("type 48, 1.8.766")
            << EanCorvanePlus << false << false << true << int(HwTypeLegacy) << "8.766" << none;
        // Found by discovery, the firmware is not known yet.
        QTest::newRow("type 48, no descriptor")
            << EanCorvanePlus << false << false << false << int(HwTypeLegacy) << "8.765" << none;
        QTest::newRow("another type, 1.8.765")
            << EanCorvanePlus << false << false << true << int(HwTypeUsb) << "8.765" << none;
        // The product speaks first.
        QTest::newRow("unknown product, type 48, 1.8.765")
            << 0x10001090u << false << false << true << int(HwTypeLegacy) << "8.765" << unknown;
    }
    void refusals() {
        QFETCH(quint32, low);
        QFETCH(bool, remote);
        QFETCH(bool, anyDevice);
        QFETCH(bool, withDescriptor);
        QFETCH(int, hwType);
        QFETCH(QString, build);
        QFETCH(QString, refusal);
        // The text holds minor and build, so "8.766" gives 8 and 766; the major number is fixed at
        // 1.
        const TVelm device = Descriptor(hwType, 1, build.section(QLatin1Char('.'), 0, 0).toInt(),
                                        build.section(QLatin1Char('.'), 1, 1).toInt());
        const std::optional<QString> text =
            RefusalText(MakerEanHigh, low, remote, anyDevice, withDescriptor ? &device : nullptr);
        // Presence is compared on its own, because value_or below would make an empty refusal text
        // look like no refusal.
        QCOMPARE(text.has_value(), !refusal.isEmpty());
        QCOMPARE(text.value_or(QString()), refusal);
    }

    // The request is connected by the channel list the caller gives, and only
    // by a channel of its serial number.
    void requestIsConnectedByTheCallersChannels() {
        // With an hour to connect, the device gets no channel of its own during the test, so only
        // the lists passed to Tick can complete the request.
        ConnectAfter(3600000);
        RequestLanCorvane();
        QCOMPARE(snapshot.SavedConnectRequest, 0);
        QCOMPARE(snapshot.ConnectStartTick, clock.TickCount());
        TChannelFacts other;
        other.Channel = 3;
        other.SerialNumber = UsbCorvanePlus;
        finder->Tick({other});
        QVERIFY(finder->Awaiting());
        TChannelFacts listed = other;
        listed.Channel = 7;
        listed.SerialNumber = LanCorvane;
        // The foreign channel comes first in the list, so a finder that took the first entry would
        // report channel 3 instead of 7.
        finder->Tick({other, listed});
        QVERIFY(!finder->Awaiting());
        QCOMPARE(finder->LastRequest()->State, TConnectState::Connected);
        QCOMPARE(finder->LastRequest()->Channel->Channel, 7);
        // A connected request stays so.
        clock.Sleep(TDeviceFinder::ConnectLimitMs + 1);
        finder->Tick({});
        QCOMPARE(finder->LastRequest()->State, TConnectState::Connected);
    }

    void requestGivesUpAfterTwentySeconds() {
        ConnectAfter(3600000);
        RequestLanCorvane();
        // The limit itself still counts as waiting; the request times out only 1 ms later.
        clock.Sleep(TDeviceFinder::ConnectLimitMs);
        finder->Tick({});
        QCOMPARE(finder->LastRequest()->State, TConnectState::Awaiting);
        clock.Sleep(1);
        finder->Tick({});
        QCOMPARE(finder->LastRequest()->State, TConnectState::TimedOut);
        QVERIFY(!finder->LastRequest()->Channel);
        // Zero means that no request is running, which is why init moves the clock off tick 0
        // before any request.
        QCOMPARE(snapshot.ConnectStartTick, std::uint64_t(0));
    }

    // The wait polls the driver until the device has its channel: the device
    // takes 1.5 s, program time runs 20 times faster and the world's alike.
    void waitConnectsTheDevice() {
        Platform::TScaledClock scaled(20);
        Platform::SetClock(&scaled);
        // 0.05 is one twentieth, the counterpart of the clock's factor: 1500 ms of device time
        // pass in 75 ms, which the program's clock reads as 1500. With the world unscaled the
        // clock would count 30000 ms, past the limit.
        home->Change([](Devsim::TWorld& world) { world.TimeScale = 0.05; });
        ConnectAfter(1500);
        RequestLanCorvane();
        const std::uint64_t start = scaled.TickCount();
        finder->AwaitConnections({});
        const std::uint64_t waited = scaled.TickCount() - start;
        const TConnectionRequest& request = *finder->LastRequest();
        QCOMPARE(request.State, TConnectState::Connected);
        QVERIFY(request.Channel);
        QCOMPARE(request.Channel->SerialNumber, LanCorvane);
        QVERIFY(request.Channel->IsRemote());
        QCOMPARE(request.Channel->Channel, DevsimChannel(LanCorvane, true));
        // The lower bound shows that the call really waited; it leaves 500 ms of slack below the
        // device's 1500.
        QVERIFY2(waited >= 1000 && waited < TDeviceFinder::ConnectLimitMs,
                 qPrintable(QString::number(waited)));
        // The command line withdraws every connection it asked for.
        finder->WithdrawRequests();
        QVERIFY(!home->Device(LanCorvane).ConnectRequest);
    }

    void waitEndsWhenAskedTo() {
        ConnectAfter(3600000);
        RequestLanCorvane();
        int polls = 0;
        // The callback is asked before each pause, so three calls enclose two pauses, and the
        // virtual clock has moved by exactly two poll intervals.
        finder->AwaitConnections([&] { return ++polls == 3; });
        QCOMPARE(polls, 3);
        QCOMPARE(finder->LastRequest()->State, TConnectState::Awaiting);
        QCOMPARE(clock.TickCount() - finder->LastRequest()->StartTick,
                 std::uint64_t(2 * TDeviceFinder::PollMs));
    }

    // Closing the selection withdraws only a request still awaited.
    void withdrawingTheAwaited_data() {
        QTest::addColumn<bool>("connected");
        QTest::newRow("awaited") << false;
        QTest::newRow("connected") << true;
    }
    void withdrawingTheAwaited() {
        QFETCH(bool, connected);
        ConnectAfter(connected ? 0 : 3600000);
        RequestLanCorvane();
        // Even with no connect delay the request still counts as awaited after it is made; the
        // finder takes note of the channel only while it waits.
        if (connected)
            finder->AwaitConnections({});
        QCOMPARE(finder->Awaiting(), !connected);
        finder->WithdrawAwaited();
        // The flag stays set for a connected device and is cleared for one still awaited, so it
        // equals the column's value.
        QCOMPARE(home->Device(LanCorvane).ConnectRequest, connected);
    }
};

// Runs the tests with a core application and no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceFinder)
#include "test_device_finder.moc"
