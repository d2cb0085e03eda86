/*
 * Converts IPv4 and MAC addresses between text, plain values and NetAddress records. The parsers
 * write their output argument only after the whole text has been accepted, so a caller's old value
 * survives a refusal. An IPv4 value keeps the first number in its highest byte, and the record
 * functions and the formatter share that order. RecordText builds on RecordIpv4 and the two
 * formatters.
 */
#include "addresses.h"

#include <cstdio>

namespace Devsim {

bool ParseIpv4(std::string_view text, std::uint32_t& address) {
    std::uint32_t value = 0;
    int parts = 0;
    std::size_t i = 0;
    while (parts < 4) {
        int digits = 0;
        std::uint32_t part = 0;
        // Takes up to four digits so that a fourth is noticed and refused below; part then stays
        // at 9999 or less and cannot overflow.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 4) {
            part = part * 10 + static_cast<std::uint32_t>(text[i] - '0');
            ++digits;
            ++i;
        }
        if (digits == 0 || digits > 3 || part > 255)
            return false;
        value = value << 8 | part;
        ++parts;
        if (parts < 4) {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
    }
    // Text left after the fourth number, such as a trailing dot or space, is refused.
    if (i != text.size())
        return false;
    address = value;
    return true;
}

std::string FormatIpv4(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                  (address >> 8) & 0xFF, address & 0xFF);
    return text;
}

bool IsContiguousNetmask(std::uint32_t mask) {
    const std::uint32_t inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;
}

bool ParseMac(std::string_view text, MacAddress& mac) {
    if (text.size() != 17)
        return false;
    MacAddress result{};
    for (std::size_t i = 0; i < 6; ++i) {
        // Separators stand at indexes 2, 5, 8, 11 and 14; each is tested alone, so one text may
        // mix ":" and "-".
        if (i > 0 && text[i * 3 - 1] != ':' && text[i * 3 - 1] != '-')
            return false;
        unsigned value = 0;
        for (std::size_t j = 0; j < 2; ++j) {
            const char c = text[i * 3 + j];
            unsigned digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
            value = value << 4 | digit;
        }
        result[i] = static_cast<std::uint8_t>(value);
    }
    mac = result;
    return true;
}

std::string FormatMac(const MacAddress& mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

NetAddress Ipv4Record(std::uint32_t address) {
    NetAddress record{};
    record.Type = NET_ADDRESS_IPV4;
    for (int i = 0; i < 4; ++i)
        record.Bytes[i] = static_cast<std::uint8_t>(address >> (24 - 8 * i));
    return record;
}

NetAddress MacRecord(const MacAddress& mac) {
    NetAddress record{};
    record.Type = NET_ADDRESS_MAC;
    for (std::size_t i = 0; i < mac.size(); ++i)
        record.Bytes[i] = mac[i];
    return record;
}

bool RecordIpv4(const NetAddress& record, std::uint32_t& address) {
    if (record.Type != NET_ADDRESS_IPV4)
        return false;
    // The casts come before the shifts, so a first byte of 128 or more does not reach the sign bit
    // of an int.
    address = std::uint32_t(record.Bytes[0]) << 24 | std::uint32_t(record.Bytes[1]) << 16 |
              std::uint32_t(record.Bytes[2]) << 8 | record.Bytes[3];
    return true;
}

bool RecordText(const NetAddress& record, std::string& text) {
    std::uint32_t address = 0;
    if (RecordIpv4(record, address)) {
        text = FormatIpv4(address);
        return true;
    }
    if (record.Type == NET_ADDRESS_MAC) {
        MacAddress mac{};
        for (std::size_t i = 0; i < mac.size(); ++i)
            mac[i] = record.Bytes[i];
        text = FormatMac(mac);
        return true;
    }
    return false;
}

} // namespace Devsim
