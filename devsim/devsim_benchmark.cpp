// norvel-devsim-benchmark: how long the simulated libraries' calls take when
// no latency is configured, measured through the program's own loader.

#include "device/device_libraries.h"
#include "world_store.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

struct TFigure {
    const char* Name;
    double MedianUs;
    double WorstUs;
};

// Times each round on its own with a steady clock and sorts the results; of 2000 rounds the median
// is the element at index 1000, the upper of the two middle ones. At least one round is needed,
// because both figures are read from the list. The cost of calling through std::function is
// included.
TFigure Measure(const char* name, int rounds, const std::function<void()>& call) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return {name, times[times.size() / 2], times.back()};
}

} // namespace

int main() {
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // Set before the libraries are loaded, so that they find the temporary directory and not the
    // user's own world. The directory is removed when home goes out of scope.
    qputenv("NORVEL_DEVSIM_HOME", home.path().toLocal8Bit());
    Devsim::TWorld world = Devsim::DefaultWorld();
    world.TimeScale = 0; // no configured latency
    Devsim::TWorldStore(home.path().toStdString()).Replace(world);

    LoadRemoteLibrary();
    LoadBusLibrary();
    std::int32_t handle = -1;
    // This read handle stays open for the figures below; the configuration write opens another one
    // on the same channel.
    if (RemoteLib.nvrConfigOpen(0, NVR_MODE_READ, "", &handle) != NVR_OK) {
        std::fprintf(stderr, "cannot open channel 0\n");
        return 1;
    }
    std::vector<char> buffer(NVR_CONFIG_BUFFER_SIZE);
    // Slower calls get a fraction of this: 200 rounds where rounds / 10 is passed, 100 for rounds
    // / 20, and a fixed 50 for the key derivation.
    const int rounds = 2000;
    std::vector<TFigure> figures;
    figures.push_back(Measure("busGetNumberOfChannels", rounds, [] {
        std::int32_t count = 0;
        BusLib.busGetNumberOfChannels(&count);
    }));
    figures.push_back(Measure("busGetChannelData (serial)", rounds, [] {
        std::uint32_t serial = 0;
        BusLib.busGetChannelData(0, BUS_CHANNELDATA_CARD_SERIAL_NO, &serial, 4);
    }));
    // Besides being timed, this fills buffer with the document that nvrConfigVerifyXml and the
    // synced write further down use, so it has to run before them.
    figures.push_back(Measure("nvrConfigGet", rounds, [&] {
        RemoteLib.nvrConfigGet(handle, buffer.data(), NVR_CONFIG_BUFFER_SIZE);
    }));
    figures.push_back(Measure("nvrNetworkGetConnectionStatus", rounds, [&] {
        std::int32_t state, tx, rx, channel, rssi, power;
        RemoteLib.nvrNetworkGetConnectionStatus(handle, &state, &tx, &rx, &channel, &rssi, &power);
    }));
    // Room for 14 samples of each kind, the most that RssiSamples and RttSamples return.
    figures.push_back(Measure("nvrNetworkGetRssiRtt", rounds, [&] {
        std::int32_t rssi[14], rtt[14], rssiCount, rttCount;
        RemoteLib.nvrNetworkGetRssiRtt(handle, rssi, 14, &rssiCount, rtt, 14, &rttCount);
    }));
    figures.push_back(Measure("nvrNetworkGetAddressInfo", rounds, [&] {
        NetAddress address, mac, netmask, gateway;
        std::int32_t dhcp;
        RemoteLib.nvrNetworkGetAddressInfo(handle, &address, &mac, &netmask, &gateway, &dhcp);
    }));
    figures.push_back(Measure("nvrStringFromAddress", rounds, [] {
        NetAddress address{NET_ADDRESS_IPV4, {192, 168, 1, 20}};
        char text[64];
        RemoteLib.nvrStringFromAddress(text, sizeof text, &address);
    }));
    figures.push_back(Measure("nvrConfigVerifyXml", rounds / 10, [&] {
        char reason[4096];
        RemoteLib.nvrConfigVerifyXml(buffer.data(), reason, sizeof reason);
    }));
    // One round is a whole discovery from open to close. The loop ends at the first result other
    // than NVR_OK, and each record overwrites the one before because just the time matters.
    figures.push_back(Measure("discovery (open, start, results, close)", rounds / 10, [] {
        std::int32_t discovery = 0;
        RemoteLib.nvrDiscoveryOpen(&discovery);
        RemoteLib.nvrDiscoverySetAddresses(discovery, nullptr, 0);
        RemoteLib.nvrDiscoveryStart(discovery, 1, 1);
        std::uint8_t record[REMOTE_DEVICE_INFO_SIZE];
        while (RemoteLib.nvrDiscoveryGetResults(discovery, record) == NVR_OK) {
        }
        RemoteLib.nvrDiscoveryClose(discovery);
    }));
    figures.push_back(Measure("nvrNetworkGenerateWpaKeys (PBKDF2, 4096 rounds)", 50, [] {
        char key[NVR_WPA_KEY_SIZE];
        RemoteLib.nvrNetworkGenerateWpaKeys("norvel-lab-2024", "NorvelLab", key);
    }));
    // Calls that change the world file: the LED log (a plain replace) and a
    // written configuration (synced to the disk, as parameter areas are).
    const BusStatus leds = BusLib.busOpenChannel(0, 0);
    figures.push_back(Measure("nvFlashLeds (world file replaced)", rounds / 10,
                              [&] { BusLib.nvFlashLeds(leds, BUS_LED_ALL_ON, 300); }));
    // Copies the text up to its terminating zero, so every round writes the same document that was
    // read from the channel.
    const std::string document = buffer.data();
    figures.push_back(Measure("open, nvrConfigSet, close (synced write)", rounds / 20, [&] {
        std::int32_t writer = -1;
        RemoteLib.nvrConfigOpen(0, NVR_MODE_WRITE, "", &writer);
        RemoteLib.nvrConfigSet(writer, document.c_str());
        RemoteLib.nvrConfigClose(writer);
    }));
    RemoteLib.nvrConfigClose(handle);

    std::printf("%-50s %12s %12s\n", "call (no configured latency)", "median us", "worst us");
    for (const TFigure& figure : figures)
        std::printf("%-50s %12.1f %12.1f\n", figure.Name, figure.MedianUs, figure.WorstUs);
    // Has to come after the last library call; the read handle is closed by then.
    UnloadAllLibrariesForTesting();
    return 0;
}
