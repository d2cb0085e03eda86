#pragma once

#include "device/velm.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The card types that the CAN driver reports for a channel (its item 4).
enum class TCardType : std::uint32_t {
    Legacy = 48,      // usable only when its channel is named on the command line
    UsbWireless = 58, // attached by USB, with a wireless configuration
    Usb = 64,         // attached by USB, or reached through a network driver
    Network = 70,     // reached over the network
};

// The one table of the card types: which ones the device list shows, which
// ones the program can open at all.
struct TCardTypeInfo {
    TCardType Type;
    bool Listed;
};
inline constexpr TCardTypeInfo CardTypes[] = {
    {TCardType::Legacy, false},
    {TCardType::UsbWireless, true},
    {TCardType::Usb, true},
    {TCardType::Network, true},
};

// The card type of a hardware type number; none for a type the program
// cannot use.
std::optional<TCardType> CardTypeOf(std::uint32_t hardwareType);
bool IsListedCardType(std::uint32_t hardwareType);

// A CAN channel as the driver describes it now (the driver's last
// enumeration; nothing here enumerates anew).
struct TChannelFacts {
    std::int32_t Channel = -1;
    std::uint32_t ChannelOnCard = 0; // 0 for a device's first channel
    std::uint32_t HardwareType = 0;
    std::uint32_t Capabilities = 0;
    std::uint32_t EanLow = 0;
    std::uint32_t EanHigh = 0;
    std::uint32_t SerialNumber = 0;
    std::uint32_t UsbPort = 0;
    // The device's host name, read for a channel reached over the network.
    QString RemoteHostName;

    bool IsRemote() const;
};

std::int32_t ChannelCount();
TChannelFacts ReadChannelFacts(std::int32_t channel);

// The channels that the device list shows, in channel order: one for each
// device (its first channel), of a listed card type, and of a listed product
// of the maker (with anyDevice, every product of the maker).
std::vector<TChannelFacts> ListedChannels(bool anyDevice);

// The channels that hold a device of the maker that the program can open:
// one per device (its first channel), in channel order, whether or not the
// selection's rules let the program work with it.
std::vector<TChannelFacts> DeviceChannels();

// The descriptor of the device on a channel: its texts, serial number,
// product number, firmware, kind and channel; the password is left empty.
// None when the channel does not exist, is not a device's first channel or
// has a card type the program cannot use.
std::optional<TVelm> ReadChannelDevice(std::int32_t channel);

// Whether the channel, as the driver enumerated the channels last, still
// belongs to the device with this serial number. Channel numbers move when
// devices come and go and the driver enumerates anew, so the number the user
// chose may meanwhile name another device.
bool ChannelHoldsDevice(std::int32_t channel, std::int32_t serialNumber);

// The channel of the device with this serial number now: the driver
// enumerates the channels anew first (or has done so since the call began,
// for another caller). A device reached both by USB and over
// the network is looked for the way it was chosen (remote or not). None when
// the driver does not list it. The only function here that may run on
// several threads at once: the enumeration and the search run under a lock.
std::optional<std::int32_t> FindDeviceChannel(std::int32_t serialNumber, bool remote);
