/*
 * Converts address records to text through the remote device library, which must be loaded first,
 * and builds IPv4 records from four octets.
 */
#include "net_address.h"

#include "device/device_libraries.h"
#include "device/device_text.h"

#include <vector>

QString AddressText(const NetAddress& address, int bufferSize) {
    std::vector<char> buffer(static_cast<size_t>(bufferSize), '\0');
    // The library gets its own copy of the record.
    const NetAddress copy = address;
    RemoteLib.nvrStringFromAddress(buffer.data(), bufferSize, &copy);
    return FromDeviceText(buffer.data(), buffer.size());
}

QString AddressText(const NetAddress& address) {
    return AddressText(address, 256);
}

NetAddress Ipv4Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    // Zeroes the whole record, so the bytes after the four octets are defined when it is passed
    // on.
    NetAddress address{};
    address.Type = NET_ADDRESS_IPV4;
    address.Bytes[0] = a;
    address.Bytes[1] = b;
    address.Bytes[2] = c;
    address.Bytes[3] = d;
    return address;
}
