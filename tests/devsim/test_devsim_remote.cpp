// The simulated remote device library: discovery, configuration sessions and
// the devices' behaviour, reached through the program's loader.

#include "config_document.h"
#include "device/api/remote_device_info.h"
#include "device/device_libraries.h"
#include "device/net_address.h"
#include "devsim/config_builder.h"
#include "devsim/devsim_calls.h"
#include "devsim/devsim_home.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <memory>

namespace {

using Devsim::TDevice;

// Looks the channel up by serial number at each call, so it follows changes of the driver's list.
// A device the driver does not list gives channel -1, which nvrConfigOpen answers with
// NVR_ERR_NOT_FOUND (see sessionCallsCheckTheirArguments).
NvrStatus Open(std::uint32_t serial, std::int32_t mode, const char* password, std::int32_t* handle,
               bool remote = false) {
    return RemoteLib.nvrConfigOpen(DevsimChannel(serial, remote), mode, password, handle);
}

// Runs one whole discovery and gathers the answers by serial number, so a device that answers
// twice takes one entry, with its last record. An empty list goes out as nullptr and 0, which
// makes the library search its own addresses. The map is empty when no discovery can be opened.
std::map<std::uint32_t, RemoteDeviceInfo> Discover(const std::vector<NetAddress>& addresses) {
    std::int32_t handle = -1;
    std::map<std::uint32_t, RemoteDeviceInfo> found;
    if (RemoteLib.nvrDiscoveryOpen(&handle) != NVR_OK)
        return found;
    RemoteLib.nvrDiscoverySetAddresses(handle, addresses.empty() ? nullptr : addresses.data(),
                                       static_cast<std::int32_t>(addresses.size()));
    RemoteLib.nvrDiscoveryStart(handle, 10, 100);
    RemoteDeviceInfo record;
    // Any status but NVR_OK ends the loop, an error as well as the end of the list; the map then
    // holds what came before it.
    while (RemoteLib.nvrDiscoveryGetResults(handle, record.Bytes.data()) == NVR_OK)
        found[record.SerialNumber()] = record;
    RemoteLib.nvrDiscoveryClose(handle);
    return found;
}

// State starts at -1, a value no case here expects, so a status call that writes nothing cannot
// pass for a real link state.
struct TLink {
    std::int32_t State = -1, TxRate = 0, RxRate = 0, Channel = 0, Rssi = 0, TxPower = 0;
};

// Most callers want the values alone and leave status out; a case that expects the call to fail
// passes it.
TLink Link(std::int32_t handle, NvrStatus* status = nullptr) {
    TLink link;
    const NvrStatus result = RemoteLib.nvrNetworkGetConnectionStatus(
        handle, &link.State, &link.TxRate, &link.RxRate, &link.Channel, &link.Rssi, &link.TxPower);
    if (status)
        *status = result;
    return link;
}

// One network as a scan reports it. The name is read as a C string, and
// scanDeliversOneNetworkPerCall looks for the terminator at index 32, so the buffer must have room
// for 33 bytes.
struct TScanned {
    std::int32_t Rssi = 0, Channel = 0, BssType = 0, Capability = 0, TypeWpa = 0;
    NetAddress Mac{};
    char Ssid[NVR_SSID_BUFFER_SIZE] = {};
    CipherInfoElement Wpa{}, Rsn{};
};

// Each call takes the next network from the session's scan. NVR_ERR_NO_RESULT means that the scan
// is still running and the caller should ask again; NVR_ERR_END_OF_LIST means that nothing more
// will come.
NvrStatus ScanResult(std::int32_t handle, TScanned& result) {
    return RemoteLib.nvrWlanGetScanResults(handle, &result.Rssi, &result.Channel, &result.Mac,
                                           &result.BssType, result.Ssid, &result.Capability,
                                           &result.TypeWpa, &result.Wpa, &result.Rsn);
}

} // namespace

// Each case runs between init, which makes a fresh world and loads both libraries anew, and
// cleanup, which unloads them and drops the world, so changed devices do not carry over to the
// next case. Cases reach a device in two ways: through RemoteLib, with sessions, and through home,
// which edits or reads the world file beside the library. The second way sets up times and faults,
// and shows what a device has really stored.
class TestDevsimRemote : public QObject {
    Q_OBJECT

    std::unique_ptr<TDevsimHome> home;

    // Writes a document to a device and closes, so that the device restarts
    // with it; returns a new session in mode 0.
    std::int32_t Configure(std::uint32_t serial, const QByteArray& document,
                           const char* password = "") {
        // The close is a needed step and not just tidying: the device takes the document over when
        // the write session closes. Any failed step gives -1, so callers check for a handle above
        // zero.
        std::int32_t handle = -1;
        if (Open(serial, NVR_MODE_WRITE, password, &handle) != NVR_OK ||
            RemoteLib.nvrConfigSet(handle, document.constData()) != NVR_OK ||
            RemoteLib.nvrConfigClose(handle) != NVR_OK)
            return -1;
        // This works at once because the test world has its times at zero; with a restart time
        // set, the open would answer NVR_ERR_BUSY for that long. The same password opens both
        // sessions, so it must still fit after the new document is in force.
        if (Open(serial, NVR_MODE_READ, password, &handle) != NVR_OK)
            return -1;
        return handle;
    }

    // Gives one device a time of its own in place of the world's zero, so that a case can catch
    // the state in between, such as a restart that is still going on. The timing index is not
    // checked here.
    void SetTime(std::uint32_t serial, int timing, int ms) {
        home->ChangeDevice(serial, [&](TDevice& device) { device.Timing[timing] = ms; });
    }

private slots:
    // A null home fails the check, and QTest then skips the case and goes on with the next one.
    void init() { QVERIFY((home = StartDevsimCase())); }
    void cleanup() { FinishDevsimCase(home); }

    // Loading and initialising both libraries (init) leaves libcrypto out;
    // the first key derived brings it in. (First in this file: a case before
    // it may have derived a key.)
    void libcryptoComesWithTheFirstKey() {
        // RTLD_NOLOAD asks whether the library is already in the process and does not load it. A
        // handle that comes back counts as one more reference, so it is closed again; otherwise
        // the probe itself would keep the library in memory.
        const auto loaded = [] {
            void* library = dlopen(DEVSIM_LIBCRYPTO, RTLD_NOW | RTLD_NOLOAD);
            if (library)
                dlclose(library);
            return library != nullptr;
        };
        // Must stand before the first derived key, or the check after it would prove nothing about
        // when the library came in.
        QVERIFY(!loaded());
        // The pre-shared key of IEEE 802.11i's test vector.
        char key[NVR_WPA_KEY_SIZE] = {};
        // The buffer starts as zeros and is read as a C string below, so a call that writes
        // nothing would give an empty key and fail the comparison.
        QCOMPARE(RemoteLib.nvrNetworkGenerateWpaKeys("password", "IEEE", key), NVR_OK);
        QCOMPARE(QByteArray(key).toLower(),
                 QByteArray("f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e"));
        QVERIFY(loaded());
    }

    void discoveryReportsTheDevicesOnTheLan() {
        const auto found = Discover({});
        // On the PC's network: the USB device that also stands on the LAN, the
        // free and the busy device, and the two the library keeps connections
        // to; not the private one, not the one on another subnet, not the
        // devices that are only attached by USB.
        QCOMPARE(found.size(), size_t(5));
        // The size of five and these five lookups together pin the exact set: a sixth serial has
        // no room. They also make the calls of at below hold, since a missing serial ends the case
        // here.
        for (const std::uint32_t serial : {10001u, 10005u, 10006u, 10007u, 10010u})
            QVERIFY2(found.count(serial), QByteArray::number(serial));

        const RemoteDeviceInfo& free = found.at(10006);
        QCOMPARE(free.EanLow(), 0x10001021u);
        QCOMPARE(free.DeviceName(), std::string("Corvane Hall 2"));
        QCOMPARE(free.HostName(), std::string("corvane-hall2"));
        QCOMPARE(free.UsageState(), std::uint32_t(USAGE_FREE));
        QCOMPARE(AddressText(free.Address()), QStringLiteral("192.168.1.46"));
        QCOMPARE(free.ConnectRequest(), 0u);
        // The mask leaves the other presence flags open; this case is about the answered bit
        // alone.
        QCOMPARE(free.PresenceFlags() & PRESENCE_ANSWERED, PRESENCE_ANSWERED);

        QCOMPARE(found.at(10007).UsageState(), std::uint32_t(USAGE_IN_USE));
        QCOMPARE(found.at(10001).UsageState(), std::uint32_t(USAGE_USB));
        // A kept connection: reported as in use by us, with its request.
        QCOMPARE(found.at(10005).ConnectRequest(), 1u);
        QCOMPARE(found.at(10005).UsageState(), std::uint32_t(USAGE_IN_USE));

        // A kept device that does not answer is still reported, without its
        // presence bit.
        home->ChangeDevice(10005, [](TDevice& device) { device.Plugged = false; });
        const auto again = Discover({});
        // at would throw for a missing record, so this line also checks that the kept device is
        // still in the result.
        QCOMPARE(again.at(10005).PresenceFlags() & PRESENCE_ANSWERED, 0u);
    }

    void discoverySearchesTheGivenAddresses() {
        NetAddress list[32];
        std::int32_t count = 0;
        // The last argument narrows the choice: 255 gives both addresses here, while 2 gives one
        // of them.
        QCOMPARE(RemoteLib.nvrDiscoveryGetDefaultAddresses(list, 32, &count, 255),
                 NvrStatus(NVR_OK));
        QCOMPARE(count, 2);
        QCOMPARE(AddressText(list[0]), QStringLiteral("255.255.255.255"));
        QCOMPARE(AddressText(list[1]), QStringLiteral("192.168.1.255"));
        QCOMPARE(RemoteLib.nvrDiscoveryGetDefaultAddresses(list, 32, &count, 2), NvrStatus(NVR_OK));
        QCOMPARE(count, 1);
        // Two addresses are to be had but there is room for one, so the call reports the short
        // buffer instead of cutting the list silently.
        QCOMPARE(RemoteLib.nvrDiscoveryGetDefaultAddresses(list, 1, &count, 255),
                 NvrStatus(NVR_ERR_BUFFER_TOO_SMALL));
        QCOMPARE(count, 1);

        // The device on another subnet answers only to its own address.
        auto found = Discover({list[0], Ipv4Address(10, 20, 0, 15)});
        QVERIFY(found.count(10012));
        QCOMPARE(AddressText(found.at(10012).Address()), QStringLiteral("10.20.0.15"));
        // With its own address alone, the device on the other subnet is the one that answers the
        // search. The kept connections come on top whatever addresses are searched, so the count
        // is 1 + 2 = 3.
        found = Discover({Ipv4Address(10, 20, 0, 15)});
        QCOMPARE(found.size(), size_t(3)); // and the two kept connections
        QVERIFY(found.count(10012) && found.count(10005) && found.count(10010));
        // A private device answers no search.
        QVERIFY(!Discover({Ipv4Address(192, 168, 1, 53)}).count(10013));
    }

    void connectRequestBringsANetworkChannel() {
        // Without this time the channel could be there at once, and the check for -1 right after
        // the request would fail.
        SetTime(10006, Devsim::TIME_CONNECT, 150);
        auto found = Discover({});
        std::vector<RemoteDeviceInfo> records;
        // nvrDiscoveryStoreDevices takes one array of records, so they are copied out of the map,
        // which does not hold them side by side.
        records.reserve(found.size());
        for (const auto& [serial, record] : found)
            records.push_back(record);
        // Changes the record in place and stores the whole list again. Earlier requests therefore
        // stay in force: the second call, for 10007, still carries the 1 set for 10006, and the
        // withdrawal of 10006 at the end still carries the 1 for 10007.
        const auto request = [&](std::uint32_t serial, std::uint32_t value) {
            for (RemoteDeviceInfo& record : records)
                if (record.SerialNumber() == serial)
                    record.SetConnectRequest(value);
            return RemoteLib.nvrDiscoveryStoreDevices(records.data(),
                                                      static_cast<std::int32_t>(records.size()));
        };
        QCOMPARE(request(10006, 1), NvrStatus(NVR_OK));
        QCOMPARE(request(10007, 1), NvrStatus(NVR_OK)); // in use elsewhere: no connection
        // The refresh gives the driver its chance to list the channel, so that the -1 below comes
        // from the connection's time and not from an old list.
        RefreshBusDriver();
        QCOMPARE(DevsimChannel(10006, true), -1); // the connection takes its time
        // Each poll refreshes the driver first and then looks the channel up. The parentheses
        // around the comma expression keep it a single macro argument.
        QTRY_VERIFY_WITH_TIMEOUT((RefreshBusDriver(), DevsimChannel(10006, true) >= 0), 5000);
        const std::int32_t channel = DevsimChannel(10006, true);
        QCOMPARE(DevsimChannelWord(channel, BUS_CHANNELDATA_CARD_TYPE), 64u);
        char driver[256] = {};
        BusLib.busGetChannelData(channel, BUS_CHANNELDATA_DRIVER_NAME, driver, sizeof driver);
        // Compares the beginning of the name and leaves open what follows it.
        QCOMPARE(QByteArray(driver).left(6), QByteArray("ncanyr"));
        char host[65] = {};
        BusLib.busGetChannelData(channel, BUS_CHANNELDATA_REMOTE_HOST_NAME, host, sizeof host);
        QCOMPARE(QByteArray(host), QByteArray("corvane-hall2"));
        // The request for 10007 was stored with NVR_OK, yet it brings no channel. Checked after
        // the wait for 10006, so that a wrong connection has had time to show up.
        QCOMPARE(DevsimChannel(10007, true), -1);

        std::int32_t handle = -1;
        // Opened with remote set, so the session runs over the new network channel; it is kept
        // open to see what the withdrawal does to it.
        QCOMPARE(Open(10006, NVR_MODE_READ, "", &handle, true), NvrStatus(NVR_OK));
        // A new search shows the stored request: the library remembers it beyond the discovery
        // whose records carried it.
        QCOMPARE(Discover({}).at(10006).ConnectRequest(), 1u);

        // Withdrawn: the channel goes, and its session with it.
        QCOMPARE(request(10006, 0), NvrStatus(NVR_OK));
        RefreshBusDriver();
        QCOMPARE(DevsimChannel(10006, true), -1);
        // Starts as NVR_OK so that the error can come from the call alone. The handle is still
        // known to the library, which is why the answer is NVR_ERR_DEVICE_REMOVED and not
        // NVR_ERR_BAD_HANDLE.
        NvrStatus status = NVR_OK;
        Link(handle, &status);
        QCOMPARE(status, NvrStatus(NVR_ERR_DEVICE_REMOVED));
    }

    // 10002 is the device with a password, norvel, and 10001 has none. Each row names the mode as
    // its number: 0 reads, 1 writes, 2 erases.
    void openNeedsThePassword_data() {
        QTest::addColumn<uint>("serial");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("status");
        QTest::newRow("read, no password given") << 10002u << 0 << QByteArray() << -5;
        // The capital letter is the whole difference from the right password, so this row also
        // shows that upper and lower case count.
        QTest::newRow("read, wrong password") << 10002u << 0 << QByteArray("Norvel") << -5;
        QTest::newRow("read, right password") << 10002u << 0 << QByteArray("norvel") << 0;
        QTest::newRow("write, wrong password") << 10002u << 1 << QByteArray("x") << -5;
        QTest::newRow("write, right password") << 10002u << 1 << QByteArray("norvel") << 0;
        // Erasing opens with any password, which is the way back into a device whose password is
        // lost.
        QTest::newRow("erase, whatever password") << 10002u << 2 << QByteArray("lost") << 0;
        QTest::newRow("device without password") << 10001u << 0 << QByteArray("anything") << 0;
        // Uses the device without a password, so that the refusal can come from the mode alone.
        QTest::newRow("mode out of range") << 10001u << 3 << QByteArray() << int(NVR_ERR_PARAMETER);
    }
    void openNeedsThePassword() {
        QFETCH(uint, serial);
        QFETCH(int, mode);
        QFETCH(QByteArray, password);
        // A positive value to begin with: a failed open must set the handle to something not above
        // zero, and one that leaves it at 77 fails the check below.
        std::int32_t handle = 77;
        // constData of a null QByteArray points to an empty string, so the rows without a password
        // pass an empty one and not nullptr, which nvrConfigOpen refuses with NVR_ERR_PARAMETER.
        const NvrStatus status = Open(serial, mode, password.constData(), &handle);
        QTEST(int(status), "status");
        QCOMPARE(handle > 0, status == NVR_OK);
        if (status == NVR_OK)
            QCOMPARE(RemoteLib.nvrConfigClose(handle), NvrStatus(NVR_OK));
    }

    void parameterAreaStates() {
        std::int32_t handle = -1;
        // Filled with a mark, so that the checks can tell bytes the library wrote from bytes it
        // left alone.
        std::vector<char> buffer(NVR_CONFIG_BUFFER_SIZE, '#');
        QCOMPARE(Open(10003, NVR_MODE_READ, "", &handle), NvrStatus(NVR_OK));
        QCOMPARE(RemoteLib.nvrConfigGet(handle, buffer.data(), NVR_CONFIG_BUFFER_SIZE),
                 NvrStatus(NVR_ERR_BLANK));
        // Even with an error the buffer is terminated, so a caller that reads it regardless finds
        // an empty string.
        QCOMPARE(buffer[0], '\0');
        QCOMPARE(Open(10004, NVR_MODE_READ, "", &handle), NvrStatus(NVR_OK));
        QCOMPARE(RemoteLib.nvrConfigGet(handle, buffer.data(), NVR_CONFIG_BUFFER_SIZE),
                 NvrStatus(NVR_ERR_CHECKSUM));

        QCOMPARE(Open(10001, NVR_MODE_READ, "", &handle), NvrStatus(NVR_OK));
        QCOMPARE(RemoteLib.nvrConfigGet(handle, buffer.data(), NVR_CONFIG_BUFFER_SIZE),
                 NvrStatus(NVR_OK));
        // Read from the world file and not through the library, so that the comparison has an
        // independent side.
        const std::string stored = home->Device(10001).Document;
        QCOMPARE(std::string(buffer.data()), stored);
        // A short buffer gets the beginning, terminated, and nothing beyond.
        std::fill(buffer.begin(), buffer.end(), '#');
        // Room for 20 bytes: 19 characters go to indices 0 to 18, the terminator to 19, and index
        // 20 must still hold the mark.
        QCOMPARE(RemoteLib.nvrConfigGet(handle, buffer.data(), 20),
                 NvrStatus(NVR_ERR_BUFFER_TOO_SMALL));
        QCOMPARE(std::string(buffer.data()), stored.substr(0, 19));
        QCOMPARE(buffer[20], '#');
    }

    void writeRestartsTheDeviceWithTheNewPassword() {
        // Keeps the device restarting long enough for the checks between the close and the first
        // successful open.
        SetTime(10001, Devsim::TIME_RESTART, 300);
        std::int32_t reader = -1;
        std::int32_t writer = -1;
        QCOMPARE(Open(10001, NVR_MODE_READ, "", &reader), NvrStatus(NVR_OK));
        QCOMPARE(Open(10001, NVR_MODE_WRITE, "", &writer), NvrStatus(NVR_OK));
        TConfigBuilder config;
        config.Protected = true;
        config.ProtectionPassword = QStringLiteral("s3cret");
        config.DeviceName = QStringLiteral("Café-Ø");

        // The document itself is a valid one, so the refusal comes from the session's mode.
        QCOMPARE(RemoteLib.nvrConfigSet(reader, config.Document().constData()),
                 NvrStatus(NVR_ERR_WRONG_MODE));
        TConfigBuilder wrong = config;
        wrong.Channel = QStringLiteral("15");
        // Channel 15 fails the device's check of the document. The session survives the refusal,
        // as the next call writes the right document through the same handle.
        QCOMPARE(RemoteLib.nvrConfigSet(writer, wrong.Document().constData()),
                 NvrStatus(NVR_ERR_REJECTED));
        QCOMPARE(RemoteLib.nvrConfigSet(writer, config.Document().constData()), NvrStatus(NVR_OK));
        // Written, but the device runs on until the session closes.
        QVERIFY(home->Device(10001).Password.empty());
        QCOMPARE(RemoteLib.nvrConfigClose(writer), NvrStatus(NVR_OK));

        std::int32_t handle = -1;
        // The new password is already the right one, so NVR_ERR_BUSY comes from the restart and
        // not from the password.
        QCOMPARE(Open(10001, NVR_MODE_READ, "s3cret", &handle), NvrStatus(NVR_ERR_BUSY));
        // The restart ended the other session on the device's side.
        char text[64];
        QCOMPARE(RemoteLib.nvrNetworkGetHostName(reader, text, sizeof text),
                 NvrStatus(NVR_ERR_BAD_HANDLE));
        // Each poll is a new open; handle ends up with the session of the last one, which the
        // checks below use.
        QTRY_COMPARE_WITH_TIMEOUT(Open(10001, NVR_MODE_READ, "s3cret", &handle), NvrStatus(NVR_OK),
                                  5000);
        std::int32_t refused = -1;
        // Goes into a variable of its own, because a failed open resets the handle it is given and
        // the session above is still needed.
        QCOMPARE(Open(10001, NVR_MODE_READ, "", &refused), NvrStatus(NVR_ERR_PASSWORD));

        // The document comes back byte for byte, ISO-8859-1 included.
        std::vector<char> buffer(NVR_CONFIG_BUFFER_SIZE);
        QCOMPARE(RemoteLib.nvrConfigGet(handle, buffer.data(), NVR_CONFIG_BUFFER_SIZE),
                 NvrStatus(NVR_OK));
        QCOMPARE(QByteArray(buffer.data()), config.Document());
        QCOMPARE(RemoteLib.nvrNetworkGetHostName(handle, text, sizeof text), NvrStatus(NVR_OK));
        QCOMPARE(QByteArray(text), QByteArray("test-device"));
    }

    void eraseNeedsNoPasswordAndBlanksTheArea() {
        std::int32_t handle = -1;
        QCOMPARE(Open(10002, NVR_MODE_READ, "norvel", &handle), NvrStatus(NVR_OK));
        // Knowing the password is not enough: clearing needs a session opened in erase mode.
        QCOMPARE(RemoteLib.nvrConfigClear(handle), NvrStatus(NVR_ERR_WRONG_MODE));
        QCOMPARE(RemoteLib.nvrConfigClose(handle), NvrStatus(NVR_OK));
        // The device still has its password here; erase mode does without it.
        QCOMPARE(Open(10002, NVR_MODE_ERASE, "", &handle), NvrStatus(NVR_OK));
        QCOMPARE(RemoteLib.nvrConfigClear(handle), NvrStatus(NVR_OK));
        // As with a written document, the close brings the change into force, so the new state is
        // looked at in a fresh session.
        QCOMPARE(RemoteLib.nvrConfigClose(handle), NvrStatus(NVR_OK));
        // After the restart: no password, a blank area, no network.
        QCOMPARE(Open(10002, NVR_MODE_READ, "", &handle), NvrStatus(NVR_OK));
        char buffer[256];
        QCOMPARE(RemoteLib.nvrConfigGet(handle, buffer, sizeof buffer), NvrStatus(NVR_ERR_BLANK));
        // The same state that linkFollowsTheConfiguration expects where no network fits the
        // document.
        QCOMPARE(Link(handle).State, 4);
    }

    void linkFollowsTheConfiguration_data() {
        QTest::addColumn<QByteArray>("document");
        // In these rows 10 is a joined network; 9 is a network found but not joined with the given
        // key, with its channel still reported; 4 is no fitting network, with channel 0; and 5 is
        // an ad hoc device alone on its own channel.
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("channel");
        // Each row starts from the builder's defaults and changes a few settings, so a row shows
        // just what sets it apart. The defaults describe a working WPA2 setup for NorvelLab, and a
        // changed default therefore touches many rows.
        const auto row = [](const char* name, auto change, int state, int channel) {
            TConfigBuilder config;
            change(config);
            QTest::newRow(name) << config.Document() << state << channel;
        };
        using B = TConfigBuilder;
        // Two stations carry this name (the scan case finds both), and the device has to pick the
        // one on channel 6.
        row(
            "WPA2, right passphrase, strongest station", [](B&) {}, 10, 6);
        // The passphrase is well formed and differs in its last digit, so the document is accepted
        // and the failure comes from joining.
        row(
            "WPA2, wrong passphrase",
            [](B& c) { c.Passphrase = QStringLiteral("norvel-lab-2023"); }, 9, 6);
        // With the passphrase cleared, the key is what the device has to join with, and it leads
        // to the same result as the first row.
        row(
            "WPA2, the key itself",
            [](B& c) {
                c.Passphrase.clear();
                // PBKDF2-HMAC-SHA1("norvel-lab-2024", "NorvelLab", 4096, 32), upper case
                c.WpaKey = QStringLiteral(
                    "5E37A47E21C2253FC399BF7DA72F395F3C33D4D6A5B1B7449DEAA99350948C1A");
            },
            10, 6);
        row(
            "WPA2, a wrong key",
            [](B& c) {
                c.Passphrase.clear();
                c.WpaKey = QString(64, QLatin1Char('0'));
            },
            9, 6);
        // The configured channel stays at the default 6; as SearchAll is YES, the network on
        // channel 3 is found all the same. Both ciphers must change, since the builder sets AES
        // for each.
        row(
            "WPA with TKIP",
            [](B& c) {
                c.Ssid = QStringLiteral("Workshop-Legacy");
                c.Encryption = QStringLiteral("WPA");
                c.GroupCipher = c.PairwiseCipher = QStringLiteral("TKIP");
                c.Passphrase = QStringLiteral("old-but-gold");
            },
            10, 3);
        // The group cipher is TKIP while the pairwise cipher stays AES, the combination this
        // network accepts.
        row(
            "WPA2 on a mixed network",
            [](B& c) {
                c.Ssid = QStringLiteral("MixedMode");
                c.GroupCipher = QStringLiteral("TKIP");
                c.Passphrase = QStringLiteral("mixed-signals");
            },
            10, 9);
        // Same network and passphrase as the row before, but the group cipher is left at AES. The
        // result is 4 and not 9: a cipher that does not match rules the network out before any key
        // is tried.
        row(
            "group cipher the network lacks",
            [](B& c) {
                c.Ssid = QStringLiteral("MixedMode");
                c.Passphrase = QStringLiteral("mixed-signals");
            },
            4, 0);
        // The four explicit keys stay empty, so the device must derive what it needs from the
        // passphrase.
        row(
            "WEP128 from a passphrase",
            [](B& c) {
                c.Ssid = QStringLiteral("Warehouse");
                c.Encryption = QStringLiteral("WEP128");
                c.Passphrase = QStringLiteral("forklift");
            },
            10, 1);
        // Keys of 26 hex digits have the right length for WEP128, so the document passes and
        // joining fails. All four are set, so that the choice of active key makes no difference.
        row(
            "WEP128, explicit wrong keys",
            [](B& c) {
                c.Ssid = QStringLiteral("Warehouse");
                c.Encryption = QStringLiteral("WEP128");
                c.Passphrase.clear();
                for (QString& key : c.WepKeys)
                    key = QStringLiteral("0123456789abcdef0123456789");
            },
            9, 1);
        // The passphrase is the one that works with WEP128 two rows up; the mode alone rules the
        // network out, so the state is 4 and not 9.
        row(
            "WEP64 where the network has WEP128",
            [](B& c) {
                c.Ssid = QStringLiteral("Warehouse");
                c.Encryption = QStringLiteral("WEP64");
                c.Passphrase = QStringLiteral("forklift");
            },
            4, 0);
        row(
            "open network",
            [](B& c) {
                c.Ssid = QStringLiteral("GuestWiFi");
                c.Encryption = QStringLiteral("OPEN");
            },
            10, 11);
        // The network is on channel 11, as the row before shows, and the document says 6. Without
        // the search the device looks at its own channel alone and finds nothing.
        row(
            "open network, other channel, no search",
            [](B& c) {
                c.Ssid = QStringLiteral("GuestWiFi");
                c.Encryption = QStringLiteral("OPEN");
                c.SearchAll = QStringLiteral("NO");
            },
            4, 0);
        // The state is 4 and not 9 because this network does not take a passphrase at all, so no
        // passphrase could make it fit.
        row(
            "enterprise network",
            [](B& c) {
                c.Ssid = QStringLiteral("Corp-Secure");
                c.Passphrase = QStringLiteral("any-passphrase");
            },
            4, 0);
        // The station is on channel 10 and the document says 6: the device follows the station it
        // finds.
        row(
            "ad hoc station",
            [](B& c) {
                c.Ssid = QStringLiteral("TestBench-AdHoc");
                c.Mode = QStringLiteral("ADHOC");
                c.Encryption = QStringLiteral("OPEN");
            },
            10, 10);
        // With no station to join, the device opens the network itself, so the channel is the
        // configured one, 3, and not 0.
        row(
            "ad hoc, nobody there",
            [](B& c) {
                c.Ssid = QStringLiteral("Nobody");
                c.Mode = QStringLiteral("ADHOC");
                c.Channel = QStringLiteral("3");
                c.Encryption = QStringLiteral("OPEN");
            },
            5, 3);
        // This row and the next one differ in the region alone, so the pair shows that the region
        // decides whether channel 13 is looked at.
        row(
            "channel 13 in North America",
            [](B& c) {
                c.Ssid = QStringLiteral("Hafen-Kanal-13");
                c.Passphrase = QStringLiteral("harbour-13!");
                c.Region = QStringLiteral("NORTH_AMERICA_FCC");
            },
            4, 0);
        row(
            "channel 13 in Europe",
            [](B& c) {
                c.Ssid = QStringLiteral("Hafen-Kanal-13");
                c.Passphrase = QStringLiteral("harbour-13!");
            },
            10, 13);
        // The longest name the Wi-Fi standard allows; one more character would not fit.
        row(
            "SSID of 32 characters",
            [](B& c) {
                c.Ssid = QStringLiteral("Norvel-Field-Test-Network-32chr!");
                c.Passphrase = QStringLiteral("field-test-2024");
            },
            10, 4);
    }
    void linkFollowsTheConfiguration() {
        QFETCH(QByteArray, document);
        // A wireless USB device that starts without a configuration.
        const std::int32_t handle = Configure(10011, document);
        // Configure gives -1 when any of its steps failed, so a rejected document ends the row
        // here and not in the link checks.
        QVERIFY(handle > 0);
        const TLink link = Link(handle);
        QTEST(int(link.State), "state");
        QTEST(int(link.Channel), "channel");

        NetAddress address{}, mac{}, netmask{}, gateway{};
        std::int32_t dhcp = -1;
        QCOMPARE(
            RemoteLib.nvrNetworkGetAddressInfo(handle, &address, &mac, &netmask, &gateway, &dhcp),
            NvrStatus(NVR_OK));
        // Both values come without a link as well: the DHCP setting follows the document, and the
        // hardware address belongs to the device.
        QCOMPARE(dhcp, 1);
        QCOMPARE(AddressText(mac), QStringLiteral("00:0C:6E:10:00:0B"));
        // The counts start at -1, so a count the call leaves unwritten matches neither branch
        // below.
        std::int32_t rssi[14], rtt[14], rssiCount = -1, rttCount = -1;
        QCOMPARE(RemoteLib.nvrNetworkGetRssiRtt(handle, rssi, 14, &rssiCount, rtt, 14, &rttCount),
                 NvrStatus(NVR_OK));
        if (link.State == 10) {
            // A lease from the network it joined; rates and signal as heard.
            QCOMPARE(AddressText(address), QStringLiteral("192.168.1.31"));
            QCOMPARE(AddressText(netmask), QStringLiteral("255.255.255.0"));
            QCOMPARE(AddressText(gateway), QStringLiteral("192.168.1.1"));
            QVERIFY(link.TxRate > 0 && link.RxRate > 0);
            QVERIFY(link.Rssi < -20 && link.Rssi > -100);
            QVERIFY(link.TxPower > 0);
            // The device has just joined, so the number of samples is open; there must be at least
            // one, and no more than the arrays hold.
            QVERIFY(rssiCount >= 1 && rssiCount <= 14);
            // The newest sample, taken a moment later: the signal may have
            // drifted by a dB or two since.
            QVERIFY2(std::abs(rssi[0] - link.Rssi) <= 2,
                     qPrintable(QStringLiteral("%1 / %2").arg(rssi[0]).arg(link.Rssi)));
        } else {
            // Every state but 10 comes here, a wrong key as well as no network: no lease, no rate
            // and no signal samples.
            QCOMPARE(AddressText(address), QStringLiteral("0.0.0.0"));
            QCOMPARE(link.TxRate, 0);
            QCOMPARE(rssiCount, 0);
        }
    }

    void signalDriftsAroundTheStationsLevel() {
        QVERIFY(Configure(10011, TConfigBuilder().Document()) > 0);
        // As if the device had restarted a minute ago: a full set of samples
        // of the last 14 seconds.
        home->ChangeDevice(10011, [](TDevice& device) { device.RestartUntilMs -= 60000; });
        std::int32_t fresh = -1;
        // The samples are read in a session opened after the change above, without a further
        // restart.
        QCOMPARE(Open(10011, NVR_MODE_READ, "", &fresh), NvrStatus(NVR_OK));
        std::int32_t rssi[14], rtt[14], rssiCount = 0, rttCount = 0;
        QCOMPARE(RemoteLib.nvrNetworkGetRssiRtt(fresh, rssi, 14, &rssiCount, rtt, 14, &rttCount),
                 NvrStatus(NVR_OK));
        QCOMPARE(rssiCount, 14);
        // Both start outside the range of the samples, so the first one replaces them: with -50,
        // low becomes min(0, -50) = -50 and high becomes max(-200, -50) = -50.
        int low = 0, high = -200;
        for (const std::int32_t sample : rssi) {
            low = std::min(low, sample);
            high = std::max(high, sample);
            // The station's level is -48, and the signal may stray from it by 7 either way, from
            // -55 to -41.
            QVERIFY2(sample >= -48 - 7 && sample <= -48 + 7, QByteArray::number(sample));
        }
        QVERIFY(high > low); // it moves
        // Round-trip samples only while the connection test runs.
        QCOMPARE(rttCount, 0);
        QCOMPARE(RemoteLib.nvrNetworkConnectionTest(fresh, 1), NvrStatus(NVR_OK));
        // The two arrays have their own sizes: with room for 3 signal samples and 14 round trips,
        // each count is cut to its own array.
        QCOMPARE(RemoteLib.nvrNetworkGetRssiRtt(fresh, rssi, 3, &rssiCount, rtt, 14, &rttCount),
                 NvrStatus(NVR_OK));
        QCOMPARE(rssiCount, 3);
        QCOMPARE(rttCount, 14);
        for (const std::int32_t sample : rtt)
            QVERIFY(sample > 0 && sample < 100);
        QCOMPARE(RemoteLib.nvrNetworkConnectionTest(fresh, 0), NvrStatus(NVR_OK));
        // Stopping the test takes its round-trip samples away at once; the signal samples do not
        // depend on it.
        QCOMPARE(RemoteLib.nvrNetworkGetRssiRtt(fresh, rssi, 14, &rssiCount, rtt, 14, &rttCount),
                 NvrStatus(NVR_OK));
        QCOMPARE(rttCount, 0);
        // 0 and 1 are the values for stop and start; 2 lies outside them.
        QCOMPARE(RemoteLib.nvrNetworkConnectionTest(fresh, 2), NvrStatus(NVR_ERR_PARAMETER));
    }

    // A device keeps the keys it has when a document brings none, for the
    // same mode's element only.
    void writtenDocumentWithoutKeysKeepsTheKeys_data() {
        QTest::addColumn<QString>("firstMode");
        QTest::addColumn<QString>("secondMode");
        QTest::addColumn<bool>("secondHasKeys");
        QTest::addColumn<QString>("storedPassphrase");
        QTest::addColumn<int>("state");
        // QTest turns the character literals into QString, which the columns need.
        QTest::newRow("WPA2, no keys: the device's passphrase")
            << "WPA2"
            << "WPA2" << false << "norvel-lab-2024" << 10;
        // The passphrase is kept although the link fails: NorvelLab is a WPA2 network, so asking
        // for WPA gives state 4. Keeping the keys and joining are checked apart.
        QTest::newRow("WPA after WPA2: the same element")
            << "WPA2"
            << "WPA" << false << "norvel-lab-2024" << 4;
        // A WEP passphrase sits in another element, so the new document has no key at all; the
        // network is found but cannot be joined, which is state 9.
        QTest::newRow("WPA2 after WEP: nothing to keep") << "WEP128"
                                                         << "WPA2" << false << "" << 9;
        QTest::newRow("keys of its own: the document's")
            << "WPA2"
            << "WPA2" << true << "norvel-lab-2023" << 9;
    }
    void writtenDocumentWithoutKeysKeepsTheKeys() {
        QFETCH(QString, firstMode);
        QFETCH(QString, secondMode);
        QFETCH(bool, secondHasKeys);
        QFETCH(QString, storedPassphrase);
        TConfigBuilder first;
        first.Encryption = firstMode;
        // The network name stays NorvelLab, so this is no working WEP setup. It need not be, as
        // the first document just has to leave a WEP passphrase on the device.
        if (firstMode == QLatin1String("WEP128"))
            first.Passphrase = QStringLiteral("forklift");
        std::int32_t handle = Configure(10011, first.Document());
        QVERIFY(handle > 0);
        // The first session is closed before the device is written again, so that no old session
        // is open across the second restart.
        QCOMPARE(RemoteLib.nvrConfigClose(handle), NvrStatus(NVR_OK));

        TConfigBuilder second;
        second.Encryption = secondMode;
        // The wrong passphrase is chosen on purpose: if the device put its own one back, the
        // stored passphrase and the link state would both give it away.
        second.Passphrase = secondHasKeys ? QStringLiteral("norvel-lab-2023") : QString();
        second.DeviceName = QStringLiteral("Second");
        handle = Configure(10011, second.Document());
        QVERIFY(handle > 0);
        const QByteArray stored = QByteArray::fromStdString(home->Device(10011).Document);
        // Shows that the second document was really stored; a device that had kept the first one
        // whole would otherwise pass the passphrase check.
        QVERIFY(stored.contains("device_name=\"Second\""));
        const qsizetype at = stored.indexOf("passphrase=\"");
        // The searched text is 12 characters long, so the value starts at at + 12. With at = 100
        // and a value of three characters, the closing quote is at 115 and the length is 115 - 100
        // - 12 = 3. Without the attribute the result is a null string, which compares equal to the
        // empty one in the table.
        const QString passphrase =
            at < 0
                ? QString()
                : QString::fromLatin1(stored.mid(at + 12, stored.indexOf('"', at + 12) - at - 12));
        QCOMPARE(passphrase, storedPassphrase);
        QTEST(int(Link(handle).State), "state");
    }

    // Of the keys a device has, it keeps only those the written mode accepts:
    // what it stores, its own check accepts when it restarts.
    void keptKeysFitTheWrittenMode_data() {
        QTest::addColumn<QString>("firstMode");
        QTest::addColumn<QString>("firstPassphrase");
        QTest::addColumn<QString>("firstKey"); // WPA's key, or each of WEP's four
        QTest::addColumn<QString>("secondMode");
        QTest::addColumn<QString>("storedPassphrase");
        QTest::addColumn<QString>("storedKey");
        // WEP64 takes keys of 10 hex digits and WEP128 of 26, so a key of one mode can never pass
        // the check of the other. The first three rows rest on this.
        const QString wep64 = QStringLiteral("0123456789");
        const QString wep128 = QStringLiteral("0123456789abcdef0123456789");
        // This key belongs to another passphrase and network name, those of
        // libcryptoComesWithTheFirstKey. That does no harm, as the case looks at what is stored
        // and not at the link.
        const QString wpa =
            QStringLiteral("f42c6fc52df0ebef9ebb4b90b38a5f902e83fe1b135a70e23aed762e9710a12e");
        QTest::newRow("WEP128 to WEP64: not its keys") << "WEP128"
                                                       << "" << wep128 << "WEP64"
                                                       << ""
                                                       << "";
        QTest::newRow("WEP64 to WEP128: not its keys") << "WEP64"
                                                       << "" << wep64 << "WEP128"
                                                       << ""
                                                       << "";
        QTest::newRow("WEP64 to WEP64: its keys") << "WEP64"
                                                  << "" << wep64 << "WEP64"
                                                  << "" << wep64;
        // Unlike the keys, the passphrase has no length tied to the mode, so it passes from WEP128
        // to WEP64.
        QTest::newRow("WEP128 to WEP64: its passphrase") << "WEP128"
                                                         << "forklift"
                                                         << ""
                                                         << "WEP64"
                                                         << "forklift"
                                                         << "";
        // WPA and WPA2 share one element, and a key of 64 hex digits fits both, so passphrase and
        // key are both kept.
        QTest::newRow("WPA to WPA2: passphrase and key") << "WPA"
                                                         << "norvel-lab-2024" << wpa << "WPA2"
                                                         << "norvel-lab-2024" << wpa;
        QTest::newRow("WPA2 to WEP128: nothing of WPA's") << "WPA2"
                                                          << "norvel-lab-2024" << wpa << "WEP128"
                                                          << ""
                                                          << "";
        // An open network has no use for a secret, so even the passphrase that the other WEP rows
        // keep must go.
        QTest::newRow("WEP64 to open: nothing") << "WEP64"
                                                << "forklift"
                                                << ""
                                                << "OPEN"
                                                << ""
                                                << "";
    }
    void keptKeysFitTheWrittenMode() {
        QFETCH(QString, firstMode);
        QFETCH(QString, firstPassphrase);
        QFETCH(QString, firstKey);
        QFETCH(QString, secondMode);
        QFETCH(QString, storedPassphrase);
        QFETCH(QString, storedKey);
        TConfigBuilder first;
        first.Encryption = firstMode;
        first.Passphrase = firstPassphrase;
        // One column serves both families: WPA has a single key, while WEP gets the same key in
        // all four places, so the check below can compare each place with one expected value.
        if (firstMode.startsWith(QLatin1String("WPA")))
            first.WpaKey = firstKey;
        else
            std::fill(std::begin(first.WepKeys), std::end(first.WepKeys), firstKey);
        std::int32_t handle = Configure(10011, first.Document());
        QVERIFY(handle > 0);
        QCOMPARE(RemoteLib.nvrConfigClose(handle), NvrStatus(NVR_OK));

        // The keys left to the device, as the program writes them then.
        TConfigBuilder second;
        second.Encryption = secondMode;
        second.Passphrase.clear();
        second.DeviceName = QStringLiteral("Second");
        const QByteArray written = second.Document();
        // Checks the case's own premise: a key in the second document would say nothing about kept
        // ones. The search is limited to the security element, and the leading space in the
        // pattern makes it match whole attribute names and not the end of a longer one.
        const QByteArray security = written.mid(written.indexOf("<NETWORK_SECURITY"));
        QVERIFY(!QString::fromLatin1(security.left(security.indexOf("</NETWORK_SECURITY>")))
                     .contains(QRegularExpression(QStringLiteral(" (passphrase|key[1-4]?)="))));
        handle = Configure(10011, written);
        QVERIFY(handle > 0);
        // The session returned by Configure is not needed; from here on the world file is read
        // instead.
        QCOMPARE(RemoteLib.nvrConfigClose(handle), NvrStatus(NVR_OK));

        const TDevice device = home->Device(10011);
        // The stored text is parsed again, so the checks below see the values as the program's own
        // document check reads them. On failure its reason becomes the test's message.
        Devsim::TDeviceConfig stored;
        std::string reason;
        QVERIFY2(Devsim::CheckConfigDocument(device.Document, &stored, reason), reason.c_str());
        QVERIFY(device.Config()); // not running on factory settings
        QCOMPARE(QString::fromStdString(stored.DeviceName), QStringLiteral("Second"));
        QCOMPARE(QString::fromStdString(stored.Passphrase), storedPassphrase);
        // Every mode but the WPA ones takes the other branch, OPEN included; there all four WEP
        // keys must be empty.
        if (secondMode.startsWith(QLatin1String("WPA"))) {
            QCOMPARE(QString::fromStdString(stored.WpaKey), storedKey);
        } else {
            for (const std::string& key : stored.WepKeys)
                QCOMPARE(QString::fromStdString(key), storedKey);
        }
        // Where the key had to go, the raw text is searched as well, so that it cannot survive in
        // a place the parser does not read, such as an element of the old mode.
        if (!firstKey.isEmpty() && storedKey.isEmpty())
            QVERIFY(!QByteArray::fromStdString(device.Document).contains(firstKey.toLatin1()));
    }

    // A document that the kept keys would push past the parameter area is
    // stored as it was written.
    void keysThatDoNotFitTheAreaAreNotKept() {
        // Leaves a passphrase on the device, so that there is something to keep when the second
        // document comes without one.
        QVERIFY(Configure(10011, TConfigBuilder().Document()) > 0);
        TConfigBuilder second;
        second.Passphrase.clear();
        QByteArray written = second.Document();
        // The comment marks take 4 + 3 = 7 characters and the filler is the area less the document
        // less 16, so the padded document ends 16 - 7 = 9 bytes below the area. It fits as it is,
        // but the passphrase alone has 15 characters and would push it past the end.
        const QByteArray padding =
            "<!--" + QByteArray(qsizetype(Devsim::ParameterAreaSize) - written.size() - 16, 'x') +
            "-->";
        // Placed before the closing tag of the root element, where a comment leaves the document
        // well formed and its settings unchanged.
        written.insert(written.indexOf("</NORVEL>"), padding);
        QVERIFY(written.size() < qsizetype(Devsim::ParameterAreaSize));
        QVERIFY(Configure(10011, written) > 0);
        const TDevice device = home->Device(10011);
        QCOMPARE(QByteArray::fromStdString(device.Document), written);
        QVERIFY(device.Config());
    }

    void linkComesUpAfterTheRestart() {
        // Long enough for the first status call to find the device still joining; with zero it
        // would be connected at once.
        SetTime(10011, Devsim::TIME_JOIN, 600);
        const std::int32_t handle = Configure(10011, TConfigBuilder().Document());
        QVERIFY(handle > 0);
        // Read once into a variable, since the state moves on and a second call for the message
        // could give another value. Either 6 or 8 is right, depending on how far the device has
        // come.
        const int first = Link(handle).State;
        QVERIFY2(first == 6 || first == 8, QByteArray::number(first));
        QTRY_COMPARE_WITH_TIMEOUT(Link(handle).State, 10, 5000);
    }

    void forcedLinkStateAndSignal() {
        std::int32_t handle = -1;
        QCOMPARE(Open(10001, NVR_MODE_READ, "", &handle), NvrStatus(NVR_OK));
        // The change goes into the world file while the session is open, and the next status call
        // must show it: the library may not answer from values it took at the open.
        home->ChangeDevice(10001, [](TDevice& device) {
            device.LinkOverride = 11;
            device.RssiOverride = -93;
        });
        const TLink link = Link(handle);
        QCOMPARE(link.State, 11);
        QCOMPARE(link.Rssi, -93);
    }

    void ethernetDeviceIsConnectedByWire() {
        std::int32_t handle = -1;
        QCOMPARE(Open(10003, NVR_MODE_READ, "", &handle), NvrStatus(NVR_OK));
        const TLink link = Link(handle);
        // The same state as a joined wireless link, so a caller cannot tell the two apart by it;
        // channel and signal stay 0 because there is no radio.
        QCOMPARE(link.State, 10);
        QCOMPARE(link.Channel, 0);
        QCOMPARE(link.Rssi, 0);
        QCOMPARE(link.TxRate, 100000);
        NetAddress address{}, mac{}, netmask{}, gateway{};
        std::int32_t dhcp = 0;
        QCOMPARE(
            RemoteLib.nvrNetworkGetAddressInfo(handle, &address, &mac, &netmask, &gateway, &dhcp),
            NvrStatus(NVR_OK));
        QCOMPARE(AddressText(address), QStringLiteral("192.168.1.23"));
        // The arguments are the ones that start a scan on 10001 in the scan case, so the refusal
        // comes from the device having no radio.
        QCOMPARE(RemoteLib.nvrWlanStartScan(handle, 1, 2, 1), NvrStatus(NVR_ERR_NOT_SUPPORTED));

        // A static address is used as configured.
        TConfigBuilder config;
        config.Family = QStringLiteral("tessel");
        config.AddressType = QStringLiteral("STATIC");
        config.Address = QStringLiteral("10.0.0.7");
        config.Netmask = QStringLiteral("255.0.0.0");
        config.Gateway = QStringLiteral("10.0.0.1");
        // The write restarts the device, so the address is read through the new session that
        // Configure returns and not through the first one.
        const std::int32_t configured = Configure(10003, config.Document());
        QCOMPARE(RemoteLib.nvrNetworkGetAddressInfo(configured, &address, &mac, &netmask, &gateway,
                                                    &dhcp),
                 NvrStatus(NVR_OK));
        QCOMPARE(AddressText(address), QStringLiteral("10.0.0.7"));
        QCOMPARE(AddressText(netmask), QStringLiteral("255.0.0.0"));
        QCOMPARE(dhcp, 0);
    }

    void scanDeliversOneNetworkPerCall() {
        // Keeps the scan running while the first result is asked for, which must then answer that
        // there is none yet.
        SetTime(10001, Devsim::TIME_SCAN, 700);
        std::int32_t handle = -1;
        QCOMPARE(Open(10001, NVR_MODE_READ, "", &handle), NvrStatus(NVR_OK));
        QCOMPARE(RemoteLib.nvrWlanStartScan(handle, 1, 2, 1), NvrStatus(NVR_OK));
        TScanned result;
        QCOMPARE(ScanResult(handle, result), NvrStatus(NVR_ERR_NO_RESULT));
        std::vector<TScanned> results;
        // Each poll takes all results that are ready and succeeds once the list has ended;
        // NVR_ERR_NO_RESULT makes it false, so the macro asks again later. The results add up over
        // the polls. A further call after the end adds nothing, as the end is reported again.
        QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                     for (;;) {
                                         TScanned next;
                                         const NvrStatus status = ScanResult(handle, next);
                                         if (status == NVR_OK)
                                             results.push_back(next);
                                         else
                                             return status == NVR_ERR_END_OF_LIST;
                                     }
                                 }()),
                                 5000);
        // Ten stations, not ten names: NorvelLab counts twice.
        QCOMPARE(results.size(), size_t(10));
        std::map<QByteArray, std::vector<TScanned>> bySsid;
        for (const TScanned& scanned : results) {
            bySsid[QByteArray(scanned.Ssid)].push_back(scanned);
            QVERIFY(scanned.Rssi < 0);
        }
        QCOMPARE(bySsid[QByteArrayLiteral("NorvelLab")].size(), size_t(2));
        // Two different hardware addresses prove that these are two stations and not one delivered
        // twice.
        QVERIFY(AddressText(bySsid["NorvelLab"][0].Mac) != AddressText(bySsid["NorvelLab"][1].Mac));

        const TScanned& longName = bySsid.at("Norvel-Field-Test-Network-32chr!").front();
        // The name fills indices 0 to 31, so the terminator must be at 32; a library that cut the
        // name or left it open would fail here.
        QCOMPARE(longName.Ssid[32], '\0');
        const TScanned& wep = bySsid.at("Warehouse").front();
        // The open GuestWiFi below shows 0x01, so the encrypted network differs from it by 0x10.
        QCOMPARE(wep.Capability, 0x11);
        // A WEP network has neither a WPA nor an RSN element, and 255 is then the group cipher in
        // both.
        QCOMPARE(wep.Wpa.GroupCipher, 255u);
        QCOMPARE(wep.Rsn.GroupCipher, 255u);
        const TScanned& enterprise = bySsid.at("Corp-Secure").front();
        QCOMPARE(enterprise.Rsn.GroupCipher, 4u);
        // The mask keeps the lowest four bits. They are 9 for this network and 0xA for the two
        // passphrase networks below, whose full values are 0x4A and 0x42A.
        QCOMPARE(enterprise.Rsn.ListCipherAuth & 0xF, 9u);
        QCOMPARE(enterprise.Wpa.GroupCipher, 255u);
        const TScanned& wpa2 = bySsid.at("NorvelLab").front();
        QCOMPARE(wpa2.Rsn.ListCipherAuth, 0x4Au);
        const TScanned& mixed = bySsid.at("MixedMode").front();
        QCOMPARE(mixed.Wpa.GroupCipher, 2u);
        // Both elements name the same group cipher. This agrees with the link cases, where
        // MixedMode can be joined with TKIP as group cipher but not with AES.
        QCOMPARE(mixed.Rsn.GroupCipher, 2u);
        QCOMPARE(mixed.Rsn.ListCipherAuth, 0x42Au);
        const TScanned& adhoc = bySsid.at("TestBench-AdHoc").front();
        // Just the two lowest bits are compared: 2 for an ad hoc station, where the open GuestWiFi
        // has 1.
        QCOMPARE(adhoc.Capability & 3, 2);
        QCOMPARE(adhoc.BssType, 2);
        QCOMPARE(bySsid.at("GuestWiFi").front().Capability, 0x01);
        QCOMPARE(bySsid.at("Hafen-Kanal-13").front().Channel, 13);

        // North America: no channel 13.
        SetTime(10001, Devsim::TIME_SCAN, 0);
        QCOMPARE(RemoteLib.nvrWlanStartScan(handle, 0, 2, 2), NvrStatus(NVR_OK));
        int count = 0;
        // With the scan time at zero the list is ready at once, so a plain loop is enough and no
        // NVR_ERR_NO_RESULT can cut the count short.
        while (ScanResult(handle, result) == NVR_OK)
            ++count;
        // One less than before: Hafen-Kanal-13 is the one station on channel 13.
        QCOMPARE(count, 9);
        QCOMPARE(ScanResult(handle, result), NvrStatus(NVR_ERR_END_OF_LIST));

        // This call and the next each change one argument of the scan that worked above (1, 2, 1),
        // so each refusal belongs to that argument.
        QCOMPARE(RemoteLib.nvrWlanStartScan(handle, 1, 1, 1), NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrWlanStartScan(handle, 1, 2, 5), NvrStatus(NVR_ERR_PARAMETER));
    }

    void unplugDuringAnOpenSession() {
        std::int32_t handle = -1;
        std::int32_t writer = -1;
        QCOMPARE(Open(10001, NVR_MODE_READ, "", &handle), NvrStatus(NVR_OK));
        // A second session in write mode, because a document can be set through a writing session
        // alone.
        QCOMPARE(Open(10001, NVR_MODE_WRITE, "", &writer), NvrStatus(NVR_OK));
        home->ChangeDevice(10001, [](TDevice& device) { device.Plugged = false; });

        char text[256];
        // The outputs are scratch space shared by all calls, some even passed twice in one call;
        // nothing reads them, as the status alone counts.
        std::int32_t a = 0, b = 0, c = 0, d = 0;
        std::int32_t samples[14];
        NetAddress address{};
        TScanned scanned;
        const std::vector<std::pair<const char*, std::function<NvrStatus()>>> calls = {
            {"get",
             [&] {
                 return RemoteLib.nvrConfigGet(handle, text, sizeof text);
             }},
            {"set",
             [&] {
                 return RemoteLib.nvrConfigSet(writer, TConfigBuilder().Document().constData());
             }},
            {"clear",
             [&] {
                 // A writing session may not clear, yet the expected answer is the removed device:
                 // this is found out before the mode is looked at.
                 return RemoteLib.nvrConfigClear(writer);
             }},
            {"host name",
             [&] {
                 return RemoteLib.nvrNetworkGetHostName(handle, text, 33);
             }},
            {"addresses",
             [&] {
                 return RemoteLib.nvrNetworkGetAddressInfo(handle, &address, &address, &address,
                                                           &address, &a);
             }},
            {"status",
             [&] {
                 return RemoteLib.nvrNetworkGetConnectionStatus(handle, &a, &b, &c, &d, &a, &b);
             }},
            {"samples",
             [&] {
                 return RemoteLib.nvrNetworkGetRssiRtt(handle, samples, 14, &a, samples, 14, &b);
             }},
            {"test",
             [&] {
                 return RemoteLib.nvrNetworkConnectionTest(handle, 1);
             }},
            {"scan",
             [&] {
                 return RemoteLib.nvrWlanStartScan(handle, 1, 2, 1);
             }},
            {"scan result",
             [&] {
                 return ScanResult(handle, scanned);
             }},
            {"close",
             [&] {
                 // Stands last because it closes the session that most of the other calls use.
                 return RemoteLib.nvrConfigClose(handle);
             }},
        };
        // The name goes out as the message, so a failure tells which call gave the wrong answer.
        for (const auto& [name, call] : calls)
            QVERIFY2(call() == NVR_ERR_DEVICE_REMOVED, name);
        // Its channel is still in the driver's enumeration: opening it again
        // tells that the device is gone.
        std::int32_t again = -1;
        QCOMPARE(Open(10001, NVR_MODE_READ, "", &again), NvrStatus(NVR_ERR_DEVICE_REMOVED));
        home->ChangeDevice(10001, [](TDevice& device) { device.Plugged = true; });
        // No refresh of the driver is needed: the channel stayed listed, so the device opens again
        // as soon as it is plugged in.
        QCOMPARE(Open(10001, NVR_MODE_READ, "", &again), NvrStatus(NVR_OK));
    }

    void sessionCallsCheckTheirArguments() {
        std::int32_t handle = -1;
        QCOMPARE(RemoteLib.nvrConfigOpen(0, 0, "", nullptr), NvrStatus(NVR_ERR_PARAMETER));
        // A null password is an error, unlike an empty one, which means that no password is given.
        QCOMPARE(RemoteLib.nvrConfigOpen(0, 0, nullptr, &handle), NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(handle, -1);
        // Channels count from 0, so the number of channels is the first index past the end.
        QCOMPARE(RemoteLib.nvrConfigOpen(DevsimChannelCount(), 0, "", &handle),
                 NvrStatus(NVR_ERR_NOT_FOUND));
        QCOMPARE(RemoteLib.nvrConfigOpen(-1, 0, "", &handle), NvrStatus(NVR_ERR_NOT_FOUND));

        char text[64];
        std::int32_t value = 0;
        NetAddress address{};
        // A handle that no call here has returned. The other arguments below are valid ones, so
        // that the answer can come from the handle alone.
        const std::int32_t unknown = 4711;
        QCOMPARE(RemoteLib.nvrConfigClose(unknown), NvrStatus(NVR_ERR_BAD_HANDLE));
        QCOMPARE(RemoteLib.nvrConfigGet(unknown, text, sizeof text), NvrStatus(NVR_ERR_BAD_HANDLE));
        QCOMPARE(RemoteLib.nvrConfigSet(unknown, "<NORVEL/>"), NvrStatus(NVR_ERR_BAD_HANDLE));
        QCOMPARE(RemoteLib.nvrConfigClear(unknown), NvrStatus(NVR_ERR_BAD_HANDLE));
        QCOMPARE(RemoteLib.nvrNetworkGetHostName(unknown, text, 33), NvrStatus(NVR_ERR_BAD_HANDLE));
        QCOMPARE(RemoteLib.nvrNetworkConnectionTest(unknown, 1), NvrStatus(NVR_ERR_BAD_HANDLE));
        QCOMPARE(RemoteLib.nvrWlanStartScan(unknown, 1, 2, 1), NvrStatus(NVR_ERR_BAD_HANDLE));

        QCOMPARE(Open(10001, NVR_MODE_READ, "", &handle), NvrStatus(NVR_OK));
        QCOMPARE(RemoteLib.nvrConfigGet(handle, nullptr, 100), NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrConfigGet(handle, text, 0), NvrStatus(NVR_ERR_PARAMETER));
        // The session is a reading one, so a valid document would give NVR_ERR_WRONG_MODE; the
        // null pointer is therefore noticed before the mode.
        QCOMPARE(RemoteLib.nvrConfigSet(handle, nullptr), NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrNetworkGetHostName(handle, nullptr, 33),
                 NvrStatus(NVR_ERR_PARAMETER));
        // One null among the output pointers is enough to refuse the call, here the second of
        // them.
        QCOMPARE(RemoteLib.nvrNetworkGetAddressInfo(handle, &address, nullptr, &address, &address,
                                                    &value),
                 NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrNetworkGetConnectionStatus(handle, &value, &value, &value, nullptr,
                                                         &value, &value),
                 NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrNetworkGetRssiRtt(handle, nullptr, 14, &value, &value, 1, &value),
                 NvrStatus(NVR_ERR_PARAMETER));
        TScanned scanned;
        // Written out in full because ScanResult passes its own name buffer and could not hand
        // over a null.
        QCOMPARE(RemoteLib.nvrWlanGetScanResults(
                     handle, &scanned.Rssi, &scanned.Channel, &scanned.Mac, &scanned.BssType,
                     nullptr, &scanned.Capability, &scanned.TypeWpa, &scanned.Wpa, &scanned.Rsn),
                 NvrStatus(NVR_ERR_PARAMETER));
        // No scan started: nothing to come.
        QCOMPARE(ScanResult(handle, scanned), NvrStatus(NVR_ERR_END_OF_LIST));
        // A host name cut to a short buffer.
        std::memset(text, '#', sizeof text);
        // Room for 5 bytes: four characters of the host name and the terminator at index 4, so
        // index 5 must still hold the mark.
        QCOMPARE(RemoteLib.nvrNetworkGetHostName(handle, text, 5),
                 NvrStatus(NVR_ERR_BUFFER_TOO_SMALL));
        QCOMPARE(QByteArray(text), QByteArray("corv"));
        QCOMPARE(text[5], '#');

        std::int32_t discovery = -1;
        QCOMPARE(RemoteLib.nvrDiscoveryOpen(nullptr), NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrDiscoveryStart(unknown, 1, 1), NvrStatus(NVR_ERR_BAD_HANDLE));
        QCOMPARE(RemoteLib.nvrDiscoveryClose(unknown), NvrStatus(NVR_ERR_BAD_HANDLE));
        QCOMPARE(RemoteLib.nvrDiscoveryOpen(&discovery), NvrStatus(NVR_OK));
        // A null list is allowed with a count of 0, as Discover passes it, but not with a count
        // that promises entries.
        QCOMPARE(RemoteLib.nvrDiscoverySetAddresses(discovery, nullptr, 3),
                 NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrDiscoverySetAddresses(discovery, &address, -1),
                 NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrDiscoveryStart(discovery, 0, 100), NvrStatus(NVR_ERR_PARAMETER));
        QCOMPARE(RemoteLib.nvrDiscoveryGetResults(discovery, nullptr),
                 NvrStatus(NVR_ERR_PARAMETER));
        RemoteDeviceInfo record;
        // The start above was refused, so no search has run and the list ends at once, as with the
        // scan results of a session that has started none.
        QCOMPARE(RemoteLib.nvrDiscoveryGetResults(discovery, record.Bytes.data()),
                 NvrStatus(NVR_ERR_END_OF_LIST));
        QCOMPARE(RemoteLib.nvrDiscoveryStoreDevices(nullptr, 2), NvrStatus(NVR_ERR_PARAMETER));
        // Storing an empty list is valid, so a caller with no devices need not leave the call out.
        QCOMPARE(RemoteLib.nvrDiscoveryStoreDevices(nullptr, 0), NvrStatus(NVR_OK));
        QCOMPARE(RemoteLib.nvrDiscoveryGetDefaultAddresses(nullptr, 32, &value, 255),
                 NvrStatus(NVR_ERR_PARAMETER));
        // The refused calls have left the discovery open and usable, so it still closes with
        // NVR_OK.
        QCOMPARE(RemoteLib.nvrDiscoveryClose(discovery), NvrStatus(NVR_OK));
    }

    // The loader finds these functions in the library, but they do no work. Their arguments are
    // plausible ones, so that the answer cannot be mistaken for a refused parameter.
    void entryPointsNeverCalledAnswerNotSupported() {
        std::int32_t value = 0;
        char text[16];
        // The refusal leaves the library loaded, which the calls after it depend on.
        QCOMPARE(RemoteLib.nvrUnloadLibrary(), NvrStatus(NVR_ERR_NOT_SUPPORTED));
        QCOMPARE(RemoteLib.nvrGetVersion(&value, &value, &value), NvrStatus(NVR_ERR_NOT_SUPPORTED));
        QCOMPARE(RemoteLib.nvrConfigOpenEx(0, 0, "", &value, 100),
                 NvrStatus(NVR_ERR_NOT_SUPPORTED));
        QCOMPARE(RemoteLib.nvrHostName(text, sizeof text), NvrStatus(NVR_ERR_NOT_SUPPORTED));
        QCOMPARE(RemoteLib.nvrDiscoverySetPassword(1, "x"), NvrStatus(NVR_ERR_NOT_SUPPORTED));
        QCOMPARE(RemoteLib.nvrServiceQuery(&value), NvrStatus(NVR_ERR_NOT_SUPPORTED));
        QCOMPARE(RemoteLib.nvrServiceStop(), NvrStatus(NVR_ERR_NOT_SUPPORTED));
    }
};

// Runs the cases with a core application and no GUI, in the order of their declaration, which the
// libcrypto case relies on by standing first. The moc file is included below because the Q_OBJECT
// class is declared in a source file.
QTEST_GUILESS_MAIN(TestDevsimRemote)
#include "test_devsim_remote.moc"
