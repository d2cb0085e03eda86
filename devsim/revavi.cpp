// The simulated remote device library: configuration sessions, wireless
// scans, discovery and key derivation against the world of simulated devices.

#include "device/api/remote_device_info.h"
#include "device/api/revavi_api.h"
#include "device_model.h"
#include "export.h"
#include "key_derivation.h"
#include "sim_text.h"
#include "simulator.h"

#include <algorithm>
#include <cstring>
#include <libxml/parser.h>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

namespace {

using namespace Devsim;

// Inputs are zero-terminated texts; none longer than this is accepted, so a
// text without its zero is never read past this bound.
constexpr std::size_t InputTextLimit = ParameterAreaSize + 1;

// Bytes of the discovery record that belong to the library.
constexpr int RecordSizeOffset = 0;
constexpr int EanHighOffset = 4;
constexpr int MacOffset = 828;

// One network of a scan, with the time from which nvrWlanGetScanResults may hand it out.
struct TScanResult {
    TRadioNetwork Network;
    // An absolute time on the clock of NowMs, not a delay since the start of the scan.
    std::int64_t ArrivalMs = 0;
};

// An open configuration session. It names its device by serial number instead of holding a
// pointer, because a change of the world makes devices read earlier stale; each call looks the
// device up again.
struct TSession {
    std::uint32_t Serial = 0;
    // Writing needs exactly the write mode and erasing exactly the erase mode; the reading calls
    // don't look at it.
    std::int32_t Mode = NVR_MODE_READ;
    // Set when the channel was a network one; such a session also ends when the device's
    // connection request is withdrawn.
    bool Remote = false;
    // The device's restart time when the session was opened: a later
    // restart ends the session on the device's side.
    std::int64_t Generation = 0;
    // Written or erased: the device restarts when the session closes.
    bool Changed = false;
    // Round-trip samples are reported only while this is set; nvrNetworkConnectionTest switches
    // it.
    bool TestRunning = false;
    bool Scanned = false;
    std::vector<TScanResult> Scan;
    // Index of the next network to hand out; it moves only when one has been delivered.
    std::size_t ScanNext = 0;
};

// A discovery handle: the addresses to search, and the records gathered by the last start, which
// are read one at a time through Next.
struct TDiscovery {
    std::vector<NetAddress> Addresses;
    std::vector<RemoteDeviceInfo> Results;
    std::size_t Next = 0;
    bool Started = false;
};

// Everything the calls share. Sim.Mutex guards the world and both maps, and no call keeps it while
// the simulated device time passes.
struct TState {
    TSimulator Sim;
    std::map<std::int32_t, TSession> Sessions;
    std::map<std::int32_t, TDiscovery> Discoveries;
    // Sessions and discoveries draw from the same counter, so a discovery handle passed to a
    // session call is unknown there instead of matching a session by chance.
    std::int32_t NextHandle = 1;
};

// Constructed at the first call, which the language makes safe even when two threads arrive
// together.
TState& State() {
    static TState state;
    return state;
}

// Copies a caller's text, failing on null and on a text with no zero within the first limit bytes.
// A limit of 256 therefore accepts at most 255 characters. On failure the result is left
// untouched.
bool InputText(const char* text, std::string& result, std::size_t limit = InputTextLimit) {
    if (!text)
        return false;
    const std::size_t length = strnlen(text, limit);
    if (length == limit)
        return false;
    result.assign(text, length);
    return true;
}

// Turns a failed copy into the status for a buffer that is too small; the callers have checked the
// buffer and its size before.
NvrStatus TextResult(std::string_view text, char* buffer, std::int32_t size) {
    return CopyText(text, buffer, size) ? NVR_OK : NVR_ERR_BUFFER_TOO_SMALL;
}

// The channel as the CAN driver enumerated it last; before the driver has
// ever enumerated, as it would enumerate now.
std::optional<TChannelRef> ResolveChannel(const TWorld& world, std::int32_t channel,
                                          std::int64_t now) {
    // Must come before the cast to an unsigned index below, which would turn a negative channel
    // into a huge one.
    if (channel < 0)
        return std::nullopt;
    // Enumerates only when the driver has no list yet; otherwise this stays empty and unused.
    const std::vector<TChannelRef> live =
        world.DriverChannels ? std::vector<TChannelRef>{} : EnumerateChannels(world, now);
    const std::vector<TChannelRef>& channels = world.DriverChannels ? *world.DriverChannels : live;
    if (static_cast<std::size_t>(channel) >= channels.size())
        return std::nullopt;
    // Returned by value, so the result doesn't depend on the world's list staying in place.
    return channels[static_cast<std::size_t>(channel)];
}

// Whether a session's device is still there for it.
NvrStatus SessionDeviceStatus(const TDevice* device, const TSession& session) {
    // Shared by the session calls and nvrConfigInfoGet. Removal is tested first, so a device that
    // was unplugged and has also restarted reports the removal and not a bad handle.
    if (!device || !device->Plugged)
        return NVR_ERR_DEVICE_REMOVED;
    // A network connection that was given up is a device gone from the
    // driver.
    if (session.Remote && !device->ConnectRequest)
        return NVR_ERR_DEVICE_REMOVED;
    // Any difference means that a restart was set after the session opened, even if that restart
    // is already over. The caller has to open a new session.
    if (device->RestartUntilMs != session.Generation)
        return NVR_ERR_BAD_HANDLE;
    return NVR_OK;
}

// What a session call works with, valid until the world is changed.
struct TCall {
    // Refers to the entry in the session map, not to the world, so it stays usable after
    // ChangeDevice; the mutex keeps another thread from erasing it.
    TSession& Session;
    TWorldStore& Store;
    const TWorld& World;
    // Part of the world as read for this call, hence stale once ChangeDevice has run.
    const TDevice& Device;
    // Taken after the device's time has passed, so that everything one call works out refers to
    // the same moment.
    std::int64_t Now;
};

// The device's time for an operation of a session passes, without the mutex,
// so that calls of the other thread go on. False for an unknown session.
bool PassSessionTime(TState& state, std::int32_t handle, int timing) {
    // Stays 0 when the device is no longer in the world; the call then goes on at once and its own
    // check reports the removal.
    std::int64_t delay = 0;
    {
        // The block ends the lock before SleepMs. Nothing found under it may be used after the
        // wait.
        std::lock_guard lock(state.Sim.Mutex);
        const auto found = state.Sessions.find(handle);
        if (found == state.Sessions.end())
            return false;
        const TWorld& world = state.Sim.Store().Current();
        if (const TDevice* device = world.FindDevice(found->second.Serial))
            delay = world.Time(*device, timing);
    }
    SleepMs(delay);
    return true;
}

// Runs a call on an open session once the device's time has passed; the call
// sees the world as it is by then (a device unplugged meanwhile answers as
// removed).
template <typename Work> NvrStatus SessionCall(std::int32_t handle, int timing, Work&& work) {
    // The frame of nearly all session calls: wait for the device, lock, look up the session and
    // device afresh, check them, then run the work. The wait comes first, so even a call that is
    // refused for its mode or its device takes the device's time.
    TState& state = State();
    if (!PassSessionTime(state, handle, timing))
        return NVR_ERR_BAD_HANDLE;
    std::lock_guard lock(state.Sim.Mutex);
    // A second lookup is needed because another thread may have closed the session during the
    // wait.
    const auto found = state.Sessions.find(handle);
    if (found == state.Sessions.end())
        return NVR_ERR_BAD_HANDLE;
    TWorldStore& store = state.Sim.Store();
    const TWorld& world = store.Current();
    const TDevice* device = world.FindDevice(found->second.Serial);
    if (const NvrStatus status = SessionDeviceStatus(device, found->second); status != NVR_OK)
        return status;
    // The work runs with the mutex held, so anything slow in it holds up the calls of other
    // threads.
    return work(TCall{found->second, store, world, *device, NowMs()});
}

// Changes a device in the world file; worlds and devices read before are
// stale afterwards.
NvrStatus ChangeDevice(TWorldStore& store, std::uint32_t serial,
                       const std::function<void(const TWorld&, TDevice&)>& change) {
    // The callback returns true in every case, so a change passed in here has no way to decline;
    // callers make their checks beforehand.
    const bool ok = store.UpdateDevice(
        serial,
        [&](const TWorld& world, TDevice& device) {
            change(world, device);
            return true;
        },
        TWorldStore::TDurability::Synced);
    // The status is the caller's only sign that the world was not updated, and so decides whether
    // a session counts as changed.
    return ok ? NVR_OK : NVR_ERR_GENERIC;
}

CipherInfoElement AbsentElement() {
    // The 255 stands for absence: nvrWlanGetSecurityText takes an element whose GroupCipher is 255
    // as not there.
    return {0, 0, 255, 0};
}

// A WPA or RSN element as the device reads it from a beacon.
CipherInfoElement Element(const TRadioNetwork& network, std::uint32_t id) {
    CipherInfoElement element{};
    element.Reserved = id;
    element.GroupCipher = static_cast<std::uint32_t>(network.GroupCipher);
    // Eight 4-bit codes, lowest first: the authentication (10 pre-shared key,
    // 9 802.1X), then the pairwise ciphers.
    std::uint32_t list = network.Enterprise ? 9 : 10;
    // The lowest four bits hold the authentication, so the ciphers begin at bit 4. Codes 2 and 4
    // with a pre-shared key would give 0x42A. Seven ciphers fill the word; an eighth would need a
    // shift by 32.
    int shift = 4;
    for (const int cipher : network.PairwiseCiphers) {
        list |= static_cast<std::uint32_t>(cipher) << shift;
        shift += 4;
    }
    element.ListCipherAuth = list;
    return element;
}

// The reverse of Element: unpacks the 4-bit codes into a text such as "WPA2-PSK (CCMP)". An
// authentication code other than 9 and 10 adds no suffix.
std::string DescribeElement(const CipherInfoElement& element, const char* name) {
    std::string text = name;
    const std::uint32_t authentication = element.ListCipherAuth & 0xF;
    text += authentication == 10 ? "-PSK" : authentication == 9 ? "-Enterprise" : "";
    // A set, so that a cipher listed twice is named once; the order in the text follows the code
    // values, not the element.
    std::set<std::uint32_t> ciphers;
    for (int shift = 4; shift < 32; shift += 4) {
        const std::uint32_t code = (element.ListCipherAuth >> shift) & 0xF;
        if (code == CIPHER_TKIP || code == CIPHER_AES)
            ciphers.insert(code);
    }
    // Without a known pairwise cipher the group cipher is named instead, and if that is unknown
    // too, the brackets are left out.
    if (ciphers.empty() &&
        (element.GroupCipher == CIPHER_TKIP || element.GroupCipher == CIPHER_AES))
        ciphers.insert(element.GroupCipher);
    std::string list;
    for (const std::uint32_t cipher : ciphers)
        list += (list.empty() ? "" : "/") + std::string(cipher == CIPHER_TKIP ? "TKIP" : "CCMP");
    if (!list.empty())
        text += " (" + list + ")";
    return text;
}

// Builds the record that nvrDiscoveryGetResults later copies out whole. The answered argument
// affects the presence flag alone; the other fields are filled in from the world even for a silent
// device.
RemoteDeviceInfo DiscoveryRecord(const TWorld& world, const TDevice& device, std::int64_t now,
                                 bool answered) {
    RemoteDeviceInfo record;
    record.SetWord(RecordSizeOffset, REMOTE_DEVICE_INFO_SIZE);
    record.SetWord(EanHighOffset, device.Product.High);
    record.SetWord(RemoteDeviceInfoLayout::EanLow, device.Product.Low);
    record.SetWord(RemoteDeviceInfoLayout::SerialNumber, device.Serial);
    record.SetText(RemoteDeviceInfoLayout::DeviceName, RemoteDeviceInfoLayout::DeviceNameSize,
                   device.EffectiveDeviceName());
    record.SetText(RemoteDeviceInfoLayout::HostName, RemoteDeviceInfoLayout::HostNameSize,
                   device.EffectiveHostName());
    record.SetWord(RemoteDeviceInfoLayout::UsageState, ReportedUsage(device));
    record.SetAddress(Ipv4Record(AddressInfo(world, device, now).Address));
    const NetAddress mac = MacRecord(device.Mac);
    // The address goes in as the raw bytes of the structure, so the sizeof mac bytes from
    // MacOffset on must lie within the record.
    std::memcpy(record.Bytes.data() + MacOffset, &mac, sizeof mac);
    record.SetConnectRequest(device.ConnectRequest ? 1 : 0);
    record.SetWord(RemoteDeviceInfoLayout::PresenceFlags, answered ? PRESENCE_ANSWERED : 0);
    return record;
}

std::vector<std::uint32_t> DefaultAddresses(const TWorld& world, std::int32_t flags) {
    std::vector<std::uint32_t> addresses;
    // Bit 0: the limited broadcast; bit 1: the directed broadcast of the
    // PC's own network.
    if (flags & 1)
        addresses.push_back(0xFFFFFFFF);
    // Setting all host bits gives the broadcast address: with a /24 the last byte becomes 255. A
    // world without a PC address has no network to direct it to.
    if ((flags & 2) && world.PcAddress)
        addresses.push_back(world.PcAddress | ~world.PcNetmask);
    return addresses;
}

} // namespace

DEVSIM_EXPORT NvrStatus nvrInitializeLibrary() {
    // libxml2 wants its global state set up before several threads parse, so this comes ahead of
    // everything else.
    xmlInitParser();
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    // Sessions dropped here don't go through nvrConfigClose, so changed devices are not restarted.
    // NextHandle keeps counting, which leaves handles from before unknown instead of pointing at
    // new sessions.
    state.Sessions.clear();
    state.Discoveries.clear();
    return NVR_OK;
}

// Works in two locked steps with the device's opening time between them. The first step serves
// only to find the delay; everything that decides the outcome is read again in the second.
DEVSIM_EXPORT NvrStatus nvrConfigOpen(std::int32_t channel, std::int32_t mode, const char* password,
                                      std::int32_t* handle) {
    // Without a place for the handle the session could never be closed.
    if (!handle)
        return NVR_ERR_PARAMETER;
    *handle = -1;
    // The password is copied before the wait. Null is refused, so a caller without a password
    // passes an empty text.
    std::string given;
    if (!InputText(password, given, 256) || mode < NVR_MODE_READ || mode > NVR_MODE_ERASE)
        return NVR_ERR_PARAMETER;
    TState& state = State();
    // Remains 0 for a channel or device that isn't found, so such an open fails without waiting.
    std::int64_t delay = 0;
    {
        std::lock_guard lock(state.Sim.Mutex);
        const TWorld& world = state.Sim.Store().Current();
        if (const auto ref = ResolveChannel(world, channel, NowMs()))
            if (const TDevice* device = world.FindDevice(ref->Serial))
                delay = world.Time(*device, TIME_OPEN);
    }
    SleepMs(delay);
    std::lock_guard lock(state.Sim.Mutex);
    const TWorld& world = state.Sim.Store().Current();
    const std::int64_t now = NowMs();
    // Resolved again, since the channels may have been enumerated anew or the device unplugged
    // during the wait.
    const auto ref = ResolveChannel(world, channel, now);
    if (!ref)
        return NVR_ERR_NOT_FOUND;
    // The checks run from the device's presence through its readiness to the password, so a wrong
    // password is reported only for a device that could be opened.
    const TDevice* device = world.FindDevice(ref->Serial);
    if (!device || !device->Plugged || (ref->Remote && !device->ConnectRequest))
        return NVR_ERR_DEVICE_REMOVED;
    // Restarting, or its network connection still being made.
    if (IsRestarting(*device, now) || (ref->Remote && !NetworkChannelUp(world, *device, now)))
        return NVR_ERR_BUSY;
    // Erasing needs no password: it is the way back for a user who lost it.
    if (mode != NVR_MODE_ERASE && !device->Password.empty() && given != device->Password)
        return NVR_ERR_PASSWORD;
    TSession session;
    session.Serial = device->Serial;
    session.Mode = mode;
    session.Remote = ref->Remote;
    // The restart time as it stands now; SessionDeviceStatus compares it in later calls.
    session.Generation = device->RestartUntilMs;
    *handle = state.NextHandle++;
    state.Sessions.emplace(*handle, std::move(session));
    return NVR_OK;
}

// Doesn't go through SessionCall, which would return early for a device that is gone or has
// restarted and leave the session in the map.
DEVSIM_EXPORT NvrStatus nvrConfigClose(std::int32_t handle) {
    TState& state = State();
    if (!PassSessionTime(state, handle, TIME_CLOSE))
        return NVR_ERR_BAD_HANDLE;
    std::lock_guard lock(state.Sim.Mutex);
    const auto found = state.Sessions.find(handle);
    if (found == state.Sessions.end())
        return NVR_ERR_BAD_HANDLE;
    // A copy, because the erase on the next line invalidates the entry. From here on the handle is
    // gone, whatever status is returned.
    const TSession session = found->second;
    state.Sessions.erase(found);
    TWorldStore& store = state.Sim.Store();
    const TDevice* device = store.Current().FindDevice(session.Serial);
    if (!device || !device->Plugged)
        return NVR_ERR_DEVICE_REMOVED;
    // Sessions that only read, or whose write failed, close without a restart.
    if (!session.Changed)
        return NVR_OK;
    // A device restarts after its parameters were written or erased, and
    // then runs with the password they hold.
    const std::int64_t now = NowMs();
    // The restart sets a new restart time on the device, which is what ends other sessions still
    // open on it.
    return ChangeDevice(store, session.Serial, [&](const TWorld& current, TDevice& changed) {
        RestartDevice(current, changed, now);
    });
}

// Returns the stored document, or a status of its own for a blank and for a damaged parameter
// area, which hold no document to return.
DEVSIM_EXPORT NvrStatus nvrConfigGet(std::int32_t handle, char* buffer, std::int32_t size) {
    if (!buffer || size < 1)
        return NVR_ERR_PARAMETER;
    // Emptied first, so that the caller finds a valid empty text after any later failure.
    buffer[0] = '\0';
    return SessionCall(handle, TIME_READ, [&](TCall call) -> NvrStatus {
        switch (call.Device.Area) {
        case TAreaState::Blank:
            return NVR_ERR_BLANK;
        case TAreaState::Damaged:
            return NVR_ERR_CHECKSUM;
        case TAreaState::Document:
            break;
        }
        return TextResult(call.Device.Document, buffer, size);
    });
}

// Stores a document in the device, in steps that stop at the first refusal: length, mode, content,
// then the change to the world. The device goes on without a restart until nvrConfigClose.
DEVSIM_EXPORT NvrStatus nvrConfigSet(std::int32_t handle, const char* text) {
    std::string document;
    // A null text is a misuse of the call, while one longer than the parameter area is a document
    // the device refuses.
    if (!InputText(text, document))
        return text ? NVR_ERR_REJECTED : NVR_ERR_PARAMETER;
    return SessionCall(handle, TIME_WRITE, [&](TCall call) -> NvrStatus {
        if (call.Session.Mode != NVR_MODE_WRITE)
            return NVR_ERR_WRONG_MODE;
        // The device takes only a document it accepts.
        std::string reason;
        // The reason is dropped here; a caller who wants it asks nvrConfigVerifyXml, which applies
        // the same check.
        if (!CheckConfigDocument(document, nullptr, reason))
            return NVR_ERR_REJECTED;
        TSession& session = call.Session;
        // The change works on the device handed to it by the store and not on call.Device. Key
        // material is carried over only from a stored document; a blank or damaged area has none
        // to give.
        const NvrStatus status =
            ChangeDevice(call.Store, session.Serial, [&](const TWorld&, TDevice& device) {
                // The keys stay the device's when the document brings none.
                const std::string kept = device.Area == TAreaState::Document
                                             ? KeepKeyMaterial(document, device.Document)
                                             : document;
                device.StoreDocument(kept);
            });
        // Set only after the world took the change, so a failed write causes no restart at
        // closing.
        if (status == NVR_OK)
            session.Changed = true;
        return status;
    });
}

// Erases the parameter area. The mode is tested again here because a session opened for erasing
// was let in without a password, and the other modes must not reach this.
DEVSIM_EXPORT NvrStatus nvrConfigClear(std::int32_t handle) {
    return SessionCall(handle, TIME_ERASE, [&](TCall call) -> NvrStatus {
        if (call.Session.Mode != NVR_MODE_ERASE)
            return NVR_ERR_WRONG_MODE;
        TSession& session = call.Session;
        const NvrStatus status = ChangeDevice(
            call.Store, session.Serial, [](const TWorld&, TDevice& device) { device.Erase(); });
        // As with writing, the restart is left to nvrConfigClose and follows only a change that
        // succeeded.
        if (status == NVR_OK)
            session.Changed = true;
        return status;
    });
}

// Checks a document without a session, a lock or any device time. The reason buffer is filled only
// for a refusal and is an empty text otherwise.
DEVSIM_EXPORT NvrStatus nvrConfigVerifyXml(const char* text, char* reason, std::int32_t size) {
    if (!reason || size < 1)
        return NVR_ERR_PARAMETER;
    reason[0] = '\0';
    std::string document;
    if (!text)
        return NVR_ERR_PARAMETER;
    std::string problem;
    // A text that is too long never reaches the document check, so it gets its message here.
    if (!InputText(text, document))
        problem = "The document is larger than the parameter area.";
    else if (CheckConfigDocument(document, nullptr, problem))
        return NVR_OK;
    // The outcome of the copy is ignored: a reason buffer that is too short doesn't alter the
    // status.
    CopyText(problem, reason, size);
    return NVR_ERR_REJECTED;
}

DEVSIM_EXPORT NvrStatus nvrNetworkGetHostName(std::int32_t handle, char* buffer,
                                              std::int32_t size) {
    // Checked before SessionCall, so a misuse returns at once and costs no device time.
    if (!buffer || size < 1)
        return NVR_ERR_PARAMETER;
    buffer[0] = '\0';
    return SessionCall(handle, TIME_INFO, [&](TCall call) -> NvrStatus {
        return TextResult(call.Device.EffectiveHostName(), buffer, size);
    });
}

DEVSIM_EXPORT NvrStatus nvrNetworkGetAddressInfo(std::int32_t handle, NetAddress* address,
                                                 NetAddress* mac, NetAddress* netmask,
                                                 NetAddress* gateway, std::int32_t* dhcp) {
    // All five outputs are required, even if the caller wants only one. They are written together
    // at the end, so a failed call leaves them as they were.
    if (!address || !mac || !netmask || !gateway || !dhcp)
        return NVR_ERR_PARAMETER;
    return SessionCall(handle, TIME_INFO, [&](TCall call) -> NvrStatus {
        // Address, netmask, gateway and DHCP state come from one reading and thus belong together;
        // the MAC address is the device's own.
        const TAddressInfo info = AddressInfo(call.World, call.Device, call.Now);
        *address = Ipv4Record(info.Address);
        *mac = MacRecord(call.Device.Mac);
        *netmask = Ipv4Record(info.Netmask);
        *gateway = Ipv4Record(info.Gateway);
        *dhcp = info.Dhcp ? 1 : 0;
        return NVR_OK;
    });
}

DEVSIM_EXPORT NvrStatus nvrNetworkGetConnectionStatus(std::int32_t handle, std::int32_t* state,
                                                      std::int32_t* txRate, std::int32_t* rxRate,
                                                      std::int32_t* channel, std::int32_t* rssi,
                                                      std::int32_t* txPower) {
    if (!state || !txRate || !rxRate || !channel || !rssi || !txPower)
        return NVR_ERR_PARAMETER;
    return SessionCall(handle, TIME_INFO, [&](TCall call) -> NvrStatus {
        // One reading supplies all six values, so state, rates and signal describe the same
        // moment.
        const TLinkStatus link = LinkStatus(call.World, call.Device, call.Now);
        *state = link.State;
        *txRate = link.TxRateKbps;
        *rxRate = link.RxRateKbps;
        *channel = link.Channel;
        *rssi = link.Rssi;
        *txPower = link.TxPower;
        return NVR_OK;
    });
}

DEVSIM_EXPORT NvrStatus nvrNetworkGetRssiRtt(std::int32_t handle, std::int32_t* rssi,
                                             std::int32_t rssiSize, std::int32_t* rssiCount,
                                             std::int32_t* rtt, std::int32_t rttSize,
                                             std::int32_t* rttCount) {
    // Negative sizes must be refused here, because the copy below casts them to an unsigned type.
    // A size of 0 is allowed and gives a count of 0.
    if (!rssi || !rssiCount || !rtt || !rttCount || rssiSize < 0 || rttSize < 0)
        return NVR_ERR_PARAMETER;
    return SessionCall(handle, TIME_INFO, [&](TCall call) -> NvrStatus {
        const auto copy = [](const std::vector<int>& samples, std::int32_t* target,
                             std::int32_t size, std::int32_t* count) {
            // More samples than fit are no error: 10 samples with room for 4 give the first 4 and
            // a count of 4.
            const std::size_t n = std::min(samples.size(), static_cast<std::size_t>(size));
            std::copy_n(samples.begin(), n, target);
            *count = static_cast<std::int32_t>(n);
        };
        copy(RssiSamples(call.World, call.Device, call.Now), rssi, rssiSize, rssiCount);
        // Without a running test the list is empty, so the caller gets a round-trip count of 0
        // together with the signal samples.
        copy(call.Session.TestRunning ? RttSamples(call.World, call.Device, call.Now)
                                      : std::vector<int>{},
             rtt, rttSize, rttCount);
        return NVR_OK;
    });
}

DEVSIM_EXPORT NvrStatus nvrNetworkConnectionTest(std::int32_t handle, std::int32_t start) {
    if (start != 0 && start != 1)
        return NVR_ERR_PARAMETER;
    return SessionCall(handle, TIME_TEST, [&](TCall call) -> NvrStatus {
        // Starting twice or stopping an idle test does no harm. The flag lives in the session, so
        // closing ends the test.
        call.Session.TestRunning = start == 1;
        return NVR_OK;
    });
}

DEVSIM_EXPORT NvrStatus nvrWlanStartScan(std::int32_t handle, std::int32_t active,
                                         std::int32_t band, std::int32_t regionCode) {
    // Band 2 is the 2.4 GHz band, the only one the devices have.
    if ((active != 0 && active != 1) || band != 2 || regionCode < REGION_JAPAN ||
        regionCode > REGION_CHINA)
        return NVR_ERR_PARAMETER;
    // Returns after a short exchange and doesn't wait for the sweep. The whole result is worked
    // out now, and the arrival times hold each network back until its turn. The active flag is
    // checked above but doesn't change the result.
    return SessionCall(handle, TIME_INFO, [&](TCall call) -> NvrStatus {
        if (call.Device.Ethernet)
            return NVR_ERR_NOT_SUPPORTED;
        // The radio sweeps the region's channels upwards; a network is heard
        // when the sweep reaches its channel.
        const std::int64_t sweep = call.World.Time(call.Device, TIME_SCAN);
        std::vector<TScanResult> results;
        for (const TRadioNetwork& network : call.World.Networks)
            if (ChannelAllowedInRegion(regionCode, network.Channel))
                results.push_back({network, call.Now + sweep * network.Channel / 14});
        // Ascending channels are also ascending arrival times. nvrWlanGetScanResults looks only at
        // the next entry, so an unsorted list would let a late network hold back one already
        // heard. Networks on the same channel keep the world's order.
        std::stable_sort(results.begin(), results.end(), [](const auto& a, const auto& b) {
            return a.Network.Channel < b.Network.Channel;
        });
        // Replaces an earlier scan, including results not yet fetched.
        call.Session.Scan = std::move(results);
        call.Session.ScanNext = 0;
        call.Session.Scanned = true;
        return NVR_OK;
    });
}

// Hands out one network per call. The caller repeats it until the end of the list and calls again
// later when there is no result yet.
DEVSIM_EXPORT NvrStatus nvrWlanGetScanResults(std::int32_t handle, std::int32_t* rssi,
                                              std::int32_t* channel, NetAddress* mac,
                                              std::int32_t* bssType, char* ssid,
                                              std::int32_t* capability, std::int32_t* typeWpa,
                                              CipherInfoElement* wpa, CipherInfoElement* rsn) {
    if (!rssi || !channel || !mac || !bssType || !ssid || !capability || !typeWpa || !wpa || !rsn)
        return NVR_ERR_PARAMETER;
    return SessionCall(handle, TIME_INFO, [&](TCall call) -> NvrStatus {
        TSession& session = call.Session;
        // Reported before any scan as well as after the last network.
        if (!session.Scanned || session.ScanNext >= session.Scan.size())
            return NVR_ERR_END_OF_LIST;
        const TScanResult& result = session.Scan[session.ScanNext];
        // The sweep has not reached this channel yet. The position stays, so the next call asks
        // for the same network.
        if (result.ArrivalMs > call.Now)
            return NVR_ERR_NO_RESULT;
        ++session.ScanNext;
        const TRadioNetwork& network = result.Network;
        // A network in mixed mode sets both flags and fills both elements. One that is neither
        // open nor WPA shows only in bit 0x10 of the capability. An ad hoc WPA2 network has
        // capability 0x12 and a typeWpa of 2.
        const bool hasWpa =
            network.Security == TSecurity::Wpa || network.Security == TSecurity::WpaWpa2;
        const bool hasRsn =
            network.Security == TSecurity::Wpa2 || network.Security == TSecurity::WpaWpa2;
        *rssi = HeardRssi(call.Device, network, call.Now);
        *channel = network.Channel;
        *mac = MacRecord(network.Bssid);
        *bssType = network.Adhoc ? 2 : 1;
        // 33 bytes: an SSID of 32 characters and its zero.
        CopyText(network.Ssid, ssid, NVR_SSID_BUFFER_SIZE);
        *capability =
            (network.Adhoc ? 0x02 : 0x01) | (network.Security != TSecurity::Open ? 0x10 : 0);
        *typeWpa = (hasWpa ? 1 : 0) | (hasRsn ? 2 : 0);
        *wpa = hasWpa ? Element(network, 221) : AbsentElement();
        *rsn = hasRsn ? Element(network, 48) : AbsentElement();
        return NVR_OK;
    });
}

// Describes the values that nvrWlanGetScanResults returned, without a session. The unnamed
// argument is ignored, since the elements themselves tell which kinds of protection are there.
DEVSIM_EXPORT NvrStatus nvrWlanGetSecurityText(char* buffer, std::int32_t size,
                                               std::int32_t capability, std::int32_t,
                                               const CipherInfoElement* wpa,
                                               const CipherInfoElement* rsn) {
    if (!buffer || size < 1)
        return NVR_ERR_PARAMETER;
    buffer[0] = '\0';
    if (!wpa || !rsn)
        return NVR_ERR_PARAMETER;
    // Relies on the marker that AbsentElement sets; an element that is merely zeroed would count
    // as present.
    const bool hasWpa = wpa->GroupCipher != 255;
    const bool hasRsn = rsn->GroupCipher != 255;
    std::string text;
    // Both kinds are named when both are there, for example "WPA-PSK (CCMP), WPA2-PSK (CCMP)". The
    // capability decides only when neither element is present.
    if (hasWpa && hasRsn)
        text = DescribeElement(*wpa, "WPA") + ", " + DescribeElement(*rsn, "WPA2");
    else if (hasRsn)
        text = DescribeElement(*rsn, "WPA2");
    else if (hasWpa)
        text = DescribeElement(*wpa, "WPA");
    else
        text = capability & 0x10 ? "WEP" : "Open";
    return TextResult(text, buffer, size);
}

DEVSIM_EXPORT NvrStatus nvrNetworkGenerateWepKeys(const char* passphrase, char* key1, char* key2,
                                                  char* key3, char* key4, char* key128) {
    // Only the pointers are collected here; none is followed before the check below.
    char* const keys[] = {key1, key2, key3, key4};
    if (!key1 || !key2 || !key3 || !key4 || !key128)
        return NVR_ERR_PARAMETER;
    // All outputs are emptied before the passphrase is looked at, so a refused one leaves no old
    // keys in the caller's buffers.
    for (char* key : keys)
        key[0] = '\0';
    key128[0] = '\0';
    std::string text;
    // An empty passphrase is refused as well as a null one or one of more than 255 characters.
    if (!InputText(passphrase, text, 256) || text.empty())
        return NVR_ERR_PARAMETER;
    const auto keys64 = DeriveWep64Keys(text);
    // The keys are filled in the order the generator gives them, key1 to key4, each from 5 bytes;
    // the 128-bit key is derived separately and not from these.
    for (std::size_t i = 0; i < keys64.size(); ++i)
        CopyText(ToHex(keys64[i].data(), keys64[i].size()), keys[i], NVR_WEP64_KEY_SIZE);
    const Wep128Key wide = DeriveWep128Key(text);
    CopyText(ToHex(wide.data(), wide.size()), key128, NVR_WEP128_KEY_SIZE);
    return NVR_OK;
}

// Works from its arguments alone, without a session or the mutex, so the long derivation holds up
// no other call.
DEVSIM_EXPORT NvrStatus nvrNetworkGenerateWpaKeys(const char* passphrase, const char* ssid,
                                                  char* key) {
    if (!key)
        return NVR_ERR_PARAMETER;
    key[0] = '\0';
    std::string pass;
    std::string network;
    // The limit of 256 only bounds the reading; DeriveWpaPsk sets the narrower limits and returns
    // nothing for a pair it refuses.
    if (!InputText(passphrase, pass, 256) || !InputText(ssid, network, 256))
        return NVR_ERR_PARAMETER;
    const std::optional<WpaPsk> psk = DeriveWpaPsk(pass, network);
    if (!psk)
        return NVR_ERR_PARAMETER;
    CopyText(ToHex(psk->data(), psk->size()), key, NVR_WPA_KEY_SIZE);
    return NVR_OK;
}

DEVSIM_EXPORT NvrStatus nvrDiscoveryGetDefaultAddresses(NetAddress* list, std::int32_t size,
                                                        std::int32_t* count, std::int32_t flags) {
    if (!list || !count || size < 0)
        return NVR_ERR_PARAMETER;
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    const std::vector<std::uint32_t> addresses =
        DefaultAddresses(state.Sim.Store().Current(), flags);
    // A list that is too short is filled as far as it goes: with two addresses and room for one,
    // the count is 1 and the status reports the small buffer.
    const std::size_t n = std::min(addresses.size(), static_cast<std::size_t>(size));
    for (std::size_t i = 0; i < n; ++i)
        list[i] = Ipv4Record(addresses[i]);
    *count = static_cast<std::int32_t>(n);
    return n == addresses.size() ? NVR_OK : NVR_ERR_BUFFER_TOO_SMALL;
}

DEVSIM_EXPORT NvrStatus nvrDiscoveryOpen(std::int32_t* handle) {
    if (!handle)
        return NVR_ERR_PARAMETER;
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    *handle = state.NextHandle++;
    // A fresh entry has no addresses, so a start without nvrDiscoverySetAddresses searches the
    // default ones.
    state.Discoveries.emplace(*handle, TDiscovery{});
    return NVR_OK;
}

DEVSIM_EXPORT NvrStatus nvrDiscoveryClose(std::int32_t handle) {
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    // The erase returns how many entries it removed, so a second close of the same handle reports
    // a bad handle.
    return state.Discoveries.erase(handle) ? NVR_OK : NVR_ERR_BAD_HANDLE;
}

// Replaces the whole list and doesn't add to it. A count of 0 clears it, which brings back the
// default addresses; results of an earlier start stay readable.
DEVSIM_EXPORT NvrStatus nvrDiscoverySetAddresses(std::int32_t handle, const NetAddress* list,
                                                 std::int32_t count) {
    if (count < 0 || count > 256 || (count > 0 && !list))
        return NVR_ERR_PARAMETER;
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    const auto found = state.Discoveries.find(handle);
    if (found == state.Discoveries.end())
        return NVR_ERR_BAD_HANDLE;
    found->second.Addresses.assign(list, list + count);
    return NVR_OK;
}

// Blocks for the whole search and leaves a finished list for nvrDiscoveryGetResults. Rounds and
// timeout are only checked for their range; the waiting time comes from the world's own setting.
DEVSIM_EXPORT NvrStatus nvrDiscoveryStart(std::int32_t handle, std::int32_t rounds,
                                          std::int32_t timeoutMs) {
    if (rounds < 1 || timeoutMs < 0)
        return NVR_ERR_PARAMETER;
    TState& state = State();
    std::int64_t delay = 0;
    {
        // Looks up the handle before the wait, so that an unknown one fails at once.
        std::lock_guard lock(state.Sim.Mutex);
        if (!state.Discoveries.count(handle))
            return NVR_ERR_BAD_HANDLE;
        const TWorld& world = state.Sim.Store().Current();
        delay = world.ScaledMs(world.DiscoveryMs);
    }
    SleepMs(delay);
    std::lock_guard lock(state.Sim.Mutex);
    // The discovery may have been closed during the wait, so it is looked up again.
    const auto found = state.Discoveries.find(handle);
    if (found == state.Discoveries.end())
        return NVR_ERR_BAD_HANDLE;
    TDiscovery& discovery = found->second;
    const TWorld& world = state.Sim.Store().Current();
    const std::int64_t now = NowMs();
    // Without a list the library searches its default addresses.
    std::vector<std::uint32_t> searched;
    // Records that hold no IPv4 address are passed over.
    for (const NetAddress& address : discovery.Addresses)
        if (std::uint32_t ipv4 = 0; RecordIpv4(address, ipv4))
            searched.push_back(ipv4);
    // Tests the caller's list and not the converted one: a list with no usable address searches
    // nothing and finds only the devices with a connection request. The 3 sets both bits of
    // DefaultAddresses.
    if (discovery.Addresses.empty())
        searched = DefaultAddresses(world, 3);
    // A repeated start drops the earlier records and sets reading back to the first.
    discovery.Results.clear();
    discovery.Next = 0;
    discovery.Started = true;
    for (const TDevice& device : world.Devices) {
        // Devices without a network presence and those with private access are left out
        // altogether, even if a connection to them is requested.
        if (!device.Network || device.AccessLevel() == ACCESS_PRIVATE)
            continue;
        const std::uint32_t address = AddressInfo(world, device, now).Address;
        const bool reached = std::any_of(searched.begin(), searched.end(), [&](std::uint32_t s) {
            return AddressReaches(world, s, address);
        });
        // The devices the library keeps connections to are asked directly;
        // they are reported also when they do not answer.
        const bool kept = device.ConnectRequest;
        // An unrequested device is listed only if it was reached and answers. A requested one is
        // listed in any case, and its presence flag tells whether it answered.
        const bool answered = AnswersDiscovery(device, now) && (reached || kept);
        if (answered || kept)
            discovery.Results.push_back(DiscoveryRecord(world, device, now, answered));
    }
    return NVR_OK;
}

// Copies the next record out and moves on. The target must have room for REMOTE_DEVICE_INFO_SIZE
// bytes, as there is no size argument to check.
DEVSIM_EXPORT NvrStatus nvrDiscoveryGetResults(std::int32_t handle, void* record) {
    if (!record)
        return NVR_ERR_PARAMETER;
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    const auto found = state.Discoveries.find(handle);
    if (found == state.Discoveries.end())
        return NVR_ERR_BAD_HANDLE;
    TDiscovery& discovery = found->second;
    // Also the answer when nothing was found or the search was never started.
    if (discovery.Next >= discovery.Results.size())
        return NVR_ERR_END_OF_LIST;
    std::memcpy(record, discovery.Results[discovery.Next++].Bytes.data(), REMOTE_DEVICE_INFO_SIZE);
    return NVR_OK;
}

DEVSIM_EXPORT NvrStatus nvrDiscoveryStoreDevices(const void* records, std::int32_t count) {
    if (count < 0 || count > 4096 || (count > 0 && !records))
        return NVR_ERR_PARAMETER;
    // The records are copied before the lock is taken. The list must keep its size from here on,
    // since bySerial holds pointers into it.
    std::vector<RemoteDeviceInfo> stored(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < stored.size(); ++i)
        std::memcpy(stored[i].Bytes.data(),
                    static_cast<const std::uint8_t*>(records) + i * REMOTE_DEVICE_INFO_SIZE,
                    REMOTE_DEVICE_INFO_SIZE);
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    TWorldStore& store = state.Sim.Store();
    const std::int64_t now = NowMs();
    // Each record asks for a connection to its device or withdraws it;
    // devices without a record keep what they have.
    std::map<std::uint32_t, std::vector<const RemoteDeviceInfo*>> bySerial;
    // Each serial number once, in the order of first appearance, even when several records share
    // it.
    std::vector<std::uint32_t> serials;
    for (const RemoteDeviceInfo& record : stored) {
        auto& list = bySerial[record.SerialNumber()];
        if (list.empty())
            serials.push_back(record.SerialNumber());
        list.push_back(&record);
    }
    const bool ok = store.UpdateDevices(serials, [&](const TWorld&, TDevice& device) {
        bool matched = false;
        // The serial number alone is not enough: the low word of the product number must match
        // too. If several records match, they apply in order and the last one decides.
        for (const RemoteDeviceInfo* record : bySerial[device.Serial]) {
            if (device.Product.Low != record->EanLow())
                continue;
            matched = true;
            if (record->ConnectRequest() != 0)
                GrantConnectRequest(device, now);
            else
                device.ConnectRequest = false;
        }
        // False tells the store that none of the records was meant for this device, which has then
        // not been touched.
        return matched;
    });
    return ok ? NVR_OK : NVR_ERR_GENERIC;
}

DEVSIM_EXPORT NvrStatus nvrStringFromAddress(char* buffer, std::int32_t size,
                                             const NetAddress* address) {
    if (!buffer || size < 1)
        return NVR_ERR_PARAMETER;
    buffer[0] = '\0';
    std::string text;
    // A null address and one that cannot be written as text get the same status, and the buffer
    // stays an empty text.
    if (!address || !RecordText(*address, text))
        return NVR_ERR_PARAMETER;
    return TextResult(text, buffer, size);
}

// Entry points that the program resolves but never calls.
DEVSIM_EXPORT NvrStatus nvrUnloadLibrary() {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrGetErrorText(NvrStatus, char*, std::int32_t) {
    return NVR_ERR_NOT_SUPPORTED;
}
// Like the other entry points here that just report no support, it leaves its output arguments
// unwritten, so the caller must go by the status.
DEVSIM_EXPORT NvrStatus nvrGetVersion(std::int32_t*, std::int32_t*, std::int32_t*) {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrConfigOpenEx(std::int32_t, std::int32_t, const char*, std::int32_t*,
                                        std::int32_t) {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrConfigNoProfilesGet(std::int32_t, std::int32_t*) {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrConfigActiveProfileGet(std::int32_t, std::int32_t*) {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrConfigActiveProfileSet(std::int32_t, std::int32_t) {
    return NVR_ERR_NOT_SUPPORTED;
}
// Answers a single item, the serial number. An unknown item is reported before the size is looked
// at, so the caller can tell the two cases apart.
DEVSIM_EXPORT NvrStatus nvrConfigInfoGet(std::int32_t handle, std::int32_t item, void* buffer,
                                         std::int32_t size) {
    if (!buffer)
        return NVR_ERR_PARAMETER;
    if (item != NVR_CONFIG_INFO_SERIAL_NUMBER)
        return NVR_ERR_NOT_SUPPORTED;
    // The serial number takes four bytes; a larger buffer is accepted and its rest left alone.
    if (size < 4)
        return NVR_ERR_BUFFER_TOO_SMALL;
    // The library learned the device's identity when the session opened: no
    // time of the device passes.
    TState& state = State();
    std::lock_guard lock(state.Sim.Mutex);
    const auto found = state.Sessions.find(handle);
    if (found == state.Sessions.end())
        return NVR_ERR_BAD_HANDLE;
    const TDevice* device = state.Sim.Store().Current().FindDevice(found->second.Serial);
    // The same check as in SessionCall, so a session whose device was removed or has restarted
    // gives no serial number either.
    if (const NvrStatus status = SessionDeviceStatus(device, found->second); status != NVR_OK)
        return status;
    const std::uint32_t serial = found->second.Serial;
    // Copied bytewise, because the caller's buffer need not be aligned for a 32-bit value.
    std::memcpy(buffer, &serial, sizeof serial);
    return NVR_OK;
}
DEVSIM_EXPORT NvrStatus nvrHostName(char*, std::int32_t) {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrDiscoverySetPassword(std::int32_t, const char*) {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrDiscoverySetEncryptionKey(std::int32_t, const char*) {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrDeviceGetServiceStatusText(std::int32_t, char*, std::int32_t) {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrDeviceGetServiceStatus(std::int32_t, std::int32_t*) {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrAddressFromString(NetAddress*, const char*) {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrServiceQuery(std::int32_t*) {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrServiceStart() {
    return NVR_ERR_NOT_SUPPORTED;
}
DEVSIM_EXPORT NvrStatus nvrServiceStop() {
    return NVR_ERR_NOT_SUPPORTED;
}

// Every entry point has exactly the signature that the program calls it with.
#define DEVSIM_CHECK_SIGNATURE(name)                                                               \
    static_assert(std::is_same_v<decltype(&name), name##_t>, #name);
// Expands to one compile-time check for each name in the list, comparing the function with the
// type called name_t. A changed parameter or a missing function stops the build here, where a
// library loaded at run time would otherwise be called with the wrong arguments.
NVR_FUNCTION_LIST(DEVSIM_CHECK_SIGNATURE)
#undef DEVSIM_CHECK_SIGNATURE
