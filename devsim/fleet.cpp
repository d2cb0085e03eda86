/*
 * Adds a batch of like wireless devices to a simulated world, or returns a text saying why it
 * cannot. AddFleet first scans the present devices for the highest serial number and USB port and
 * for the addresses in use, then makes every check that can fail. Next it builds the devices in a
 * list of their own, each with a configuration document, from the facts ProductTemplate finds. The
 * world is changed only at the end, when nothing can be refused any more, so a new check belongs
 * before that point.
 */
#include "fleet.h"

#include "device/api/remote_device_info.h"

#include <algorithm>
#include <set>

namespace Devsim {
namespace {

// Serial numbers stay within the positive range of a signed 32-bit integer.
constexpr std::uint32_t MaxSerial = 0x7FFFFFFF;
constexpr int MaxUsbPort = 65535;
// The widest PC network a fleet makes: a /16.
constexpr int WidestPrefix = 16;

// The document of a fleet device: the lab's WPA2 network, its own names.
std::string FleetDocument(const std::string& deviceName, const std::string& hostName) {
    // The names go into the attributes unescaped, so they must hold no quote, ampersand or angle
    // bracket.
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
           "<NORVEL><VERSION>4.3</VERSION><PRODUCTFAMILY>corvane</PRODUCTFAMILY>"
           "<DEVICE_ACCESS level=\"PUBLIC\" password=\"\"/>"
           "<CONFIG_PROTECTION protected=\"NO\" password=\"\"/>"
           "<NETWORK ssid=\"NorvelLab\" operation_mode=\"INFRASTRUCTURE\" channel=\"6\" "
           "search_all_channels=\"YES\" device_name=\"" +
           deviceName + "\" host_name=\"" + hostName +
           "\" address_type=\"DHCP\" device_ip_addr=\"0.0.0.0\" device_netmask=\"0.0.0.0\" "
           "device_gateway=\"0.0.0.0\" port=\"11416\" mtu=\"1492\"/>"
           "<PROFILE_INFO name=\"Fleet\"/>"
           "<NETWORK_SECURITY encryption_mode=\"WPA2\">"
           "<WPA_WPA2 group_encryption=\"AES\" pairwise_encryption=\"AES\" "
           "passphrase=\"norvel-lab-2024\"/></NETWORK_SECURITY>"
           "<TRAFFIC_ENCRYPTION type=\"NONE\" key=\"\"/>"
           "<REGION_SETTINGS regulatory_domain=\"EUROPE_ETSI\"/>"
           "<WEBSERVER enabled=\"YES\" change_log_settings=\"NO\" user_data_download=\"NO\" "
           "debug_commands=\"NO\"/></NORVEL>";
}

// The facts of the product as the default world's devices show them; a
// product the default world lacks gets those of the usual one.
TDevice ProductTemplate(const TProductNumber& product) {
    // Built at the first call and kept, so later fleets don't build the default world again.
    static const TWorld defaults = DefaultWorld();
    const TDevice* usual = nullptr;
    for (const TDevice& device : defaults.Devices) {
        if (device.Product.High == product.High && device.Product.Low == product.Low)
            return device;
        // Remembers the first device of the usual product but goes on searching, since an exact
        // match later in the list must win.
        if (FormatProductNumber(device.Product) == FleetDefaultProduct && !usual)
            usual = &device;
    }
    // Even without the usual product the first default device serves, so the default world must
    // not be empty.
    TDevice device = usual ? *usual : defaults.Devices.front();
    device.Product = product;
    device.Description = "Norvel Corvane";
    return device;
}

std::uint32_t PrefixMask(int prefix) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for prefix 0. Prefix 22
    // gives ~0 << 10, which is 0xFFFFFC00.
    return prefix == 0 ? 0 : ~std::uint32_t(0) << (32 - prefix);
}

int PrefixLength(std::uint32_t mask) {
    int prefix = 0;
    // Counts the leading one bits and stops at the first zero, so 0xFFFFFE00 gives 23.
    while (prefix < 32 && (mask & (std::uint32_t(1) << (31 - prefix))))
        ++prefix;
    return prefix;
}

} // namespace

std::string AddFleet(TWorld& world, const TFleetRequest& request, TFleetResult& result) {
    if (request.Count < 1 || request.Count > FleetLimit)
        return "COUNT must be a whole number from 1 to " + std::to_string(FleetLimit);
    if (IsEthernetProduct(request.Product))
        return "the product " + FormatProductNumber(request.Product) +
               " is of the Ethernet family; a fleet is of wireless devices";
    const auto count = static_cast<std::uint32_t>(request.Count);

    // The lowest starting point: in a world whose devices all have smaller serials, the fleet
    // begins at 10001.
    std::uint32_t lastSerial = 10000;
    int lastPort = 0;
    std::set<std::uint32_t> usedAddresses{world.PcAddress};
    std::set<MacAddress> usedMacs;
    std::uint32_t gateway = 0;
    for (const TDevice& device : world.Devices) {
        lastSerial = std::max(lastSerial, device.Serial);
        lastPort = std::max(lastPort, device.UsbPort.value_or(0));
        usedAddresses.insert(device.Dhcp.Address);
        usedMacs.insert(device.Mac);
        // The first device gateway that lies in the PC's network is taken over, so the fleet
        // shares the router already there.
        if (!gateway && device.Dhcp.Gateway &&
            (device.Dhcp.Gateway & world.PcNetmask) == (world.PcAddress & world.PcNetmask))
            gateway = device.Dhcp.Gateway;
    }
    if (count > MaxSerial - lastSerial)
        return "the serial numbers after " + std::to_string(lastSerial) + " run out";
    if (!request.Lan && count > static_cast<std::uint32_t>(MaxUsbPort - lastPort))
        return "the USB ports after " + std::to_string(lastPort) + " run out";
    if (request.Lan && !world.PcAddress)
        return "the world has no PC address, so no LAN";

    // Addresses of the PC's network, made wider when it has no room for them.
    std::uint32_t netmask = world.PcNetmask;
    if (world.PcAddress) {
        // With no gateway known, the first host of the network stands in, and it is reserved below
        // so that no device receives it.
        if (!gateway)
            gateway = (world.PcAddress & netmask) + 1;
        usedAddresses.insert(gateway);
        const auto room = [&](std::uint32_t mask) {
            const std::uint32_t network = world.PcAddress & mask;
            // A /24 has ~mask = 255 and so 254 hosts; with the PC and the gateway in use, 252 are
            // left.
            const std::uint32_t hosts = ~mask - 1; // without network and broadcast
            const auto used = static_cast<std::uint32_t>(std::count_if(
                usedAddresses.begin(), usedAddresses.end(), [&](std::uint32_t address) {
                    // Addresses outside the network under test take no room in it, and neither do
                    // the network and broadcast addresses, which hosts leaves out already.
                    return (address & mask) == network && address != network &&
                           address != (network | ~mask);
                }));
            return hosts > used ? hosts - used : 0;
        };
        int prefix = PrefixLength(netmask);
        // Widens one bit at a time and stops at the first fit: 300 devices exceed the 252 places
        // of a /24, while a /23 has 510 - 2 = 508. A network already at /16 or wider is left as it
        // is.
        while (room(netmask) < count && prefix > WidestPrefix)
            netmask = PrefixMask(--prefix);
        if (room(netmask) < count)
            return "the PC's network has no room for " + std::to_string(count) + " more addresses";
    }

    const TDevice product = ProductTemplate(request.Product);
    // The part of the host name before its first hyphen, or the whole name if it has none.
    const std::string namePrefix = product.HostName.substr(0, product.HostName.find('-'));
    std::vector<TDevice> added;
    added.reserve(count);
    // Starts at the network address itself; the loop increments before it tests, so the first
    // candidate is host 1.
    std::uint32_t nextAddress = world.PcAddress & netmask;
    std::uint32_t nextMac = 0x200000;
    for (std::uint32_t i = 0; i < count; ++i) {
        TDevice device;
        device.Serial = lastSerial + 1 + i;
        device.Description = product.Description;
        device.Product = request.Product;
        device.Ethernet = false;
        device.HardwareType = product.HardwareType;
        device.Driver = product.Driver;
        device.CardNumber = product.CardNumber;
        device.Channels = product.Channels;
        device.Firmware = product.Firmware;
        MacAddress mac{};
        // Skips addresses of present devices. The fleet's own need no entry in the set, because
        // nextMac only rises.
        do {
            mac = {0x00,
                   0x0C,
                   0x6E,
                   static_cast<std::uint8_t>(nextMac >> 16),
                   static_cast<std::uint8_t>(nextMac >> 8),
                   static_cast<std::uint8_t>(nextMac)};
            ++nextMac;
        } while (usedMacs.count(mac));
        device.Mac = mac;
        device.HostName = namePrefix + "-" + std::to_string(device.Serial);
        if (world.PcAddress) {
            const std::uint32_t broadcast = (world.PcAddress & netmask) | ~netmask;
            // Takes the lowest free address above the last one given, so gaps between present
            // devices are filled. The room check above ensures that enough are free before the
            // broadcast address.
            do
                ++nextAddress;
            while (usedAddresses.count(nextAddress) && nextAddress < broadcast);
            device.Dhcp = {nextAddress, netmask, gateway};
        }
        if (request.Lan) {
            TNetworkPresence presence;
            presence.HardwareType = product.Network ? product.Network->HardwareType : 64;
            presence.Driver = product.Network ? product.Network->Driver : "ncanyrnet";
            presence.Usage = USAGE_FREE;
            device.Network = presence;
        } else {
            // Ports follow the highest in use without gaps; the check against MaxUsbPort keeps the
            // last one in range.
            device.UsbPort = lastPort + 1 + static_cast<int>(i);
        }
        device.StoreDocument(
            FleetDocument("Fleet " + std::to_string(device.Serial), device.HostName));
        added.push_back(std::move(device));
    }

    // The result is read from the list before its devices are moved into the world below.
    result = {};
    result.FirstSerial = added.front().Serial;
    result.LastSerial = added.back().Serial;
    if (!request.Lan) {
        result.FirstUsbPort = *added.front().UsbPort;
        result.LastUsbPort = *added.back().UsbPort;
    }
    result.FirstAddress = added.front().Dhcp.Address;
    result.LastAddress = added.back().Dhcp.Address;
    // Must be compared before the next line overwrites the PC's old netmask.
    result.NetworkWidened = netmask != world.PcNetmask;
    world.PcNetmask = netmask;
    for (TDevice& device : added)
        world.Devices.push_back(std::move(device));
    return {};
}

} // namespace Devsim
