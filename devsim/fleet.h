#pragma once

// Fleets of like wireless devices for tests and benchmarks: COUNT devices of
// one product, each with its own serial number, MAC address, host name and
// address, attached by USB or standing on the LAN, each with a stored
// configuration document that it accepts (on the lab's network "NorvelLab").

#include "world.h"

#include <cstdint>
#include <string>

namespace Devsim {

inline constexpr int FleetLimit = 100000;
// The maker's usual wireless product, as the default world's first device.
inline constexpr const char* FleetDefaultProduct = "20-55510-00104-5";

struct TFleetRequest {
    int Count = 0;
    bool Lan = false;
    TProductNumber Product;
};

struct TFleetResult {
    std::uint32_t FirstSerial = 0;
    std::uint32_t LastSerial = 0;
    int FirstUsbPort = 0; // USB devices
    int LastUsbPort = 0;
    std::uint32_t FirstAddress = 0;
    std::uint32_t LastAddress = 0;
    // The PC's network was widened to give every device an address in it.
    bool NetworkWidened = false;
};

// Adds the devices after the world's own; serial numbers, USB ports, MAC and
// IPv4 addresses follow the highest in use. An empty text, or what is wrong
// (the world is then as it was).
std::string AddFleet(TWorld& world, const TFleetRequest& request, TFleetResult& result);

} // namespace Devsim
