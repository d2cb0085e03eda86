// The simulated CAN driver library: the channels of the simulated devices,
// enumerated when the library is initialised, their facts, and the LEDs.

#include "device/api/bus_api.h"
#include "device_model.h"
#include "export.h"
#include "sim_text.h"
#include "simulator.h"

#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

namespace {

using namespace Devsim;

// Capability bits of every simulated channel (extended identifiers, bus
// statistics, error counters); network channels add BUS_CHANNEL_CAP_REMOTE.
constexpr std::uint32_t ChannelCapabilities = 0x7;
// Bound on the open handles. With 256 open, the next busOpenChannel drops the lowest-numbered one,
// and nvFlashLeds then answers BUS_ERR_INVALID_HANDLE for it.
constexpr std::size_t HandleLimit = 256;

// What the library keeps between calls. The entry points touch these fields only while they hold
// Sim.Mutex. Channels and Handles hold channel references that name a device by serial number, so
// the device is looked up again in the current world on each use.
struct TState {
    TSimulator Sim;
    bool Initialized = false;
    std::vector<TChannelRef> Channels;
    // Ordered by handle number. Numbers are given out in rising order, so the first entry is the
    // oldest.
    std::map<std::int32_t, TChannelRef> Handles;
    // Not reset by busInitializeLibrary or busUnloadLibrary, so a handle from before a new
    // initialisation is refused instead of meaning another channel.
    std::int32_t NextHandle = 0;
};

// The state is built on the first call, and the language makes that construction safe when several
// threads arrive at once.
TState& State() {
    static TState state;
    return state;
}

// Answers a 4-byte item. A larger buffer is accepted and its remaining bytes are left as they
// were; memcpy is used because the caller's buffer need not be aligned.
BusStatus Word(std::uint32_t value, void* buffer, std::int32_t size) {
    if (size < 4)
        return BUS_ERR_PARAM;
    std::memcpy(buffer, &value, 4);
    return BUS_OK;
}

BusStatus Text(const std::string& text, void* buffer, std::int32_t size) {
    return CopyText(text, static_cast<char*>(buffer), size) ? BUS_OK : BUS_ERR_PARAM;
}

// Answers one item of a channel. Number items go through Word and text items through Text, which
// check the buffer size; the two multi-word items check it themselves before they copy.
BusStatus ChannelItem(const TDevice& device, const TChannelRef& channel, std::int32_t item,
                      void* buffer, std::int32_t size) {
    // A network channel shows the facts of the network connection; should
    // the device have left the LAN since the enumeration, its own.
    const TNetworkPresence* network = channel.Remote && device.Network ? &*device.Network : nullptr;
    switch (item) {
    case BUS_CHANNELDATA_CHANNEL_CAP:
        return Word(ChannelCapabilities | (channel.Remote ? BUS_CHANNEL_CAP_REMOTE : 0), buffer,
                    size);
    case BUS_CHANNELDATA_CARD_TYPE:
        return Word(
            static_cast<std::uint32_t>(network ? network->HardwareType : device.HardwareType),
            buffer, size);
    case BUS_CHANNELDATA_CARD_NUMBER:
        return Word(static_cast<std::uint32_t>(device.CardNumber), buffer, size);
    case BUS_CHANNELDATA_CHAN_NO_ON_CARD:
        return Word(static_cast<std::uint32_t>(channel.Index), buffer, size);
    case BUS_CHANNELDATA_CARD_SERIAL_NO:
        return Word(device.Serial, buffer, size);
    case BUS_CHANNELDATA_CARD_FIRMWARE_REV: {
        // Eight 16-bit words: build in word 0, minor in word 2, major in word 3.
        if (size < 16)
            return BUS_ERR_PARAM;
        // Words 1 and 4 to 7 are zero. Firmware 3.8.15 gives the words 15, 0, 8, 3, 0, 0, 0, 0.
        const std::uint16_t words[8] = {static_cast<std::uint16_t>(device.Firmware[2]), 0,
                                        static_cast<std::uint16_t>(device.Firmware[1]),
                                        static_cast<std::uint16_t>(device.Firmware[0])};
        std::memcpy(buffer, words, sizeof words);
        return BUS_OK;
    }
    case BUS_CHANNELDATA_CARD_UPC_NO: {
        if (size < 8)
            return BUS_ERR_PARAM;
        // The low half comes first, so a little-endian reader can take the eight bytes as one
        // 64-bit number.
        const std::uint32_t words[2] = {device.Product.Low, device.Product.High};
        std::memcpy(buffer, words, sizeof words);
        return BUS_OK;
    }
    case BUS_CHANNELDATA_USB_PORT:
        // Port 0 is given for a network channel and for a device that has no USB port set.
        return Word(static_cast<std::uint32_t>(channel.Remote ? 0 : device.UsbPort.value_or(0)),
                    buffer, size);
    case BUS_CHANNELDATA_DEVDESCR_ASCII:
        return Text(device.Description, buffer, size);
    case BUS_CHANNELDATA_DRIVER_NAME:
        return Text(network ? network->Driver : device.Driver, buffer, size);
    case BUS_CHANNELDATA_REMOTE_HOST_NAME:
        // A local channel has no remote host and answers with an empty text.
        return Text(channel.Remote ? device.EffectiveHostName() : std::string(), buffer, size);
    default:
        return BUS_ERR_NOT_IMPLEMENTED;
    }
}

// The device of a channel of the enumeration; the caller holds the mutex.
BusStatus FindChannel(TState& state, std::int32_t channel, const TDevice*& device) {
    if (!state.Initialized)
        return BUS_ERR_NOT_INITIALIZED;
    if (channel < 0 || static_cast<std::size_t>(channel) >= state.Channels.size())
        return BUS_ERR_NOT_FOUND;
    // The channel number stays valid until the next initialisation, but its device may have gone
    // from the world since; that also gives BUS_ERR_NOT_FOUND.
    device = state.Sim.Store().Current().FindDevice(
        state.Channels[static_cast<std::size_t>(channel)].Serial);
    return device ? BUS_OK : BUS_ERR_NOT_FOUND;
}

} // namespace

DEVSIM_EXPORT BusStatus busInitializeLibrary() {
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    // The driver enumerates its channels now; they stay as they are until the
    // next initialisation. The enumeration goes into the world, where the
    // remote device library finds which device a channel number means.
    const std::int64_t now = NowMs();
    state.Channels.clear();
    state.Handles.clear();
    state.Sim.Store().UpdateSettings([&](const TWorld& world, TWorldSettings& settings) {
        state.Channels = EnumerateChannels(world, now);
        if (settings.DriverChannels == state.Channels)
            return false;
        settings.DriverChannels = state.Channels;
        return true;
    });
    state.Initialized = true;
    return BUS_OK;
}

DEVSIM_EXPORT BusStatus busUnloadLibrary() {
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    // Later calls get BUS_ERR_NOT_INITIALIZED until the library is initialised again. The
    // enumeration stored in the world is left in place.
    state.Initialized = false;
    state.Channels.clear();
    state.Handles.clear();
    return BUS_OK;
}

DEVSIM_EXPORT BusStatus busGetNumberOfChannels(std::int32_t* count) {
    if (!count)
        return BUS_ERR_PARAM;
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    if (!state.Initialized)
        return BUS_ERR_NOT_INITIALIZED;
    *count = static_cast<std::int32_t>(state.Channels.size());
    return BUS_OK;
}

DEVSIM_EXPORT BusStatus busGetChannelData(std::int32_t channel, std::int32_t item, void* buffer,
                                          std::int32_t size) {
    if (!buffer || size < 1)
        return BUS_ERR_PARAM;
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    const TDevice* device = nullptr;
    if (const BusStatus status = FindChannel(state, channel, device); status != BUS_OK)
        return status;
    return ChannelItem(*device, state.Channels[static_cast<std::size_t>(channel)], item, buffer,
                       size);
}

// On success the return value is the new handle itself, counted up from 0, and not BUS_OK. Unlike
// busGetChannelData, opening also needs the device to be plugged in.
DEVSIM_EXPORT BusStatus busOpenChannel(std::int32_t channel, std::int32_t) {
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    const TDevice* device = nullptr;
    if (const BusStatus status = FindChannel(state, channel, device); status != BUS_OK)
        return status;
    if (!device->Plugged)
        return BUS_ERR_NOT_FOUND;
    const TChannelRef ref = state.Channels[static_cast<std::size_t>(channel)];
    // The program never closes these handles; the oldest make room.
    if (state.Handles.size() >= HandleLimit)
        state.Handles.erase(state.Handles.begin());
    const std::int32_t handle = state.NextHandle++;
    state.Handles.emplace(handle, ref);
    return handle;
}

DEVSIM_EXPORT BusStatus nvFlashLeds(std::int32_t handle, std::int32_t action,
                                    std::int32_t timeoutMs) {
    if ((action != BUS_LED_ALL_ON && action != BUS_LED_ALL_OFF) || timeoutMs < 0)
        return BUS_ERR_PARAM;
    TState& state = State();
    std::int64_t delay = 0;
    {
        std::lock_guard lock(state.Sim.Mutex);
        if (!state.Initialized)
            return BUS_ERR_NOT_INITIALIZED;
        const auto found = state.Handles.find(handle);
        if (found == state.Handles.end())
            return BUS_ERR_INVALID_HANDLE;
        const TWorld& world = state.Sim.Store().Current();
        if (const TDevice* device = world.FindDevice(found->second.Serial))
            delay = world.Time(*device, TIME_FLASH);
    }
    SleepMs(delay);
    std::lock_guard lock(state.Sim.Mutex);
    const auto found = state.Handles.find(handle);
    if (!state.Initialized || found == state.Handles.end())
        return BUS_ERR_INVALID_HANDLE;
    const std::uint32_t serial = found->second.Serial;
    TWorldStore& store = state.Sim.Store();
    const TDevice* device = store.Current().FindDevice(serial);
    if (!device || !device->Plugged)
        return BUS_ERR_NOT_FOUND;
    // The flashes are kept in the world, where a test or the control tool
    // sees them.
    const std::int64_t now = NowMs();
    store.UpdateDevice(serial, [&](const TWorld&, TDevice& flashed) {
        flashed.AddFlash(now, action);
        return true;
    });
    return BUS_OK;
}

// Entry points that the program resolves but never calls.
#define DEVSIM_CALLED(name, member) static_assert(std::is_same_v<decltype(&name), name##_t>, #name);
#define DEVSIM_UNSUPPORTED(name, member)                                                           \
    DEVSIM_EXPORT BusStatus name() {                                                               \
        return BUS_ERR_NOT_IMPLEMENTED;                                                            \
    }
#define DEVSIM_SECOND(name, member)
#define DEVSIM_EMPTY(member)
BUS_FUNCTION_LIST(DEVSIM_CALLED, DEVSIM_UNSUPPORTED, DEVSIM_SECOND, DEVSIM_EMPTY)
#undef DEVSIM_CALLED
#undef DEVSIM_UNSUPPORTED
#undef DEVSIM_SECOND
#undef DEVSIM_EMPTY
