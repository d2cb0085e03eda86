/*
 * Runs one command on the stored world of simulated devices and reports through two streams and an
 * exit code. TTool::Run picks the command by its name and number of arguments, and the handlers
 * share one store, FStore. Commands that print take the current world and hand it to List or Show.
 * Commands that change settings first turn their text into functions, and apply these in a single
 * update once all the text has been accepted. A change in what is plugged in is announced after
 * the store has taken it, so that listeners find the new state.
 */
#include "devsim_tool.h"

#include "core/debug_trace.h"
#include "device/api/remote_device_info.h"
#include "device_model.h"
#include "fleet.h"
#include "platform/device_change.h"
#include "sim_text.h"
#include "world_store.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <ctime>
#include <functional>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace Devsim {
namespace {

// A raw string, printed exactly as it stands here. The keys it lists are matched by hand in
// ParseDeviceChange, ParseWorldChange and TimingsOfKey, so a new key has to be added in both
// places.
const char* const Usage = R"(usage: norvel-devsim COMMAND [ARGUMENTS]

  list                         the devices and the wireless networks in range
  show SERIAL                  one device: facts, state, LED flashes, link, stored
                               document (secrets masked)
  plug SERIAL                  attach the device (announces a device change)
  unplug SERIAL                detach the device (announces a device change)
  set SERIAL|all KEY=VALUE...  change faults and link settings of a device, or of all
  set world KEY=VALUE...       change the world's settings
  fleet COUNT [--lan] [--product EAN]
                               add COUNT wireless devices on USB ports (announces a
                               device change), or on the LAN
  reset                        back to the default world (announces a device change)
  export [FILE]                the whole world as JSON, to FILE or standard output
  import FILE                  replace the world with a JSON file as export writes it
  path                         the world's database in use

Keys of a device:
  area=blank|damaged|document  state of the parameter area
  firmware=MAJOR.MINOR.BUILD   firmware version
  link=auto|CODE               connection state code the device reports (0 to 11)
  rssi=auto|DBM                signal strength the device reports
  password=TEXT                the device's password (empty: none)
  usage=free|in_use|usb|config|unknown   what others do with a device on the LAN
  connect=yes|no               a network connection requested through discovery
  NAME_ms=MS|default           time of an operation: open, close, read, write, erase,
                               info, test, scan, flash, restart, join, connect
  latency_ms=MS|default        the times of all operations (open to flash)
Keys of the world:
  time_scale=FACTOR            every time is multiplied by it (0: no waiting at all)
  discovery_ms=MS              how long a discovery takes
  NAME_ms=MS, latency_ms=MS    the times that devices without their own use

The world lives in NORVEL_DEVSIM_HOME when set, else in
$XDG_STATE_HOME/norvel-devsim (~/.local/state/norvel-devsim), in world.db.
)";

// The state code is the index into the table, so the order of the names must not change. Codes
// outside the twelve entries, such as 200, give a question mark.
const char* LinkStateName(int state) {
    static const char* const names[] = {"unknown",       "bad state",
                                        "starting up",   "started, waiting for initialisation",
                                        "not connected", "ad hoc, waiting for stations",
                                        "connecting",    "network reached",
                                        "key handshake", "authentication failed",
                                        "connected",     "key check failed"};
    return state >= 0 && state < static_cast<int>(std::size(names)) ? names[state] : "?";
}

// The texts of the world are held in ISO-8859-1, so descriptions, drivers and network names pass
// through here before they are printed.
std::string Utf8(const std::string& latin1) {
    return Latin1ToUtf8(latin1);
}

// Splits the milliseconds into whole seconds for the calendar part, in local time, and a remainder
// that is appended: 1500 gives second 1 and .500.
std::string FormatTime(std::int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char millis[8];
    // Padded to three digits, so that 7 ms reads .007 and not .7.
    std::snprintf(millis, sizeof millis, ".%03d", static_cast<int>(ms % 1000));
    return std::string(text) + millis;
}

std::string Firmware(const TDevice& device) {
    return std::to_string(device.Firmware[0]) + "." + std::to_string(device.Firmware[1]) + "." +
           std::to_string(device.Firmware[2]);
}

// A device can be on USB and on the LAN at once; both parts are then joined, as in "USB port 2,
// LAN". The comma is added only when a USB part stands before it, and a device with neither gives
// a dash.
std::string ReachedBy(const TWorld& world, const TDevice& device, std::int64_t now) {
    std::string text;
    if (device.UsbPort)
        text = "USB port " + std::to_string(*device.UsbPort);
    if (device.Network) {
        text += text.empty() ? "" : ", ";
        // A channel that is up is asked for first, because the request flag can still be set then
        // and would read as connecting.
        text += NetworkChannelUp(world, device, now) ? "network channel"
                : device.ConnectRequest              ? "connecting"
                                                     : "LAN";
    }
    return text.empty() ? "-" : text;
}

// Builds the text from the status of the moment and leaves out channel, signal and rates that are
// 0, since 0 stands for no value there.
std::string LinkText(const TWorld& world, const TDevice& device, std::int64_t now) {
    const TLinkStatus link = LinkStatus(world, device, now);
    std::string text = std::to_string(link.State) + " " + LinkStateName(link.State);
    if (link.Channel)
        text += ", channel " + std::to_string(link.Channel);
    if (link.Rssi)
        text += ", " + std::to_string(link.Rssi) + " dBm";
    // Shown when at least one direction has a rate. The division drops fractions: 54000 kbit/s
    // reads 54, and 5500 reads 5.
    if (link.TxRateKbps || link.RxRateKbps)
        text += ", " + std::to_string(link.TxRateKbps / 1000) + "/" +
                std::to_string(link.RxRateKbps / 1000) + " Mbit/s";
    if (device.LinkOverride || device.RssiOverride)
        text += " (set by hand)";
    return text;
}

// Enterprise matters for the three WPA kinds alone. The switch has no default, so a compiler can
// warn when a new kind is added to the enumeration without a text here.
const char* SecurityText(const TRadioNetwork& network) {
    switch (network.Security) {
    case TSecurity::Open:
        return "open";
    case TSecurity::Wep64:
        return "WEP64";
    case TSecurity::Wep128:
        return "WEP128";
    case TSecurity::Wpa:
        return network.Enterprise ? "WPA-EAP" : "WPA-PSK";
    case TSecurity::Wpa2:
        return network.Enterprise ? "WPA2-EAP" : "WPA2-PSK";
    case TSecurity::WpaWpa2:
        return network.Enterprise ? "WPA/WPA2-EAP" : "WPA/WPA2-PSK";
    }
    return "";
}

void List(const TWorld& world, std::ostream& out) {
    // Taken once, so that all rows describe the same moment.
    const std::int64_t now = NowMs();
    // Left alignment stays set on the stream, but a width holds for one output only and is
    // therefore given again before each column. The widths here and in the rows below have to
    // match.
    out << std::left << std::setw(8) << "SERIAL" << std::setw(28) << "DESCRIPTION" << std::setw(19)
        << "PRODUCT" << std::setw(28) << "REACHED BY" << std::setw(8) << "PLUGGED" << std::setw(9)
        << "AREA" << std::setw(9) << "PASSWORD"
        << "LINK\n";
    for (const TDevice& device : world.Devices) {
        out << std::setw(8) << device.Serial << std::setw(28) << Utf8(device.Description)
            << std::setw(19) << FormatProductNumber(device.Product) << std::setw(28)
            << ReachedBy(world, device, now) << std::setw(8) << (device.Plugged ? "yes" : "no")
            << std::setw(9) << AreaStateName(device.Area) << std::setw(9)
            << (device.Password.empty() ? "none" : "set") << LinkText(world, device, now) << "\n";
    }
    out << "\nWireless networks in range:\n";
    for (const TRadioNetwork& network : world.Networks)
        out << "  " << std::setw(34) << Utf8(network.Ssid) << std::setw(19)
            << FormatMac(network.Bssid) << "channel " << std::setw(3) << network.Channel
            << std::setw(14) << SecurityText(network) << (network.Adhoc ? "ad hoc  " : "")
            << network.Rssi << " dBm\n";
}

// Prints facts in labelled rows, then the stored document if the device has one. The time is taken
// once, so that restart, connection, link and address agree with each other.
void Show(const TWorld& world, const TDevice& device, std::ostream& out) {
    const std::int64_t now = NowMs();
    // Writes the label and returns the stream, so that the value can be chained to it. Two spaces
    // and a width of 17 put the values in column 19, the same indent that further LED flashes get
    // below.
    const auto row = [&](const char* label) -> std::ostream& {
        return out << "  " << std::left << std::setw(17) << label;
    };
    out << "Device " << device.Serial << ": " << Utf8(device.Description) << "\n";
    row("product") << FormatProductNumber(device.Product)
                   << (device.Ethernet ? " (Ethernet family)" : " (wireless family)") << "\n";
    row("hardware") << "type " << device.HardwareType << ", driver " << Utf8(device.Driver)
                    << ", card " << device.CardNumber << ", " << device.Channels
                    << (device.Channels == 1 ? " channel" : " channels") << "\n";
    row("firmware") << Firmware(device) << "\n";
    row("MAC address") << FormatMac(device.Mac) << "\n";
    row("USB") << (device.UsbPort ? "port " + std::to_string(*device.UsbPort) : "-") << "\n";
    if (device.Network) {
        row("LAN") << "type " << device.Network->HardwareType << ", driver "
                   << Utf8(device.Network->Driver) << ", usage " << UsageName(device.Network->Usage)
                   << "\n";
        row("connection") << (!device.ConnectRequest                 ? "none requested"
                              : NetworkChannelUp(world, device, now) ? "up (network channel)"
                                                                     : "requested, being made")
                          << "\n";
    } else {
        row("LAN") << "-\n";
    }
    row("plugged") << (device.Plugged ? "yes" : "no") << "\n";
    if (IsRestarting(device, now)) {
        // A stream of its own keeps the fixed notation with one decimal from sticking to the
        // output stream.
        std::ostringstream left;
        // Dividing by 1000.0 keeps the fraction: 2500 ms left read 2.5 s.
        left << std::fixed << std::setprecision(1) << (device.RestartUntilMs - now) / 1000.0;
        row("running") << "restarting, " << left.str() << " s left\n";
    } else {
        row("running") << "yes\n";
    }
    row("password") << (device.Password.empty() ? "none" : "set") << "\n";
    // The size and the note about acceptance are added only for a stored document; a blank or
    // damaged area has just its name.
    row("parameter area") << AreaStateName(device.Area);
    if (device.Area == TAreaState::Document)
        out << " (" << device.Document.size() << " bytes"
            << (device.Config() ? "" : ", not accepted: the device runs with factory settings")
            << ")";
    out << "\n";
    row("link") << LinkText(world, device, now) << "\n";
    const TAddressInfo address = AddressInfo(world, device, now);
    row("address") << FormatIpv4(address.Address) << " mask " << FormatIpv4(address.Netmask)
                   << " gateway " << FormatIpv4(address.Gateway)
                   << (address.Dhcp ? " (DHCP)" : " (static)") << "\n";
    row("host name") << Utf8(device.EffectiveHostName()) << "\n";
    row("times");
    // The star marks a time that the device sets for itself; the others come from the world.
    for (int i = 0; i < TIME_COUNT; ++i)
        out << (i ? ", " : "") << TimingName(i) << " " << world.Time(device, i)
            << (device.Timing[i] ? "*" : "");
    out << " ms\n";
    row("LED flashes");
    if (device.Flashes.empty())
        out << "none\n";
    // The first flash follows the label on its line, and later ones are indented to the same
    // column. Action 0 is shown as on, the rest as off.
    for (std::size_t i = 0; i < device.Flashes.size(); ++i)
        out << (i ? std::string(19, ' ') : "") << FormatTime(device.Flashes[i].TimeMs)
            << (device.Flashes[i].Action == 0 ? " on" : " off") << "\n";
    if (device.Area == TAreaState::Document) {
        out << "  stored document (secrets masked):\n";
        // Masked before the text is converted and cut up, so that the lines below are made from
        // the masked text alone.
        std::string masked = Utf8(MaskSecrets(std::string_view(device.Document)));
        // One element a line.
        std::size_t start = 0;
        // Written as i + 1 < size so that the next character is there to look at, and an empty
        // text makes no round; size() - 1 would wrap around there.
        for (std::size_t i = 0; i + 1 < masked.size(); ++i)
            if (masked[i] == '>' && masked[i + 1] == '<') {
                // Cuts between a closing and an opening bracket: <a><b/></a> gives <a>, then <b/>,
                // and leaves </a> for the line after the loop.
                out << "    " << masked.substr(start, i + 1 - start) << "\n";
                start = i + 1;
            }
        // The last piece has no opening bracket after it, so the loop does not print it.
        out << "    " << masked.substr(start) << "\n";
    }
}

// One KEY=VALUE of the set command, ready to apply.
using TDeviceChange = std::function<void(TDevice&)>;
using TWorldChange = std::function<void(TWorld&)>;

// Accepts a text only when it is a number to its end and within the bounds, both included. The
// value may have been overwritten even when the result is false, so callers use it only after
// true.
bool ParseInteger(const std::string& text, long low, long high, long& value) {
    std::size_t used = 0;
    try {
        value = std::stol(text, &used);
    } catch (const std::exception&) {
        // std::stol throws for a text without a number, the empty one included, and for a number
        // too large for long; both count as not accepted.
        return false;
    }
    // "12ms" is read up to its second character of four and is refused here.
    return used == text.size() && value >= low && value <= high;
}

// Tells two accepted cases apart: "default" empties the optional, and a number from 0 to 3600000,
// one hour, fills it. On false it is left as it was.
bool ParseTimeValue(const std::string& value, std::optional<int>& ms) {
    if (value == "default") {
        ms.reset();
        return true;
    }
    long number = 0;
    if (!ParseInteger(value, 0, 3600000, number))
        return false;
    ms = static_cast<int>(number);
    return true;
}

// The timings a NAME_ms key sets: one, or all operation times for latency_ms.
std::vector<int> TimingsOfKey(const std::string& key) {
    if (key == "latency_ms") {
        std::vector<int> all;
        // Counts through the timing indices, so these have to stay consecutive from TIME_OPEN to
        // TIME_FLASH; timings numbered after that are left out.
        for (int i = TIME_OPEN; i <= TIME_FLASH; ++i)
            all.push_back(i);
        return all;
    }
    // The length check asks for at least one character before the suffix: "open_ms" looks up
    // "open", while "_ms" alone is no timing.
    if (key.size() > 3 && key.compare(key.size() - 3, 3, "_ms") == 0)
        if (const int timing = TimingFromName(key.substr(0, key.size() - 3)); timing >= 0)
            return {timing};
    // Empty means that the key is no timing, and the callers go on to their other keys.
    return {};
}

// Turns one pair into a function and touches no device itself. An empty result means that the
// function is filled in; otherwise the text continues a message that Set begins with the key. The
// functions run after this one has returned, so they capture their values by copy.
std::string ParseDeviceChange(const std::string& key, const std::string& value,
                              TDeviceChange& change) {
    if (const std::vector<int> timings = TimingsOfKey(key); !timings.empty()) {
        std::optional<int> ms;
        if (!ParseTimeValue(value, ms))
            return "takes milliseconds from 0 to 3600000, or default";
        // An empty optional is passed on as it is: it clears the device's own time, and the
        // world's time applies again.
        change = [timings, ms](TDevice& device) {
            for (const int timing : timings)
                device.Timing[timing] = ms;
        };
        return {};
    }
    if (key == "area") {
        static const TAreaState states[] = {TAreaState::Document, TAreaState::Blank,
                                            TAreaState::Damaged};
        // Compared with the names that list and show print, so the same words work in both
        // directions. Upper and lower case matter here, unlike for usage.
        for (const TAreaState state : states)
            if (value == AreaStateName(state)) {
                change = [state](TDevice& device) {
                    // A document area needs a document; without one it stays.
                    if (state != TAreaState::Document || !device.Document.empty())
                        device.SetArea(state);
                };
                return {};
            }
        return "takes blank, damaged or document";
    }
    if (key == "firmware") {
        int parts[3] = {};
        char dot1 = 0;
        char dot2 = 0;
        std::istringstream in(value);
        // Reads number, character, number, character, number and then wants the end of the text:
        // "1.8.766" passes, "1.8" runs out too early, and "1.8.766b" leaves a character over.
        if (!(in >> parts[0] >> dot1 >> parts[1] >> dot2 >> parts[2]) || dot1 != '.' ||
            dot2 != '.' || !in.eof() || parts[0] < 0 || parts[1] < 0 || parts[2] < 0 ||
            parts[0] > 65535 || parts[1] > 65535 || parts[2] > 65535)
            return "takes a version such as 1.8.766";
        change = [parts](TDevice& device) {
            device.Firmware = {parts[0], parts[1], parts[2]};
        };
        return {};
    }
    if (key == "link" || key == "rssi") {
        std::optional<int> forced;
        long number = 0;
        // Both keys work alike and differ in their range and in the field they set, so one flag
        // chooses between them.
        const bool link = key == "link";
        if (value != "auto") {
            if (!ParseInteger(value, link ? 0 : -120, link ? 255 : 0, number))
                return link ? "takes auto or a state code from 0 to 255"
                            : "takes auto or dBm from -120 to 0";
            forced = static_cast<int>(number);
        }
        // With "auto" the optional is still empty, which removes an earlier override.
        change = [link, forced](TDevice& device) {
            (link ? device.LinkOverride : device.RssiOverride) = forced;
        };
        return {};
    }
    if (key == "password") {
        std::string latin1;
        // Measured after the conversion, so that a letter such as ü counts once although it takes
        // two bytes in UTF-8.
        if (!Utf8ToLatin1(value, latin1) || latin1.size() > 31)
            return "takes at most 31 characters of ISO-8859-1";
        change = [latin1](TDevice& device) {
            device.Password = latin1;
        };
        return {};
    }
    if (key == "usage") {
        // Walks the usage codes by number, which needs them consecutive from USAGE_UNKNOWN to
        // USAGE_CONFIG.
        for (std::uint32_t usage = USAGE_UNKNOWN; usage <= USAGE_CONFIG; ++usage)
            if (EqualsIgnoringCase(value, UsageName(usage))) {
                change = [usage](TDevice& device) {
                    // The usage belongs to the LAN side. A device without one is left alone, so
                    // that the key can be set for all devices at once.
                    if (device.Network)
                        device.Network->Usage = usage;
                };
                return {};
            }
        return "takes free, in_use, usb, config or unknown";
    }
    if (key == "connect") {
        if (value != "yes" && value != "no")
            return "takes yes or no";
        const bool connect = value == "yes";
        // A second "yes" changes nothing, so the connection time that is already running does not
        // start again. A device without a LAN side ignores "yes".
        change = [connect](TDevice& device) {
            if (!connect)
                device.ConnectRequest = false;
            else if (device.Network && !device.ConnectRequest) {
                device.ConnectRequest = true;
                // Read when the change is applied, not when the text is parsed; the connection
                // time counts from here.
                device.ConnectSinceMs = NowMs();
            }
        };
        return {};
    }
    return "is not a key of a device";
}

// Works like ParseDeviceChange, with the same meaning of the result, but for the settings that
// belong to the world.
std::string ParseWorldChange(const std::string& key, const std::string& value,
                             TWorldChange& change) {
    if (const std::vector<int> timings = TimingsOfKey(key); !timings.empty()) {
        std::optional<int> ms;
        // "default" passes ParseTimeValue and leaves the optional empty. It is refused here,
        // because the world's times are themselves the defaults, and the dereference below needs a
        // value.
        if (!ParseTimeValue(value, ms) || !ms)
            return "takes milliseconds from 0 to 3600000";
        change = [timings, ms](TWorld& world) {
            for (const int timing : timings)
                world.Timing[timing] = *ms;
        };
        return {};
    }
    if (key == "time_scale") {
        double scale = -1;
        std::istringstream in(value);
        // The end-of-text test refuses a factor with something after it, such as "2x".
        if (!(in >> scale) || !in.eof() || scale < 0 || scale > 1000)
            return "takes a factor from 0 to 1000";
        change = [scale](TWorld& world) {
            world.TimeScale = scale;
        };
        return {};
    }
    // Also ends in _ms, and gets here because TimingsOfKey finds no timing of that name. A timing
    // called "discovery" would take this key over.
    if (key == "discovery_ms") {
        long ms = 0;
        if (!ParseInteger(value, 0, 600000, ms))
            return "takes milliseconds from 0 to 600000";
        change = [ms](TWorld& world) {
            world.DiscoveryMs = static_cast<int>(ms);
        };
        return {};
    }
    return "is not a key of the world";
}

// Serial numbers run from 1 to 2147483647, which fits a long of 32 bits as well; 0 is refused.
bool ParseSerial(const std::string& text, std::uint32_t& serial) {
    long value = 0;
    if (!ParseInteger(text, 1, 0x7FFFFFFF, value))
        return false;
    serial = static_cast<std::uint32_t>(value);
    return true;
}

// A file that the user names: read only when it is a regular file of a
// bounded size.
bool ReadRegularFile(const std::string& path, std::string& text, std::string& problem) {
    // 268435456 bytes.
    constexpr qint64 Limit = 256 * 1024 * 1024;
    QFile file(QString::fromLocal8Bit(path.c_str()));
    const QFileInfo info(file);
    if (!info.exists()) {
        problem = "no such file";
        return false;
    }
    // Directories, pipes and devices are refused before they are opened; a pipe could block, and a
    // device may have no end.
    if (!info.isFile() || info.size() > Limit) {
        problem = "is not a regular file of at most 256 MiB";
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        problem = "cannot be read: " + file.errorString().toStdString();
        return false;
    }
    // Asks for one byte more than allowed, so that a file that has grown since its size was taken
    // shows up as too large and is not cut off unnoticed.
    const QByteArray content = file.read(Limit + 1);
    if (content.size() > Limit) {
        problem = "is not a regular file of at most 256 MiB";
        return false;
    }
    text.assign(content.constData(), static_cast<std::size_t>(content.size()));
    return true;
}

// Holds the store and the two streams for one run. The handlers return the exit code: 0 for
// success, 1 when the store, a file or a device fails the command, 2 when the command line is
// wrong.
class TTool {
public:
    TTool(std::ostream& out, std::ostream& err)
        : FOut(out), FErr(err), FStore(TWorldStore::ResolveHome()) {}

    // A command counts only with a fitting number of arguments; otherwise it falls through to the
    // usage text and 2. Help that was asked for goes to the normal output with 0, while a call
    // without arguments is an error.
    int Run(const std::vector<std::string>& arguments) {
        if (arguments.empty() || arguments[0] == "help" || arguments[0] == "--help" ||
            arguments[0] == "-h") {
            (arguments.empty() ? FErr : FOut) << Usage;
            return arguments.empty() ? 2 : 0;
        }
        const std::string& command = arguments[0];
        const std::size_t count = arguments.size();
        if (command == "path" && count == 1) {
            FOut << FStore.WorldPath() << "\n";
            return 0;
        }
        if (command == "reset" && count == 1)
            return Reset();
        if (command == "list" && count == 1)
            return WithWorld([&](const TWorld& world) { List(world, FOut); });
        if (command == "show" && count == 2)
            return ShowDevice(arguments[1]);
        if ((command == "plug" || command == "unplug") && count == 2)
            return Plug(arguments[1], command == "plug");
        if (command == "set" && count >= 3)
            return Set(arguments);
        if (command == "fleet" && count >= 2)
            return Fleet(arguments);
        if (command == "export" && count <= 2)
            return Export(count == 2 ? arguments[1] : std::string());
        if (command == "import" && count == 2)
            return Import(arguments[1]);
        FErr << Usage;
        return 2;
    }

private:
    // Calls the function only with a valid world; otherwise nothing is printed here and the result
    // is 1.
    int WithWorld(const std::function<void(const TWorld&)>& use) {
        const TWorld& world = FStore.Current();
        if (!FStore.Valid())
            return 1; // the store has told what is wrong
        use(world);
        return 0;
    }

    // Takes the text as the user typed it, so that one that is no number at all gets the same
    // message.
    int UnknownDevice(const std::string& serial) {
        FErr << "norvel-devsim: no device with serial number " << serial << "\n";
        return 1;
    }

    int ShowDevice(const std::string& text) {
        std::uint32_t serial = 0;
        const TWorld& world = FStore.Current();
        // Asked before the device is looked up, so that an unreadable world is not reported as an
        // unknown serial number.
        if (!FStore.Valid())
            return 1;
        const TDevice* device = ParseSerial(text, serial) ? world.FindDevice(serial) : nullptr;
        if (!device)
            return UnknownDevice(text);
        Show(world, *device, FOut);
        return 0;
    }

    int Reset() {
        if (!FStore.Replace(DefaultWorld()))
            return 1;
        // Follows the successful replacement, since a program that reacts at once has to find the
        // default world already stored.
        Platform::BroadcastDeviceChange();
        FOut << "The default world is back in " << FStore.WorldPath() << "\n";
        return 0;
    }

    // Sets the flag in the store and then announces the change. Plugging in a device that is
    // already plugged in goes the same way and is announced too.
    int Plug(const std::string& text, bool plugged) {
        std::uint32_t serial = 0;
        // Tells the two failures apart: the store could not do the update, or it has no such
        // device. The store's result is looked at first, because the flag says nothing after a
        // failed update.
        bool found = false;
        if (!ParseSerial(text, serial))
            return UnknownDevice(text);
        const bool ok = FStore.UpdateDevice(
            serial,
            [&](const TWorld&, TDevice& device) {
                device.Plugged = plugged;
                return true;
            },
            TWorldStore::TDurability::Plain, &found);
        if (!ok)
            return 1;
        if (!found)
            return UnknownDevice(text);
        // The driver notices, and tells every listening window.
        Platform::BroadcastDeviceChange();
        FOut << "Device " << serial << (plugged ? " plugged in\n" : " unplugged\n");
        return 0;
    }

    // Works in two steps: all pairs are parsed first, then applied together in one update. A
    // mistake in the third pair therefore leaves the first two without effect.
    int Set(const std::vector<std::string>& arguments) {
        const std::string& target = arguments[1];
        // Decides which set of keys is valid, so a device key such as rssi is refused after
        // "world".
        const bool world = target == "world";
        std::uint32_t serial = 0;
        if (!world && target != "all" && !ParseSerial(target, serial))
            return UnknownDevice(target);
        std::vector<TDeviceChange> deviceChanges;
        std::vector<TWorldChange> worldChanges;
        for (std::size_t i = 2; i < arguments.size(); ++i) {
            const std::size_t equals = arguments[i].find('=');
            // Only the first equals sign splits the pair, so password=a=b sets the password a=b.
            // An empty key is refused, but an empty value is passed on, and password= removes the
            // password.
            if (equals == std::string::npos || equals == 0) {
                FErr << "norvel-devsim: " << arguments[i] << " is not KEY=VALUE\n";
                return 2;
            }
            const std::string key = arguments[i].substr(0, equals);
            const std::string value = arguments[i].substr(equals + 1);
            std::string problem;
            if (world)
                problem = ParseWorldChange(key, value, worldChanges.emplace_back());
            else
                problem = ParseDeviceChange(key, value, deviceChanges.emplace_back());
            if (!problem.empty()) {
                // The value may be a password: only the key is named.
                FErr << "norvel-devsim: " << key << " " << problem << "\n";
                return 2;
            }
        }
        // No single device is searched for with "world" or "all", so there is nothing that could
        // be missing.
        bool found = world || target == "all";
        bool ok = false;
        if (world || target == "all") {
            ok = FStore.Update(
                [&](TWorld& changed) {
                    // Just one of the two lists has entries, depending on the target; the other
                    // loop does nothing.
                    for (const TWorldChange& change : worldChanges)
                        change(changed);
                    for (TDevice& device : changed.Devices)
                        for (const TDeviceChange& change : deviceChanges)
                            change(device);
                    return true;
                },
                TWorldStore::TDurability::Synced);
        } else {
            ok = FStore.UpdateDevice(
                serial,
                [&](const TWorld&, TDevice& device) {
                    for (const TDeviceChange& change : deviceChanges)
                        change(device);
                    return true;
                },
                TWorldStore::TDurability::Synced, &found);
        }
        if (!ok)
            return 1;
        if (!found)
            return UnknownDevice(target);
        return 0;
    }

    // Reads the count and the options, has AddFleet extend the world within one update, and then
    // reports the ranges of serial numbers and ports or addresses from its result.
    int Fleet(const std::vector<std::string>& arguments) {
        TFleetRequest request;
        // The default comes first, so that a --product option replaces it.
        ParseProductNumber(FleetDefaultProduct, request.Product);
        long count = 0;
        if (!ParseInteger(arguments[1], 1, FleetLimit, count)) {
            FErr << "norvel-devsim: fleet: COUNT must be a whole number from 1 to " << FleetLimit
                 << "\n";
            return 2;
        }
        request.Count = static_cast<int>(count);
        // The options may come in either order. A --product without a value after it ends in the
        // last branch, with the usage text.
        for (std::size_t i = 2; i < arguments.size(); ++i) {
            if (arguments[i] == "--lan") {
                request.Lan = true;
            } else if (arguments[i] == "--product" && i + 1 < arguments.size()) {
                // The increment steps over the value, so that the loop does not take it for an
                // option.
                if (!ParseProductNumber(arguments[++i], request.Product)) {
                    FErr << "norvel-devsim: fleet: --product takes a product number of 13 "
                            "digits such as 20-55510-00104-5\n";
                    return 2;
                }
            } else {
                FErr << Usage;
                return 2;
            }
        }
        std::string problem;
        TFleetResult result;
        // The text of a refusal is kept outside the function, since the store only gets true or
        // false.
        const bool ok = FStore.Update([&](TWorld& world) {
            problem = AddFleet(world, request, result);
            return problem.empty();
        });
        // Looked at before the store's result, because the refusal has a text of its own to show.
        if (!problem.empty()) {
            FErr << "norvel-devsim: fleet: " << problem << "\n";
            return 1;
        }
        if (!ok)
            return 1;
        FOut << "Added " << request.Count << (request.Count == 1 ? " device" : " devices")
             << ", serial numbers " << result.FirstSerial << " to " << result.LastSerial;
        if (request.Lan)
            FOut << ", on the LAN at " << FormatIpv4(result.FirstAddress) << " to "
                 << FormatIpv4(result.LastAddress) << "\n";
        else
            FOut << ", on USB ports " << result.FirstUsbPort << " to " << result.LastUsbPort
                 << "\n";
        if (result.NetworkWidened) {
            const TWorld& world = FStore.Current();
            int prefix = 0;
            while (prefix < 32 && (world.PcNetmask >> (31 - prefix) & 1))
                ++prefix;
            FOut << "The PC's network is now " << FormatIpv4(world.PcAddress & world.PcNetmask)
                 << "/" << prefix << ", to give every device an address in it\n";
        }
        // Devices on the LAN are found by discovery and are not plugged in, so only USB devices
        // are announced.
        if (!request.Lan)
            Platform::BroadcastDeviceChange();
        return 0;
    }

    // Without a path the JSON goes to the output stream; with one it goes to a file, and nothing
    // is printed on success.
    int Export(const std::string& path) {
        const TWorld& world = FStore.Current();
        if (!FStore.Valid())
            return 1;
        const std::string text = WorldToJson(world);
        if (path.empty()) {
            FOut << text;
            return 0;
        }
        // It holds passwords and keys: private to the user, and whole or
        // not at all.
        QSaveFile file(QString::fromLocal8Bit(path.c_str()));
        // The order counts: the permissions are narrowed before the first byte is written, and
        // commit comes last. Until then the data is in a temporary file, so a failure at an
        // earlier step leaves an existing file of that name untouched.
        if (!file.open(QIODevice::WriteOnly) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(text.data(), static_cast<qint64>(text.size())) !=
                static_cast<qint64>(text.size()) ||
            !file.commit()) {
            FErr << "norvel-devsim: " << path
                 << ": cannot be written: " << file.errorString().toStdString() << "\n";
            return 1;
        }
        return 0;
    }

    // The file is read and parsed completely before the store is touched, so a text that is not
    // accepted changes nothing.
    int Import(const std::string& path) {
        std::string text;
        std::string problem;
        if (!ReadRegularFile(path, text, problem)) {
            FErr << "norvel-devsim: " << path << ": " << problem << "\n";
            return 1;
        }
        TWorld world;
        try {
            world = WorldFromJson(text);
        } catch (const EWorldError& error) {
            FErr << "norvel-devsim: " << path << ": " << error.what()
                 << "; the world is kept as it was\n";
            return 1;
        }
        if (!FStore.Replace(world))
            return 1;
        // The imported world may have other devices plugged in, so listeners are told to look
        // again.
        Platform::BroadcastDeviceChange();
        return 0;
    }

    // The streams belong to the caller and have to outlive the tool.
    std::ostream& FOut;
    std::ostream& FErr;
    TWorldStore FStore;
};

} // namespace

// The tool lives for this one call, so the folder of the world is worked out anew each time. The
// streams come from outside, which lets a caller collect the output instead of printing it.
int RunDevsimTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    TTool tool(out, err);
    return tool.Run(arguments);
}

} // namespace Devsim
