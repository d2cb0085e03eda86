#pragma once

// IPv4 and MAC addresses of the simulated devices, in text form (world file,
// configuration documents) and as the library's 24-byte address records.

#include "device/api/revavi_api.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Devsim {

using MacAddress = std::array<std::uint8_t, 6>;

// Four decimal numbers 0 to 255 of at most three digits, joined by "."; the
// value holds the first number in its highest byte.
bool ParseIpv4(std::string_view text, std::uint32_t& address);
std::string FormatIpv4(std::uint32_t address);
// A netmask: its one bits come first.
bool IsContiguousNetmask(std::uint32_t mask);

// Six pairs of hexadecimal digits joined by ":" or "-".
bool ParseMac(std::string_view text, MacAddress& mac);
// Upper-case digits joined by ":".
std::string FormatMac(const MacAddress& mac);

NetAddress Ipv4Record(std::uint32_t address);
NetAddress MacRecord(const MacAddress& mac);
// The text of a record: dotted decimal for IPv4, the MAC form for a MAC
// address; false for another type.
bool RecordText(const NetAddress& record, std::string& text);
// The IPv4 address of a record; false for another type.
bool RecordIpv4(const NetAddress& record, std::uint32_t& address);

} // namespace Devsim
