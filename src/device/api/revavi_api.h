/*
 * Describes a library that is resolved at run time: every call is a function pointer type, and
 * NVR_FUNCTION_LIST names the same calls without the _t ending, so a new entry point needs both a
 * type and a line in the list. Calls report through an NvrStatus and deliver their data through
 * pointers that the caller supplies. Configuration and discovery each have an open call that
 * yields an integer handle, which the calls working on that session take first and the matching
 * close call ends. The key generators, address conversions and nvrConfigVerifyXml take no handle,
 * so they need no open session.
 */
#pragma once

// Calling interface of the remote device library (librevavi.so): the records it
// exchanges and the signature of every entry point, in the order in which the
// program resolves them. The program and the simulated library both use this
// header, so the argument orders cannot drift apart.

#include <cstdint>

extern "C" {

using NvrStatus = std::int32_t;

// Status values the program tests; every other non-zero value is a plain failure.
enum : NvrStatus {
    // The single success value. Failures are to be recognised as "not NVR_OK" rather than by a
    // list of the codes below, because the library may return non-zero values that have no name
    // here.
    NVR_OK = 0,
    NVR_ERR_GENERIC = -1,
    NVR_ERR_PARAMETER = -2,
    NVR_ERR_CHECKSUM = -3,
    NVR_ERR_NOT_FOUND = -4,
    // Passwords go in through nvrConfigOpen, nvrConfigOpenEx and nvrDiscoverySetPassword; a value
    // of its own lets a caller tell this case from a plain failure.
    NVR_ERR_PASSWORD = -5,
    NVR_ERR_BLANK = -6,
    // The number matters beyond this header: a session's worker reacts to -7 by posting
    // WM_DEVICE_REMOVED (core/window_messages.h) to the main window, once per session.
    NVR_ERR_DEVICE_REMOVED = -7,
    NVR_ERR_NO_RESULT = -8,
    // Configuration and discovery handles are both plain 32-bit integers, so the compiler accepts
    // one in place of the other; keeping them apart is up to the caller.
    NVR_ERR_BAD_HANDLE = -9,
    // Can only concern calls that are told a size, such as nvrConfigGet. The key generators and
    // the ssid argument of nvrWlanGetScanResults come without one, so there the caller must
    // provide the full fixed size itself.
    NVR_ERR_BUFFER_TOO_SMALL = -10,
    NVR_ERR_BUSY = -11,
    // The status alone does not say what is wrong with the document; nvrConfigVerifyXml takes the
    // text without a handle and has a reason buffer for that.
    NVR_ERR_REJECTED = -12,    // the device does not accept the configuration document
    // The mode is an argument of nvrConfigOpen and nvrConfigOpenEx and no other call changes it,
    // so moving from reading to writing means closing the handle and opening a new one with
    // NVR_MODE_WRITE.
    NVR_ERR_WRONG_MODE = -13,  // not allowed in the mode the session was opened in
    // Not a fault but the normal end of a loop: nvrDiscoveryGetResults and nvrWlanGetScanResults
    // hand out one result per call and have no count argument, so this status is what tells a
    // finished list from a failed call.
    NVR_ERR_END_OF_LIST = -14, // no further discovery or scan result
    // The numbering jumps from -14 to -32, so a negated status is no index into a gapless table. A
    // value from the gap, say -20, counts as a plain failure.
    NVR_ERR_NOT_SUPPORTED = -32,
};

// 24-byte network address record: a type (1 = IPv4) and 20 address bytes.
struct NetAddress {
    // Says how to read Bytes and has to be looked at first, since the same record carries IPv4
    // addresses and the MAC addresses of scan results and address queries.
    std::uint32_t Type;
    // Room for the longest kind of address, not a length: an IPv4 address needs only 4 of the 20
    // bytes and a MAC address 6, and nothing in the record but Type tells how many count.
    std::uint8_t Bytes[20];
};
// 4 bytes of type and 20 of address, without padding. The size is the stride of the lists given to
// nvrDiscoverySetAddresses, and RemoteDeviceInfo copies exactly this many bytes at offset 804 of a
// discovery record (804 to 827), so another size would shift or overrun data shared with the
// library.
static_assert(sizeof(NetAddress) == 24);

// The values of NetAddress::Type, with the same unsigned 32-bit type so that they compare without
// a sign conversion.
enum : std::uint32_t { NET_ADDRESS_IPV4 = 1, NET_ADDRESS_MAC = 2 };

// 16-byte cipher information element of a scan result (WPA or RSN).
struct CipherInfoElement {
    // Keeps the place of the first four bytes; removing it would move the three fields after it
    // away from where the library puts them.
    std::uint32_t Reserved;
    std::uint32_t InfoCapability;
    // Test for 255 before using the element: nvrWlanGetScanResults takes a WPA and an RSN element
    // in every call, so a network with only one of them still has both records.
    std::uint32_t GroupCipher; // 255 = element absent
    std::uint32_t ListCipherAuth;
};
// Four 32-bit fields, 4 x 4 = 16 bytes. The library writes this record in nvrWlanGetScanResults
// and reads it in nvrWlanGetSecurityText, so fields cannot be added or reordered on this side
// alone.
static_assert(sizeof(CipherInfoElement) == 16);

// A discovery record is a fixed block of bytes; the field offsets are in
// remote_device_info.h.
constexpr int REMOTE_DEVICE_INFO_SIZE = 1428;

// Size limits of the buffers the program hands over.
constexpr int NVR_CONFIG_BUFFER_SIZE = 65536;
// At most 32 characters and the terminating zero. The host name field of a discovery record is 256
// bytes, so a name taken from there may not fit a buffer of this size uncut.
constexpr int NVR_HOST_NAME_SIZE = 33;
// An SSID has at most 32 bytes; the last one is for the terminating zero. nvrWlanGetScanResults
// gets no size for its ssid buffer and relies on this one.
constexpr int NVR_SSID_BUFFER_SIZE = 33;
// 10 hexadecimal digits and a zero: a 64-bit WEP key has 40 secret bits, 5 bytes of two digits
// each. nvrNetworkGenerateWepKeys needs four such buffers, one for each key.
constexpr int NVR_WEP64_KEY_SIZE = 11;
// 26 hexadecimal digits and a zero: of the 128 bits 104 are secret, which makes 13 bytes. This is
// the last buffer of nvrNetworkGenerateWepKeys and must not be swapped with the shorter ones, as
// all five are plain char pointers.
constexpr int NVR_WEP128_KEY_SIZE = 27;
// A 256-bit key is 32 bytes, so 64 digits and a zero. nvrNetworkGenerateWpaKeys is not told the
// size and a shorter buffer would be overrun.
constexpr int NVR_WPA_KEY_SIZE = 65;

// Configuration open modes.
enum : std::int32_t { NVR_MODE_READ = 0, NVR_MODE_WRITE = 1, NVR_MODE_ERASE = 2 };

// Items of nvrConfigInfoGet: facts of the device that an open session reached.
enum : std::int32_t {
    // The device's serial number, 4 bytes: which device a channel number led
    // to, told by the device's session rather than by a list of channels.
    NVR_CONFIG_INFO_SERIAL_NUMBER = 1,
};

using nvrInitializeLibrary_t = NvrStatus (*)();
using nvrUnloadLibrary_t = NvrStatus (*)();
using nvrGetErrorText_t = NvrStatus (*)(NvrStatus status, char* buffer, std::int32_t size);
using nvrGetVersion_t = NvrStatus (*)(std::int32_t* major, std::int32_t* minor,
                                      std::int32_t* build);
using nvrConfigOpen_t = NvrStatus (*)(std::int32_t channel, std::int32_t mode, const char* password,
                                      std::int32_t* handle);
using nvrConfigOpenEx_t = NvrStatus (*)(std::int32_t channel, std::int32_t mode,
                                        const char* password, std::int32_t* handle,
                                        std::int32_t timeoutMs);
using nvrConfigClose_t = NvrStatus (*)(std::int32_t handle);
using nvrConfigSet_t = NvrStatus (*)(std::int32_t handle, const char* text);
using nvrConfigGet_t = NvrStatus (*)(std::int32_t handle, char* buffer, std::int32_t size);
using nvrConfigClear_t = NvrStatus (*)(std::int32_t handle);
using nvrConfigVerifyXml_t = NvrStatus (*)(const char* text, char* reason, std::int32_t size);
using nvrConfigNoProfilesGet_t = NvrStatus (*)(std::int32_t handle, std::int32_t* count);
using nvrConfigActiveProfileGet_t = NvrStatus (*)(std::int32_t handle, std::int32_t* profile);
using nvrConfigActiveProfileSet_t = NvrStatus (*)(std::int32_t handle, std::int32_t profile);
using nvrConfigInfoGet_t = NvrStatus (*)(std::int32_t handle, std::int32_t item, void* buffer,
                                         std::int32_t size);
using nvrNetworkGetRssiRtt_t = NvrStatus (*)(std::int32_t handle, std::int32_t* rssi,
                                             std::int32_t rssiSize, std::int32_t* rssiCount,
                                             std::int32_t* rtt, std::int32_t rttSize,
                                             std::int32_t* rttCount);
using nvrNetworkConnectionTest_t = NvrStatus (*)(std::int32_t handle, std::int32_t start);
using nvrWlanStartScan_t = NvrStatus (*)(std::int32_t handle, std::int32_t active,
                                         std::int32_t band, std::int32_t regionCode);
// One network per call: rssi, channel, MAC address, BSS type, SSID (33 bytes),
// capability, WPA type, WPA element, RSN element.
using nvrWlanGetScanResults_t = NvrStatus (*)(std::int32_t handle, std::int32_t* rssi,
                                              std::int32_t* channel, NetAddress* mac,
                                              std::int32_t* bssType, char* ssid,
                                              std::int32_t* capability, std::int32_t* typeWpa,
                                              CipherInfoElement* wpa, CipherInfoElement* rsn);
using nvrWlanGetSecurityText_t = NvrStatus (*)(char* buffer, std::int32_t size,
                                               std::int32_t capability, std::int32_t typeWpa,
                                               const CipherInfoElement* wpa,
                                               const CipherInfoElement* rsn);
using nvrNetworkGetConnectionStatus_t = NvrStatus (*)(std::int32_t handle, std::int32_t* state,
                                                      std::int32_t* txRate, std::int32_t* rxRate,
                                                      std::int32_t* channel, std::int32_t* rssi,
                                                      std::int32_t* txPower);
using nvrNetworkGetAddressInfo_t = NvrStatus (*)(std::int32_t handle, NetAddress* address,
                                                 NetAddress* mac, NetAddress* netmask,
                                                 NetAddress* gateway, std::int32_t* dhcp);
// Four 64-bit keys (11-byte buffers) and one 128-bit key (27-byte buffer).
using nvrNetworkGenerateWepKeys_t = NvrStatus (*)(const char* passphrase, char* key1, char* key2,
                                                  char* key3, char* key4, char* key128);
// 64 hexadecimal digits (65-byte buffer).
using nvrNetworkGenerateWpaKeys_t = NvrStatus (*)(const char* passphrase, const char* ssid,
                                                  char* key);
using nvrNetworkGetHostName_t = NvrStatus (*)(std::int32_t handle, char* buffer, std::int32_t size);
using nvrHostName_t = NvrStatus (*)(char* buffer, std::int32_t size);
using nvrDiscoveryGetDefaultAddresses_t = NvrStatus (*)(NetAddress* list, std::int32_t size,
                                                        std::int32_t* count, std::int32_t flags);
using nvrDiscoveryOpen_t = NvrStatus (*)(std::int32_t* handle);
using nvrDiscoveryClose_t = NvrStatus (*)(std::int32_t handle);
using nvrDiscoverySetAddresses_t = NvrStatus (*)(std::int32_t handle, const NetAddress* list,
                                                 std::int32_t count);
using nvrDiscoveryStart_t = NvrStatus (*)(std::int32_t handle, std::int32_t rounds,
                                          std::int32_t timeoutMs);
// record: a REMOTE_DEVICE_INFO_SIZE block.
using nvrDiscoveryGetResults_t = NvrStatus (*)(std::int32_t handle, void* record);
using nvrDiscoveryStoreDevices_t = NvrStatus (*)(const void* records, std::int32_t count);
using nvrDiscoverySetPassword_t = NvrStatus (*)(std::int32_t handle, const char* password);
using nvrDiscoverySetEncryptionKey_t = NvrStatus (*)(std::int32_t handle, const char* key);
using nvrDeviceGetServiceStatusText_t = NvrStatus (*)(std::int32_t status, char* buffer,
                                                      std::int32_t size);
using nvrDeviceGetServiceStatus_t = NvrStatus (*)(std::int32_t handle, std::int32_t* status);
using nvrStringFromAddress_t = NvrStatus (*)(char* buffer, std::int32_t size,
                                             const NetAddress* address);
using nvrAddressFromString_t = NvrStatus (*)(NetAddress* address, const char* text);
using nvrServiceQuery_t = NvrStatus (*)(std::int32_t* running);
using nvrServiceStart_t = NvrStatus (*)();
using nvrServiceStop_t = NvrStatus (*)();

} // extern "C"

// Every entry point in resolution order: X(name).
#define NVR_FUNCTION_LIST(X)                                                                       \
    X(nvrInitializeLibrary)                                                                        \
    X(nvrUnloadLibrary)                                                                            \
    X(nvrGetErrorText)                                                                             \
    X(nvrGetVersion)                                                                               \
    X(nvrConfigOpen)                                                                               \
    X(nvrConfigOpenEx)                                                                             \
    X(nvrConfigClose)                                                                              \
    X(nvrConfigSet)                                                                                \
    X(nvrConfigGet)                                                                                \
    X(nvrConfigClear)                                                                              \
    X(nvrConfigVerifyXml)                                                                          \
    X(nvrConfigNoProfilesGet)                                                                      \
    X(nvrConfigActiveProfileGet)                                                                   \
    X(nvrConfigActiveProfileSet)                                                                   \
    X(nvrConfigInfoGet)                                                                            \
    X(nvrNetworkGetRssiRtt)                                                                        \
    X(nvrNetworkConnectionTest)                                                                    \
    X(nvrWlanStartScan)                                                                            \
    X(nvrWlanGetScanResults)                                                                       \
    X(nvrWlanGetSecurityText)                                                                      \
    X(nvrNetworkGetConnectionStatus)                                                               \
    X(nvrNetworkGetAddressInfo)                                                                    \
    X(nvrNetworkGenerateWepKeys)                                                                   \
    X(nvrNetworkGenerateWpaKeys)                                                                   \
    X(nvrNetworkGetHostName)                                                                       \
    X(nvrHostName)                                                                                 \
    X(nvrDiscoveryGetDefaultAddresses)                                                             \
    X(nvrDiscoveryOpen)                                                                            \
    X(nvrDiscoveryClose)                                                                           \
    X(nvrDiscoverySetAddresses)                                                                    \
    X(nvrDiscoveryStart)                                                                           \
    X(nvrDiscoveryGetResults)                                                                      \
    X(nvrDiscoveryStoreDevices)                                                                    \
    X(nvrDiscoverySetPassword)                                                                     \
    X(nvrDiscoverySetEncryptionKey)                                                                \
    X(nvrDeviceGetServiceStatusText)                                                               \
    X(nvrDeviceGetServiceStatus)                                                                   \
    X(nvrStringFromAddress)                                                                        \
    X(nvrAddressFromString)                                                                        \
    X(nvrServiceQuery)                                                                             \
    X(nvrServiceStart)                                                                             \
    X(nvrServiceStop)
