// A remote device library whose answers a test scripts: statuses per entry
// point, a queue of open results, a queue of scan results, entry points that
// block until released, and a record of the calls. Only for the session tests.

#include "device/api/revavi_api.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

// The unmangled C names let dlsym find these functions by their plain names, and default
// visibility exports them even when the library is built with hidden symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// All state that the controls and the entry points share. Both sides may run on different threads,
// so each access to it goes through mutex.
struct TFake {
    std::mutex mutex;
    // Serves two waits, a held call waiting for its release and fakeWaitBlocked waiting for a held
    // call. A wake-up can therefore concern either kind of waiter, which is why the code uses
    // notify_all and not notify_one.
    std::condition_variable changed;
    // A name without an entry answers NVR_OK. Unlike the queues, a status here stays in force for
    // every call until it is replaced or fakeReset clears it.
    std::map<std::string, int> statuses;
    std::map<std::string, int> calls;
    std::deque<int> openStatuses;
    std::set<std::string> blocked;
    // Calls that wait inside Enter at this moment. fakeReset leaves it alone, because the calls it
    // releases count themselves out as they wake.
    int blockedNow = 0;
    std::string config = "<NORVEL/>";
    std::string written;
    std::string lastPassword;
    // Here and below, -1 means that no such call has come since the last reset.
    int lastMode = -1;
    int lastChannel = -1;
    int sampleCount = 3;
    std::deque<int> scanStatuses;
    struct TScripted {
        int status;
        std::string ssid;
        // Only the low eight bits reach the address.
        int macLast;
        int rssi;
        int capability;
    };
    std::deque<TScripted> scanResults;
    int scanActive = -1, scanBand = -1, scanRegion = -1;
};

// Built on the first call and kept while the library stays loaded, so scripts and counts carry
// over from one test to the next unless fakeReset runs between them.
TFake& Fake() {
    static TFake fake;
    return fake;
}

// Counts the call, blocks while the test holds the entry point, and gives the
// scripted status.
int Enter(const char* name) {
    TFake& fake = Fake();
    std::unique_lock lock(fake.mutex);
    // Counted before the block, so a test already sees a held call in fakeCalls.
    ++fake.calls[name];
    if (fake.blocked.count(name)) {
        // The count rises before the notification, so fakeWaitBlocked finds its condition true
        // when it wakes.
        ++fake.blockedNow;
        fake.changed.notify_all();
        // The wait gives up the mutex, so the controls and the other entry points keep working
        // meanwhile. Each wake-up looks the name up again, and releasing one entry point leaves
        // calls held under another name waiting.
        fake.changed.wait(lock, [&] { return !fake.blocked.count(name); });
        --fake.blockedNow;
    }
    // Looked up after the wait, so a status that the test sets while the call is held is the one
    // the call returns.
    const auto status = fake.statuses.find(name);
    return status == fake.statuses.end() ? NVR_OK : status->second;
}

// Cuts the text to the buffer and terminates it. "nv-01045-012345" in a buffer of 8 becomes
// "nv-0104". A null buffer or a size of zero or less writes nothing.
void Copy(char* buffer, int size, const std::string& text) {
    if (!buffer || size <= 0)
        return;
    // One byte is kept for the terminating zero.
    const size_t length = std::min(text.size(), size_t(size - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

NetAddress Ipv4(int a, int b, int c, int d) {
    // The braces zero the structure, so address bytes beyond the four have a defined value.
    NetAddress address{};
    address.Type = NET_ADDRESS_IPV4;
    address.Bytes[0] = std::uint8_t(a);
    address.Bytes[1] = std::uint8_t(b);
    address.Bytes[2] = std::uint8_t(c);
    address.Bytes[3] = std::uint8_t(d);
    return address;
}

} // namespace

// Test controls.
FAKE_EXPORT void fakeReset() {
    TFake& fake = Fake();
    std::lock_guard lock(fake.mutex);
    fake.statuses.clear();
    fake.calls.clear();
    fake.openStatuses.clear();
    fake.blocked.clear();
    fake.config = "<NORVEL/>";
    fake.written.clear();
    fake.lastPassword.clear();
    fake.lastMode = fake.lastChannel = -1;
    fake.sampleCount = 3;
    fake.scanStatuses.clear();
    fake.scanResults.clear();
    fake.scanActive = fake.scanBand = fake.scanRegion = -1;
    // Clearing the blocked names releases every held call, but the calls notice only when woken.
    // As the scripted statuses are gone by then, they return NVR_OK.
    fake.changed.notify_all();
}
FAKE_EXPORT void fakeSetStatus(const char* name, int status) {
    std::lock_guard lock(Fake().mutex);
    Fake().statuses[name] = status;
}
// Each open takes one status from the queue, ahead of one set by fakeSetStatus. Queueing an error
// and then NVR_OK scripts a first open that fails and a second that succeeds.
FAKE_EXPORT void fakeQueueOpenStatus(int status) {
    std::lock_guard lock(Fake().mutex);
    Fake().openStatuses.push_back(status);
}
// These answer nvrWlanGetScanResults, not the scan start. A queued NVR_OK delivers the fixed
// network at the end of that function.
FAKE_EXPORT void fakeQueueScanStatus(int status) {
    std::lock_guard lock(Fake().mutex);
    Fake().scanStatuses.push_back(status);
}
// The next scan result: a status, and for status 0 a network whose address
// ends in macLast. Queued results answer before the queued statuses and the
// entry point's own status.
FAKE_EXPORT void fakeQueueScanResult(int status, const char* ssid, int macLast, int rssi,
                                     int capability) {
    std::lock_guard lock(Fake().mutex);
    // A std::string must not be built from a null pointer, so a null name becomes an empty one.
    Fake().scanResults.push_back({status, ssid ? ssid : "", macLast, rssi, capability});
}
// The arguments of the last scan start.
FAKE_EXPORT void fakeLastScanStart(int* active, int* band, int* region) {
    std::lock_guard lock(Fake().mutex);
    *active = Fake().scanActive;
    *band = Fake().scanBand;
    *region = Fake().scanRegion;
}
// Holds calls that reach Enter from now on; one that is already past its check runs on. The name
// must be the one passed to Enter, which for the connection test includes the argument, as in
// "nvrNetworkConnectionTest(1)".
FAKE_EXPORT void fakeBlock(const char* name) {
    std::lock_guard lock(Fake().mutex);
    Fake().blocked.insert(name);
}
// Releases one entry point, or all of them for nullptr.
FAKE_EXPORT void fakeRelease(const char* name) {
    std::lock_guard lock(Fake().mutex);
    if (name)
        Fake().blocked.erase(name);
    else
        Fake().blocked.clear();
    // Wakes all waiters, and each checks its own name before it goes on.
    Fake().changed.notify_all();
}
FAKE_EXPORT int fakeBlockedNow() {
    std::lock_guard lock(Fake().mutex);
    return Fake().blockedNow;
}
// Waits until a call is held by fakeBlock.
FAKE_EXPORT void fakeWaitBlocked() {
    // Returns at once if a call is already held. The wait has no time limit, so the entry point
    // must be blocked beforehand and its call must be on the way from another thread.
    std::unique_lock lock(Fake().mutex);
    Fake().changed.wait(lock, [] { return Fake().blockedNow > 0; });
}
FAKE_EXPORT int fakeCalls(const char* name) {
    std::lock_guard lock(Fake().mutex);
    // A name that was never called gets a fresh entry with the value 0.
    return Fake().calls[name];
}
FAKE_EXPORT void fakeSetConfig(const char* text) {
    std::lock_guard lock(Fake().mutex);
    Fake().config = text;
}
// The count may be larger than the caller's buffers: nvrNetworkGetRssiRtt limits what it writes
// but still reports this number.
FAKE_EXPORT void fakeSetSampleCount(int count) {
    std::lock_guard lock(Fake().mutex);
    Fake().sampleCount = count;
}
// The last password, open mode and channel, and the last written text.
FAKE_EXPORT void fakeLastOpen(char* password, int size, int* mode, int* channel) {
    std::lock_guard lock(Fake().mutex);
    Copy(password, size, Fake().lastPassword);
    *mode = Fake().lastMode;
    *channel = Fake().lastChannel;
}
FAKE_EXPORT size_t fakeWritten(char* buffer, size_t size) {
    std::lock_guard lock(Fake().mutex);
    Copy(buffer, int(size), Fake().written);
    // The full length, even when the copy was cut to the buffer.
    return Fake().written.size();
}

// The library.
FAKE_EXPORT NvrStatus nvrConfigOpen(std::int32_t channel, std::int32_t mode, const char* password,
                                    std::int32_t* handle) {
    int status = Enter("nvrConfigOpen");
    // Enter has given up the mutex by the time it returns. Holding it across the call would
    // deadlock, because std::mutex is not recursive and Enter locks it too.
    std::lock_guard lock(Fake().mutex);
    // A queued status replaces the one from Enter, but the call has been counted and possibly held
    // there like any other.
    if (!Fake().openStatuses.empty()) {
        status = Fake().openStatuses.front();
        Fake().openStatuses.pop_front();
    }
    // The arguments are recorded for failed opens too. A null password is stored as an empty one,
    // so a test cannot tell the two apart.
    Fake().lastPassword = password ? password : "";
    Fake().lastMode = mode;
    Fake().lastChannel = channel;
    *handle = status == NVR_OK ? 7 : -1;
    return status;
}
FAKE_EXPORT NvrStatus nvrConfigClose(std::int32_t) {
    return Enter("nvrConfigClose");
}
FAKE_EXPORT NvrStatus nvrConfigGet(std::int32_t, char* buffer, std::int32_t size) {
    const int status = Enter("nvrConfigGet");
    std::lock_guard lock(Fake().mutex);
    // On an error the caller's buffer stays as it was.
    if (status == NVR_OK)
        Copy(buffer, size, Fake().config);
    return status;
}
FAKE_EXPORT NvrStatus nvrConfigSet(std::int32_t, const char* text) {
    const int status = Enter("nvrConfigSet");
    std::lock_guard lock(Fake().mutex);
    // Recorded whatever the status, so a test can also see the text of a write that was made to
    // fail. The text must not be null.
    Fake().written = text;
    return status;
}
FAKE_EXPORT NvrStatus nvrConfigClear(std::int32_t) {
    return Enter("nvrConfigClear");
}
FAKE_EXPORT NvrStatus nvrNetworkGetHostName(std::int32_t, char* buffer, std::int32_t size) {
    const int status = Enter("nvrNetworkGetHostName");
    if (status == NVR_OK)
        Copy(buffer, size, "nv-01045-012345");
    return status;
}
// The results are filled in even when the scripted status is an error, so a caller has to go by
// the status.
FAKE_EXPORT NvrStatus nvrNetworkGetAddressInfo(std::int32_t, NetAddress* address, NetAddress* mac,
                                               NetAddress* netmask, NetAddress* gateway,
                                               std::int32_t* dhcp) {
    const int status = Enter("nvrNetworkGetAddressInfo");
    *address = Ipv4(192, 168, 1, 20);
    *mac = NetAddress{NET_ADDRESS_MAC, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55}};
    *netmask = Ipv4(255, 255, 255, 0);
    *gateway = Ipv4(192, 168, 1, 1);
    *dhcp = 5;
    return status;
}
FAKE_EXPORT NvrStatus nvrNetworkGetConnectionStatus(std::int32_t, std::int32_t* state,
                                                    std::int32_t* txRate, std::int32_t* rxRate,
                                                    std::int32_t* channel, std::int32_t* rssi,
                                                    std::int32_t* txPower) {
    // The results below are written whatever the status. The channel 0x106 is 262 as a whole
    // number, while its low byte is 6.
    const int status = Enter("nvrNetworkGetConnectionStatus");
    *state = 10;
    *txRate = 54000;
    *rxRate = 11000;
    *channel = 0x106; // the low byte counts
    *rssi = -60;
    *txPower = 15;
    return status;
}
FAKE_EXPORT NvrStatus nvrNetworkGetRssiRtt(std::int32_t, std::int32_t* rssi, std::int32_t rssiSize,
                                           std::int32_t* rssiCount, std::int32_t* rtt,
                                           std::int32_t rttSize, std::int32_t* rttCount) {
    const int status = Enter("nvrNetworkGetRssiRtt");
    std::lock_guard lock(Fake().mutex);
    // With the default of 3 samples the rssi values are -50, -51 and -52. The rtt values are 266,
    // 267 and 268, whose low bytes are 10, 11 and 12.
    const int count = Fake().sampleCount;
    // Writing stops at the size of the caller's array while the reported count does not: 100
    // samples for an array of 50 write 50 values and report 100.
    for (int i = 0; i < std::min(count, int(rssiSize)); ++i)
        rssi[i] = -50 - i;
    for (int i = 0; i < std::min(count, int(rttSize)); ++i)
        rtt[i] = 256 + 10 + i; // the low byte counts
    *rssiCount = count;
    *rttCount = count;
    return status;
}
FAKE_EXPORT NvrStatus nvrNetworkConnectionTest(std::int32_t, std::int32_t start) {
    // The argument is part of the name, so start and stop have separate counts, statuses and
    // blocks.
    return Enter(start ? "nvrNetworkConnectionTest(1)" : "nvrNetworkConnectionTest(0)");
}
FAKE_EXPORT NvrStatus nvrWlanStartScan(std::int32_t, std::int32_t active, std::int32_t band,
                                       std::int32_t region) {
    const int status = Enter("nvrWlanStartScan");
    std::lock_guard lock(Fake().mutex);
    Fake().scanActive = active;
    Fake().scanBand = band;
    Fake().scanRegion = region;
    // Asks whether a status is scripted, not which one, so a scripted NVR_OK also replaces the
    // encoded arguments. Without a script, active 1, band 2 and region 3 return 123; the digits
    // stay readable while band and region are below 10.
    if (Fake().statuses.count("nvrWlanStartScan"))
        return status;
    // Unless a status is scripted, reports its arguments through the status.
    return active * 100 + band * 10 + region;
}
FAKE_EXPORT NvrStatus nvrWlanGetScanResults(std::int32_t, std::int32_t* rssi, std::int32_t* channel,
                                            NetAddress* mac, std::int32_t* bssType, char* ssid,
                                            std::int32_t* capability, std::int32_t* typeWpa,
                                            CipherInfoElement* wpa, CipherInfoElement* rsn) {
    int status = Enter("nvrWlanGetScanResults");
    std::lock_guard lock(Fake().mutex);
    // A queued result goes first and ignores the status from Enter, so a network is delivered even
    // while an error is scripted for this entry point.
    if (!Fake().scanResults.empty()) {
        // A copy, because pop_front destroys the element.
        const TFake::TScripted result = Fake().scanResults.front();
        Fake().scanResults.pop_front();
        if (result.status != NVR_OK)
            return result.status;
        *rssi = result.rssi;
        *channel = 6;
        *mac = NetAddress{NET_ADDRESS_MAC,
                          {0x00, 0x1a, 0x2b, 0x3c, 0x4d, std::uint8_t(result.macLast)}};
        *bssType = 1;
        // The zero fill terminates a name shorter than 32 bytes, as the copy below adds no
        // terminator and takes at most 32 bytes.
        std::memset(ssid, 0, NVR_SSID_BUFFER_SIZE);
        std::memcpy(ssid, result.ssid.data(), std::min<size_t>(result.ssid.size(), 32));
        *capability = result.capability;
        *typeWpa = 3;
        *wpa = CipherInfoElement{0, 0, 255, 0};
        *rsn = CipherInfoElement{1, 0x0c, 4, 0x0000004A};
        return NVR_OK;
    }
    if (!Fake().scanStatuses.empty()) {
        status = Fake().scanStatuses.front();
        Fake().scanStatuses.pop_front();
    }
    // An error leaves all results untouched.
    if (status != NVR_OK)
        return status;
    *rssi = -60;
    *channel = 11;
    *mac = NetAddress{NET_ADDRESS_MAC, {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}};
    *bssType = 1;
    std::memset(ssid, 'S', 32); // 32 characters, no terminating zero
    // A reader that runs past the 32nd character picks up this X, so the mistake shows when the
    // name is compared.
    ssid[32] = 'X';
    *capability = 0x0011;
    *typeWpa = 3;
    *wpa = CipherInfoElement{0, 0, 255, 0};
    *rsn = CipherInfoElement{1, 0x0c, 4, 0x0000004A};
    return NVR_OK;
}
// Does not go through Enter, so this call is neither counted nor held and cannot be given a
// status. An address of any type other than IPv4 is printed as six hexadecimal bytes.
FAKE_EXPORT NvrStatus nvrStringFromAddress(char* buffer, std::int32_t size, const NetAddress* a) {
    // The longest text is a MAC address with 17 characters; an IPv4 address needs at most 15.
    char text[64];
    if (a->Type == NET_ADDRESS_IPV4)
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", a->Bytes[0], a->Bytes[1], a->Bytes[2],
                      a->Bytes[3]);
    else
        std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", a->Bytes[0], a->Bytes[1],
                      a->Bytes[2], a->Bytes[3], a->Bytes[4], a->Bytes[5]);
    Copy(buffer, size, text);
    return NVR_OK;
}

// The rest is present and unused.
#define FAKE_UNUSED(name)                                                                          \
    FAKE_EXPORT NvrStatus name() {                                                                 \
        return NVR_ERR_NOT_SUPPORTED;                                                              \
    }
// These names must exist although no test scripts them, because the program's loader stops at the
// first entry point it cannot find.
FAKE_UNUSED(nvrInitializeLibrary)
FAKE_UNUSED(nvrUnloadLibrary)
FAKE_UNUSED(nvrGetErrorText)
FAKE_UNUSED(nvrGetVersion)
FAKE_UNUSED(nvrConfigOpenEx)
FAKE_UNUSED(nvrConfigVerifyXml)
FAKE_UNUSED(nvrConfigNoProfilesGet)
FAKE_UNUSED(nvrConfigActiveProfileGet)
FAKE_UNUSED(nvrConfigActiveProfileSet)
FAKE_UNUSED(nvrConfigInfoGet)
FAKE_UNUSED(nvrWlanGetSecurityText)
FAKE_UNUSED(nvrNetworkGenerateWepKeys)
FAKE_UNUSED(nvrNetworkGenerateWpaKeys)
FAKE_UNUSED(nvrHostName)
FAKE_UNUSED(nvrDiscoveryGetDefaultAddresses)
FAKE_UNUSED(nvrDiscoveryOpen)
FAKE_UNUSED(nvrDiscoveryClose)
FAKE_UNUSED(nvrDiscoverySetAddresses)
FAKE_UNUSED(nvrDiscoveryStart)
FAKE_UNUSED(nvrDiscoveryGetResults)
FAKE_UNUSED(nvrDiscoveryStoreDevices)
FAKE_UNUSED(nvrDiscoverySetPassword)
FAKE_UNUSED(nvrDiscoverySetEncryptionKey)
FAKE_UNUSED(nvrDeviceGetServiceStatusText)
FAKE_UNUSED(nvrDeviceGetServiceStatus)
FAKE_UNUSED(nvrAddressFromString)
FAKE_UNUSED(nvrServiceQuery)
FAKE_UNUSED(nvrServiceStart)
FAKE_UNUSED(nvrServiceStop)
