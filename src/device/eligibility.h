#pragma once

#include <cstdint>

struct TVelm;

// Whether the program works with a device, decided in one place for the
// selection, the window's start and the command line; each tells the reason
// in its own words.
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
