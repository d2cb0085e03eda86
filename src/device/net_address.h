#pragma once

#include "device/api/revavi_api.h"

#include <QString>

#include <cstdint>

// The device's four addresses and its DHCP flag.
struct DeviceAddressInfo {
    NetAddress Address{};
    NetAddress MacAddress{};
    NetAddress Netmask{};
    NetAddress Gateway{};
    std::uint8_t UsesDhcp = 0;
};

// The live link data that the live-info work item brings.
struct LiveLinkInfo {
    static constexpr int SampleCount = 14;
    std::int8_t RssiSamples[SampleCount]{};
    std::uint8_t RttSamples[SampleCount]{};
    std::uint8_t NetworkState = 0;
    std::int32_t TxRate = 0;
    std::int32_t RxRate = 0;
    std::int8_t Rssi = 0;
    std::uint8_t RadioChannel = 0;
    std::int8_t TxPower = 0;
    NetAddress Address{};
    NetAddress MacAddress{};
    NetAddress Netmask{};
    NetAddress Gateway{};
    std::uint8_t UsesDhcp = 0;
};

// The text form of an address as the remote device library writes it; empty
// when the library cannot convert it.
QString AddressText(const NetAddress& address);
// The same through a buffer of the given size (the library cuts the text).
QString AddressText(const NetAddress& address, int bufferSize);

// An IPv4 address record: type 1, the four octets in network order.
NetAddress Ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);
