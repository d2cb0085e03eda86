#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct TVelm;

// Whether the program works with a device, decided in one place for the
// selection, the window's start and the command line.
enum class TRefusal { None, UnknownProduct, RemoteHallgard, OldFirmware };

// What the product number alone decides, for a device on a channel and for
// one that discovery found, before it is connected: a product that is not
// one of the program's (unless every product of the maker is asked for),
// and a Hallgard Link3 over the network, which may not set its parameters
// remotely.
TRefusal ProductRefusal(std::uint32_t eanHigh, std::uint32_t eanLow, bool remote, bool anyDevice);

// Firmware older than 1.8.766.
bool FirmwareTooOld(const TVelm& device);

// A hardware type 48 device whose firmware is too old: the program needs it
// updated first.
bool HasOldFirmware(const TVelm& device);

// Why the rules refuse a device, in the words that the selection and the
// command line show it; none when they let the program work with it. A
// device that discovery found is judged by its product number alone, before
// any connection is asked for: no connection is made to a device that would
// be refused once connected. With the descriptor of the device on a
// channel, its firmware counts too.
std::optional<QString> RefusalText(std::uint32_t eanHigh, std::uint32_t eanLow, bool remote,
                                   bool anyDevice, const TVelm* device = nullptr);
