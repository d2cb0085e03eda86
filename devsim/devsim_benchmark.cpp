// norvel-devsim-benchmark: how long the simulated libraries' calls take when
// no latency is configured, measured through the program's own loader: the
// calls on the default world, then what a change to one device costs in
// worlds of 13, 500 and 2000 devices, and discovery and the driver's
// enumeration in the largest.

#include "device/device_libraries.h"
#include "fleet.h"
#include "world_store.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The median stays near the usual cost when a few rounds are disturbed, while the worst keeps the
// slowest of them.
struct TFigure {
    std::string Name;
    double MedianUs;
    double WorstUs;
};

// Takes a separate time for each round and sorts them, so that both figures can be read by
// position. At least one round is needed, because an empty list has no middle or last entry. With
// 200 rounds the median is the entry at index 100, the upper of the two middle ones; with one
// round both figures are the same time.
TFigure Measure(std::string name, int rounds, const std::function<void()>& call) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto end = std::chrono::steady_clock::now();
        // Stored after the second clock reading, so the vector's own work is not part of the
        // figure.
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return {std::move(name), times[times.size() / 2], times.back()};
}

void Print(const char* title, const std::vector<TFigure>& figures) {
    std::printf("%-64s %12s %12s\n", title, "median us", "worst us");
    for (const TFigure& figure : figures)
        std::printf("%-64s %12.1f %12.1f\n", figure.Name.c_str(), figure.MedianUs, figure.WorstUs);
    std::printf("\n");
}

// The default world and, for more devices, half as many wireless devices on
// USB as on the LAN; no configured latency.
Devsim::TWorld World(int devices) {
    // Starts from the default world, so the devices that DefaultWorldCalls opens are also there in
    // the larger worlds.
    Devsim::TWorld world = Devsim::DefaultWorld();
    // Configured times are multiplied by this factor; with 0 nothing waits, and the figures show
    // the cost of the calls themselves.
    world.TimeScale = 0;
    // Zero or negative when the default world already has that many devices; the check on Count
    // then adds nothing.
    const int added = devices - static_cast<int>(world.Devices.size());
    for (const bool lan : {false, true}) {
        Devsim::TFleetRequest request;
        // The division rounds down for USB and the LAN takes the rest, so no device is lost: 487
        // to add become 243 on USB and 244 on the LAN.
        request.Count = lan ? added - added / 2 : added / 2;
        request.Lan = lan;
        Devsim::ParseProductNumber(Devsim::FleetDefaultProduct, request.Product);
        Devsim::TFleetResult result;
        // AddFleet returns an empty text on success. A refusal ends the program, since the figures
        // would otherwise carry the label of a larger world than the one measured.
        if (request.Count > 0 && !Devsim::AddFleet(world, request, result).empty())
            std::exit(1);
    }
    return world;
}

// Asks the driver for the serial number of one channel after another and returns the first index
// that matches, or -1. For a device with several channels that is the lowest of them.
std::int32_t ChannelOf(std::uint32_t serial) {
    std::int32_t count = 0;
    BusLib.busGetNumberOfChannels(&count);
    for (std::int32_t channel = 0; channel < count; ++channel) {
        // Declared inside the loop, so the serial number of the channel before cannot be taken for
        // this one.
        std::uint32_t found = 0;
        BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_SERIAL_NO, &found, 4);
        if (found == serial)
            return channel;
    }
    return -1;
}

// Runs one whole discovery from open to close and returns the number of devices that answered. The
// handle is closed in the same call, so repeated rounds do not pile up open discoveries.
int Discover() {
    std::int32_t discovery = 0;
    RemoteLib.nvrDiscoveryOpen(&discovery);
    RemoteLib.nvrDiscoverySetAddresses(discovery, nullptr, 0);
    RemoteLib.nvrDiscoveryStart(discovery, 1, 1);
    std::uint8_t record[REMOTE_DEVICE_INFO_SIZE];
    int found = 0;
    // The library hands out one record per call; the first status other than NVR_OK ends the
    // count.
    while (RemoteLib.nvrDiscoveryGetResults(discovery, record) == NVR_OK)
        ++found;
    RemoteLib.nvrDiscoveryClose(discovery);
    return found;
}

// The calls on the default world, as before.
bool DefaultWorldCalls() {
    // One read handle on channel 0 serves the configuration and network figures below and is
    // closed after the last of them.
    std::int32_t handle = -1;
    if (RemoteLib.nvrConfigOpen(0, NVR_MODE_READ, "", &handle) != NVR_OK) {
        std::fprintf(stderr, "cannot open channel 0\n");
        return false;
    }
    // Filled by the nvrConfigGet rounds and read again by nvrConfigVerifyXml, so those two figures
    // have to stay in this order.
    std::vector<char> buffer(NVR_CONFIG_BUFFER_SIZE);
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
    figures.push_back(Measure("nvrConfigGet", rounds, [&] {
        RemoteLib.nvrConfigGet(handle, buffer.data(), NVR_CONFIG_BUFFER_SIZE);
    }));
    figures.push_back(Measure("nvrNetworkGetConnectionStatus", rounds, [&] {
        std::int32_t state, tx, rx, channel, rssi, power;
        RemoteLib.nvrNetworkGetConnectionStatus(handle, &state, &tx, &rx, &channel, &rssi, &power);
    }));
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
    // Checks the document that the nvrConfigGet rounds left in the buffer. A tenth of the rounds,
    // 200, is enough for this slower call.
    figures.push_back(Measure("nvrConfigVerifyXml", rounds / 10, [&] {
        char reason[4096];
        RemoteLib.nvrConfigVerifyXml(buffer.data(), reason, sizeof reason);
    }));
    figures.push_back(
        Measure("discovery (open, start, results, close)", rounds / 10, [] { Discover(); }));
    // The key derivation is slow by design, so 50 rounds do.
    figures.push_back(Measure("nvrNetworkGenerateWpaKeys (PBKDF2, 4096 rounds)", 50, [] {
        char key[NVR_WPA_KEY_SIZE];
        RemoteLib.nvrNetworkGenerateWpaKeys("norvel-lab-2024", "NorvelLab", key);
    }));
    RemoteLib.nvrConfigClose(handle);
    Print("call on the default world (no configured latency)", figures);
    return true;
}

// What one change costs in a world of this many devices, and what seeing a
// change of another process costs.
bool ChangeCosts(const std::string& folder, int devices, std::vector<TFigure>& figures) {
    // The world is replaced through a store and not through the driver, so the driver is refreshed
    // before its channels are looked up.
    Devsim::TWorldStore(folder).Replace(World(devices));
    RefreshBusDriver();
    const std::string size = " [" + std::to_string(devices) + " devices]";
    // The last USB device of the world that takes a document without a
    // password: its row is not the first.
    const Devsim::TWorld world = Devsim::TWorldStore(folder).Current();
    // The loop below has no break: a later match overwrites an earlier one, which leaves the last.
    std::uint32_t serial = 0;
    for (const Devsim::TDevice& device : world.Devices)
        if (device.UsbPort && device.Plugged && device.Password.empty() && device.Config())
            serial = device.Serial;
    const std::int32_t channel = ChannelOf(serial);
    std::int32_t reader = -1;
    if (channel < 0 || RemoteLib.nvrConfigOpen(channel, NVR_MODE_READ, "", &reader) != NVR_OK) {
        std::fprintf(stderr, "cannot open the device %u\n", serial);
        return false;
    }
    std::vector<char> buffer(NVR_CONFIG_BUFFER_SIZE);
    RemoteLib.nvrConfigGet(reader, buffer.data(), NVR_CONFIG_BUFFER_SIZE);
    // The device's own document is written back in the rounds below, so the writes keep its
    // content as it was.
    const std::string document = buffer.data();
    RemoteLib.nvrConfigClose(reader);
    std::int32_t probe = -1;
    // One write outside the measurement. The measured rounds ignore the status of their calls, so
    // a refused write has to be noticed here and not pass as a quick one.
    if (RemoteLib.nvrConfigOpen(channel, NVR_MODE_WRITE, "", &probe) != NVR_OK ||
        RemoteLib.nvrConfigSet(probe, document.c_str()) != NVR_OK ||
        RemoteLib.nvrConfigClose(probe) != NVR_OK) {
        std::fprintf(stderr, "cannot write the device %u\n", serial);
        return false;
    }

    const BusStatus leds = BusLib.busOpenChannel(channel, 0);
    figures.push_back(Measure("nvFlashLeds (one device changed)" + size, 200,
                              [&] { BusLib.nvFlashLeds(leds, BUS_LED_ALL_ON, 300); }));
    // Opening and closing are timed together with nvrConfigSet, because one change of a
    // configuration takes all three calls.
    figures.push_back(Measure("open, nvrConfigSet, close (synced write)" + size, 100, [&] {
        std::int32_t writer = -1;
        RemoteLib.nvrConfigOpen(channel, NVR_MODE_WRITE, "", &writer);
        RemoteLib.nvrConfigSet(writer, document.c_str());
        RemoteLib.nvrConfigClose(writer);
    }));
    // Another process (here: a store of its own) changes a device; the
    // library's next call reads that device again.
    Devsim::TWorldStore other(folder);
    int round = 0;
    std::vector<double> seen;
    for (int i = 0; i < 200; ++i) {
        other.UpdateDevice(serial, [&](const Devsim::TWorld&, Devsim::TDevice& device) {
            // Differs from the round before each time, so there is a real change to notice: -41,
            // -42 and on to -79, then -40 and again -41.
            device.RssiOverride = -40 - (++round % 40);
            return true;
        });
        // A single round, so its median is the time of this one call; the update by the other
        // store stays outside it.
        const TFigure one = Measure("", 1, [&] {
            std::uint32_t found = 0;
            BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_SERIAL_NO, &found, 4);
        });
        seen.push_back(one.MedianUs);
    }
    // The 200 single times are summed up in the same way as Measure does for its rounds.
    std::sort(seen.begin(), seen.end());
    figures.push_back(
        {"next call after another process's change" + size, seen[seen.size() / 2], seen.back()});
    // The same call with no change in between: the distance to the figure before it is the cost of
    // noticing the change and reading it.
    figures.push_back(Measure("busGetChannelData, nothing changed" + size, 2000, [&] {
        std::uint32_t found = 0;
        BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_SERIAL_NO, &found, 4);
    }));
    return true;
}

// Discovery and the driver's enumeration in the largest world, the first
// time (each device's document checked once) and then.
void FleetScans(const std::string& folder, int devices) {
    Devsim::TWorldStore(folder).Replace(World(devices));
    // Unloading first makes the next discovery start without anything the libraries kept from the
    // earlier figures.
    UnloadAllLibrariesForTesting();
    const std::string size = " [" + std::to_string(devices) + " devices]";
    std::vector<TFigure> figures;
    int found = 0;
    LoadRemoteLibrary();
    // Has to come before the other discoveries and run once, since a second round would find the
    // world already read.
    figures.push_back(Measure("first discovery (world read, documents checked)" + size, 1,
                              [&] { found = Discover(); }));
    figures.push_back(Measure("discovery" + size, 20, [&] { found = Discover(); }));
    std::int32_t channels = 0;
    LoadBusLibrary();
    // Leaves the number of channels in the variable that bounds the loop of the next figure.
    figures.push_back(Measure("busInitializeLibrary, busGetNumberOfChannels" + size, 20, [&] {
        BusLib.busInitializeLibrary();
        BusLib.busGetNumberOfChannels(&channels);
    }));
    // One round asks all channels, so the figure is the time of the whole pass and not of one
    // call.
    figures.push_back(Measure("every channel's serial (busGetChannelData)" + size, 5, [&] {
        for (std::int32_t channel = 0; channel < channels; ++channel) {
            std::uint32_t serial = 0;
            BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_SERIAL_NO, &serial, 4);
        }
    }));
    Print("discovery and enumeration (no configured latency)", figures);
    // The counts show whether the scans covered the fleet that the label names.
    std::printf("discovery found %d devices; the driver enumerated %d channels\n", found, channels);
}

} // namespace

// The order matters: the folder, the variable that names it and a world in it come first, then the
// libraries are loaded.
int main() {
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    const std::string folder = home.path().toStdString();
    // Set before the libraries are loaded, so that they work on the temporary folder and not on
    // the user's own world.
    qputenv("NORVEL_DEVSIM_HOME", home.path().toLocal8Bit());
    Devsim::TWorldStore(folder).Replace(World(13));
    LoadRemoteLibrary();
    LoadBusLibrary();
    if (!DefaultWorldCalls())
        return 1;
    // Collects the figures of all three sizes, so that they stand below one another in one table.
    std::vector<TFigure> changes;
    for (const int devices : {13, 500, 2000})
        if (!ChangeCosts(folder, devices, changes))
            return 1;
    Print("a change to one device (no configured latency)", changes);
    FleetScans(folder, 2000);
    // The libraries go before the temporary folder, which is deleted when main returns.
    UnloadAllLibrariesForTesting();
    return 0;
}
