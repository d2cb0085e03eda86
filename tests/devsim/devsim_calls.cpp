/*
 * Reads the simulated bus driver's channel list, counts discovery answers, and gives a test case
 * its start and end. A lookup walks the driver's channels and compares the data words of each.
 * StartDevsimCase makes the home before it loads the libraries, so that they load with
 * NORVEL_DEVSIM_HOME already set, and FinishDevsimCase unloads them before the home goes.
 */
#include "devsim_calls.h"

#include "device/api/remote_device_info.h"
#include "device/device_libraries.h"

std::int32_t DevsimChannelCount() {
    std::int32_t count = -1;
    BusLib.busGetNumberOfChannels(&count);
    return count;
}

std::uint32_t DevsimChannelWord(std::int32_t channel, std::int32_t item) {
    // Stays 0xDEADBEEF when the call writes nothing, so a failed read shows as an odd value.
    std::uint32_t value = 0xDEADBEEF;
    BusLib.busGetChannelData(channel, item, &value, sizeof value);
    return value;
}

std::int32_t DevsimChannel(std::uint32_t serial, bool remote, std::uint32_t index) {
    for (std::int32_t channel = 0; channel < DevsimChannelCount(); ++channel) {
        const bool isRemote =
            DevsimChannelWord(channel, BUS_CHANNELDATA_CHANNEL_CAP) & BUS_CHANNEL_CAP_REMOTE;
        if (DevsimChannelWord(channel, BUS_CHANNELDATA_CARD_SERIAL_NO) == serial &&
            isRemote == remote &&
            DevsimChannelWord(channel, BUS_CHANNELDATA_CHAN_NO_ON_CARD) == index)
            return channel;
    }
    return -1;
}

int DiscoveredCount() {
    std::int32_t handle = -1;
    RemoteLib.nvrDiscoveryOpen(&handle);
    RemoteLib.nvrDiscoverySetAddresses(handle, nullptr, 0);
    RemoteLib.nvrDiscoveryStart(handle, 1, 1);
    RemoteDeviceInfo record;
    int count = 0;
    // Each result overwrites the same record, as the number is all that counts here.
    while (RemoteLib.nvrDiscoveryGetResults(handle, record.Bytes.data()) == NVR_OK)
        ++count;
    RemoteLib.nvrDiscoveryClose(handle);
    return count;
}

void ReloadDeviceLibraries() {
    UnloadAllLibrariesForTesting();
    LoadRemoteLibrary();
    LoadBusLibrary();
}

std::unique_ptr<TDevsimHome> StartDevsimCase() {
    auto home = std::make_unique<TDevsimHome>();
    if (!home->IsValid())
        return nullptr;
    ReloadDeviceLibraries();
    return home;
}

void FinishDevsimCase(std::unique_ptr<TDevsimHome>& home) {
    UnloadAllLibrariesForTesting();
    home.reset();
}
