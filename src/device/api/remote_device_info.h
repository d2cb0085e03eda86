#pragma once

// Layout of the discovery record that the remote device library fills and the
// program hands back: a fixed block of REMOTE_DEVICE_INFO_SIZE bytes.
// Integers are 32-bit little-endian; texts are zero-terminated within their
// field. Bytes not listed belong to the library.

#include "device/api/revavi_api.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace RemoteDeviceInfoLayout {
inline constexpr int EanLow = 8;
inline constexpr int SerialNumber = 12;
inline constexpr int DeviceName = 28;
inline constexpr int DeviceNameSize = 256;
inline constexpr int HostName = 284;
inline constexpr int HostNameSize = 256;
inline constexpr int UsageState = 540;
inline constexpr int DeviceAddress = 804;
inline constexpr int ConnectRequest = 876;
inline constexpr int PresenceFlags = 880;
} // namespace RemoteDeviceInfoLayout

// Usage states of a discovered device.
enum : std::uint32_t {
    USAGE_UNKNOWN = 0,
    USAGE_FREE = 1,
    USAGE_IN_USE = 2,
    USAGE_USB = 3,
    USAGE_CONFIG = 4,
};

// Bit 0 of the presence flags: the device answered this discovery.
inline constexpr std::uint32_t PRESENCE_ANSWERED = 1;

// One discovery record with typed access to the fields the program uses.
struct RemoteDeviceInfo {
    std::array<std::uint8_t, REMOTE_DEVICE_INFO_SIZE> Bytes{};

    std::uint32_t Word(int offset) const {
        return std::uint32_t(Bytes[offset]) | std::uint32_t(Bytes[offset + 1]) << 8 |
               std::uint32_t(Bytes[offset + 2]) << 16 | std::uint32_t(Bytes[offset + 3]) << 24;
    }
    void SetWord(int offset, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            Bytes[offset + i] = std::uint8_t(value >> (8 * i));
    }
    // The text of a field up to its first zero byte, never past the field.
    std::string Text(int offset, int size) const {
        const auto* begin = reinterpret_cast<const char*>(Bytes.data() + offset);
        const void* zero = std::memchr(begin, 0, static_cast<size_t>(size));
        return std::string(begin, zero ? static_cast<const char*>(zero) : begin + size);
    }
    // Stores a text cut to fit its field with its terminating zero.
    void SetText(int offset, int size, const std::string& text) {
        std::memset(Bytes.data() + offset, 0, static_cast<size_t>(size));
        std::memcpy(Bytes.data() + offset, text.data(), std::min(text.size(), size_t(size - 1)));
    }
    NetAddress Address() const {
        NetAddress address{};
        std::memcpy(&address, Bytes.data() + RemoteDeviceInfoLayout::DeviceAddress, sizeof address);
        return address;
    }
    void SetAddress(const NetAddress& address) {
        std::memcpy(Bytes.data() + RemoteDeviceInfoLayout::DeviceAddress, &address, sizeof address);
    }

    std::uint32_t EanLow() const { return Word(RemoteDeviceInfoLayout::EanLow); }
    std::uint32_t SerialNumber() const { return Word(RemoteDeviceInfoLayout::SerialNumber); }
    std::string DeviceName() const {
        return Text(RemoteDeviceInfoLayout::DeviceName, RemoteDeviceInfoLayout::DeviceNameSize);
    }
    std::string HostName() const {
        return Text(RemoteDeviceInfoLayout::HostName, RemoteDeviceInfoLayout::HostNameSize);
    }
    std::uint32_t UsageState() const { return Word(RemoteDeviceInfoLayout::UsageState); }
    std::uint32_t ConnectRequest() const { return Word(RemoteDeviceInfoLayout::ConnectRequest); }
    void SetConnectRequest(std::uint32_t value) {
        SetWord(RemoteDeviceInfoLayout::ConnectRequest, value);
    }
    std::uint32_t PresenceFlags() const { return Word(RemoteDeviceInfoLayout::PresenceFlags); }
};
static_assert(sizeof(RemoteDeviceInfo) == REMOTE_DEVICE_INFO_SIZE);
