#include "channel_facts.h"

#include "device/api/bus_api.h"
#include "device/device_libraries.h"
#include "device/device_text.h"
#include "device/products.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// The call's status is dropped: a query that writes nothing leaves the initial 0, which callers
// cannot tell from a real 0.
std::uint32_t ChannelWord(std::int32_t channel, std::int32_t item) {
    std::uint32_t value = 0;
    BusLib.busGetChannelData(channel, item, &value, sizeof value);
    return value;
}

// The buffer starts zeroed, so a query that writes nothing gives an empty text; its size bounds a
// text that arrives without a terminator.
QString ChannelText(std::int32_t channel, std::int32_t item, int size) {
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    BusLib.busGetChannelData(channel, item, buffer.data(), size);
    return FromDeviceText(buffer.data(), buffer.size());
}

bool DriverLoaded() {
    return BusLib.busGetNumberOfChannels && BusLib.busGetChannelData;
}

} // namespace

// Legacy (48) is found here although IsListedCardType refuses it, so ReadChannelDevice can
// describe such a channel while ListedChannels leaves it out.
std::optional<TCardType> CardTypeOf(std::uint32_t hardwareType) {
    for (const TCardTypeInfo& info : CardTypes)
        if (std::uint32_t(info.Type) == hardwareType)
            return info.Type;
    return std::nullopt;
}

bool IsListedCardType(std::uint32_t hardwareType) {
    return std::any_of(std::begin(CardTypes), std::end(CardTypes), [&](const TCardTypeInfo& info) {
        return info.Listed && std::uint32_t(info.Type) == hardwareType;
    });
}

bool TChannelFacts::IsRemote() const {
    return (Capabilities & BUS_CHANNEL_CAP_REMOTE) != 0;
}

std::int32_t ChannelCount() {
    if (!DriverLoaded())
        return 0;
    std::int32_t channels = 0;
    BusLib.busGetNumberOfChannels(&channels);
    return channels;
}

// Checks neither the range nor that the driver is loaded; ListedChannels passes only channels
// below ChannelCount.
TChannelFacts ReadChannelFacts(std::int32_t channel) {
    TChannelFacts facts;
    facts.Channel = channel;
    facts.ChannelOnCard = ChannelWord(channel, BUS_CHANNELDATA_CHAN_NO_ON_CARD);
    facts.HardwareType = ChannelWord(channel, BUS_CHANNELDATA_CARD_TYPE);
    facts.Capabilities = ChannelWord(channel, BUS_CHANNELDATA_CHANNEL_CAP);
    std::uint32_t ean[2] = {};
    BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_UPC_NO, ean, sizeof ean);
    facts.EanLow = ean[0];
    facts.EanHigh = ean[1];
    facts.SerialNumber = ChannelWord(channel, BUS_CHANNELDATA_CARD_SERIAL_NO);
    facts.UsbPort = ChannelWord(channel, BUS_CHANNELDATA_USB_PORT);
    // IsRemote looks at Capabilities, so that word must be read before this test.
    if (facts.IsRemote())
        facts.RemoteHostName = ChannelText(channel, BUS_CHANNELDATA_REMOTE_HOST_NAME, 65);
    return facts;
}

std::vector<TChannelFacts> ListedChannels(bool anyDevice) {
    std::vector<TChannelFacts> listed;
    const std::int32_t channels = ChannelCount();
    for (std::int32_t channel = 0; channel < channels; ++channel) {
        // One row per device, for its first channel.
        if (ChannelWord(channel, BUS_CHANNELDATA_CHAN_NO_ON_CARD) != 0)
            continue;
        if (!IsListedCardType(ChannelWord(channel, BUS_CHANNELDATA_CARD_TYPE)))
            continue;
        TChannelFacts facts = ReadChannelFacts(channel);
        // With anyDevice IsListedProduct accepts every number, so the maker's high word is
        // compared here as well.
        if (!IsListedProduct(facts.EanHigh, facts.EanLow, anyDevice) ||
            facts.EanHigh != MakerEanHigh)
            continue;
        listed.push_back(std::move(facts));
    }
    return listed;
}

std::vector<TChannelFacts> DeviceChannels() {
    std::vector<TChannelFacts> devices;
    const std::int32_t channels = ChannelCount();
    for (std::int32_t channel = 0; channel < channels; ++channel) {
        TChannelFacts facts = ReadChannelFacts(channel);
        if (facts.ChannelOnCard == 0 && CardTypeOf(facts.HardwareType) &&
            facts.EanHigh == MakerEanHigh)
            devices.push_back(std::move(facts));
    }
    return devices;
}

std::optional<TVelm> ReadChannelDevice(std::int32_t channel) {
    if (channel < 0 || channel >= ChannelCount())
        return std::nullopt;
    if (ChannelWord(channel, BUS_CHANNELDATA_CHAN_NO_ON_CARD) != 0)
        return std::nullopt;
    const std::uint32_t hardwareType = ChannelWord(channel, BUS_CHANNELDATA_CARD_TYPE);
    if (!CardTypeOf(hardwareType))
        return std::nullopt;

    TVelm device;
    device.Description = ChannelText(channel, BUS_CHANNELDATA_DEVDESCR_ASCII, 256);
    device.CardNumber = std::int32_t(ChannelWord(channel, BUS_CHANNELDATA_CARD_NUMBER));
    device.DriverName = ChannelText(channel, BUS_CHANNELDATA_DRIVER_NAME, 256);
    device.SerialNumber = std::int32_t(ChannelWord(channel, BUS_CHANNELDATA_CARD_SERIAL_NO));
    std::uint32_t ean[2] = {};
    BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_UPC_NO, ean, sizeof ean);
    device.EanLow = ean[0];
    device.EanHigh = ean[1];
    BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_FIRMWARE_REV,
                             device.FirmwareRevision.data(), sizeof device.FirmwareRevision);
    // EanLow and DriverName must be filled by now, since they tell apart the kinds that share card
    // type 64. The result needs no test because CardTypeOf has already accepted the type.
    DeviceKind(std::int32_t(hardwareType), device.EanLow, device.DriverName, device.HWType,
               device.IsRemote);
    device.Channel = channel;
    return device;
}

bool ChannelHoldsDevice(std::int32_t channel, std::int32_t serialNumber) {
    if (channel < 0 || channel >= ChannelCount())
        return false;
    // The serial number is cast to signed just as ReadChannelDevice stores it, so one above
    // 0x7FFFFFFF still matches.
    return ChannelWord(channel, BUS_CHANNELDATA_CHAN_NO_ON_CARD) == 0 &&
           std::int32_t(ChannelWord(channel, BUS_CHANNELDATA_CARD_SERIAL_NO)) == serialNumber;
}

std::optional<std::int32_t> FindDeviceChannel(std::int32_t serialNumber, bool remote) {
    // Many jobs ask at once (each restarted device is asked for every few
    // hundred milliseconds), and an enumeration costs the driver a reload.
    // One that began after this call asked is as fresh as one of its own:
    // the callers that waited for it take it, so the driver enumerates once
    // for all of them.
    static std::mutex enumerating;
    static std::atomic<std::uint64_t> begun{0};
    static std::uint64_t completed = 0; // the number of the last one done
    const std::uint64_t asked = begun.load();
    const std::lock_guard lock(enumerating);
    if (completed <= asked) {
        const std::uint64_t mine = ++begun;
        RefreshBusDriver();
        completed = mine;
    }
    const std::int32_t channels = ChannelCount();
    for (std::int32_t channel = 0; channel < channels; ++channel) {
        if (ChannelWord(channel, BUS_CHANNELDATA_CHAN_NO_ON_CARD) != 0 ||
            std::int32_t(ChannelWord(channel, BUS_CHANNELDATA_CARD_SERIAL_NO)) != serialNumber ||
            !CardTypeOf(ChannelWord(channel, BUS_CHANNELDATA_CARD_TYPE)))
            continue;
        const bool channelRemote =
            (ChannelWord(channel, BUS_CHANNELDATA_CHANNEL_CAP) & BUS_CHANNEL_CAP_REMOTE) != 0;
        if (channelRemote == remote)
            return channel;
    }
    return std::nullopt;
}
