#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Device kinds.
enum : std::int32_t {
    HwTypeUsbWireless = 1,   // hardware type 58
    HwTypeLegacy = 2,        // hardware type 48; firmware checked before use
    HwTypeHallgardLink3 = 3, // hardware type 64, the Hallgard Link3 product
    HwTypeUsb = 4,           // hardware type 64, other products
    HwTypeNetwork = 5,       // hardware type 70
    HwTypeNetworkDriver = 6, // hardware type 64 served by a network driver
};

// The device the user chose.
struct TVelm {
    QString Description;
    QString DriverName;
    std::int32_t SerialNumber = 0;
    std::int32_t CardNumber = 0;
    // Words 3, 2 and 0 are the major, minor and build numbers.
    std::array<std::uint16_t, 8> FirmwareRevision{};
    QString Password;
    std::int32_t HWType = 0;
    std::int32_t Channel = 0;
    std::uint32_t EanLow = 0;
    std::uint32_t EanHigh = 0;
    std::uint8_t IsRemote = 0;
};

// The firmware as "major.minor.build".
QString FirmwareText(const TVelm& device);

// The device kind of a channel and whether it is reached over the network;
// false for a hardware type the program cannot use.
bool DeviceKind(std::int32_t hardwareType, std::uint32_t eanLow, const QString& driverName,
                std::int32_t& hwType, std::uint8_t& isRemote);

// The longest password a device takes, and what is sent instead of a longer one.
inline constexpr int MaxPasswordLength = 31;
QString PasswordToSend(const QString& typed);

// What is sent in place of a password too long for any device: the user's
// setting "Login/OverlongPasswordSubstitute", "zeroVovu" when it is not set.
// A setting rather than a password fixed in the program.
QString OverlongPasswordSubstitute();
