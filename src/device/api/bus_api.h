/*
 * Defines the binary contract with the CAN driver library: status codes, item numbers, function
 * pointer types and a macro table of entry points. A channel number goes into busGetChannelData to
 * read one item at a time, or into busOpenChannel, whose handle nvFlashLeds then takes.
 * BUS_FUNCTION_LIST is expanded with four macros chosen by its user; X, U and D receive the
 * exported name and a unique entry name, E only an entry name. Each X name has a matching alias
 * ending in _t, while U entries share busUnused_t. The order of the entries is part of the
 * contract.
 */
#pragma once

// Calling interface of the CAN driver library (libbuslib32.so): the signatures
// of the calls the program makes and the full list of entry points in the
// order in which the program resolves them. Shared by the program and the
// simulated library.

#include <cstdint>

extern "C" {

using BusStatus = std::int32_t;

// The fixed underlying type keeps the constants the same width as the 32-bit value that crosses
// the library boundary. The list has gaps, so a negative value without a name, such as -2, is
// still a failure; code that handles single codes needs a general branch for the rest. The values
// are the library's own and cannot be renumbered on the program's side alone.
enum : BusStatus {
    // Success for the calls that return a plain status. busOpenChannel is different: it returns a
    // handle of 0 or more, so a result of 3 is a success there and 0 is a usable handle. Its
    // result has to be tested with "< 0", not compared with BUS_OK.
    BUS_OK = 0,
    // Here -1 means a parameter error, whereas in revavi_api.h -1 is NVR_ERR_GENERIC and the
    // parameter error is -2. BusStatus and NvrStatus are both aliases of std::int32_t, so the
    // compiler accepts a status of one library compared with a constant of the other.
    BUS_ERR_PARAM = -1,
    // The same number is NVR_ERR_CHECKSUM in the remote device library, where not found is -4. A
    // status therefore has to stay with the library that returned it until it has been turned into
    // a message or a decision.
    BUS_ERR_NOT_FOUND = -3,
    // A negative status of its own, separate from a successful busGetNumberOfChannels call that
    // stores a count of 0. Code that lists channels has to cope with both forms. In revavi_api.h
    // the same -5 is NVR_ERR_PASSWORD.
    BUS_ERR_NO_CHANNELS = -5,
    // Listed before -8 although it is the lower number; each value is written out, so the order of
    // the lines has no effect. The remote device library uses -9 for a bad handle and -10 for a
    // buffer that is too small.
    BUS_ERR_INVALID_HANDLE = -10,
    // The list has busInitializeLibrary near its start and busUnloadLibrary as its last entry.
    // That is the order in which the entries are resolved, not a guarantee about the order of
    // calls: initialization still has to be called by the program before the library is used.
    BUS_ERR_NOT_INITIALIZED = -8,
    // The number matches NVR_ERR_NOT_SUPPORTED in revavi_api.h. This is a status returned by a
    // call that could be made; an entry point that could not be resolved has no function to return
    // it and must be detected by its pointer.
    BUS_ERR_NOT_IMPLEMENTED = -32,
};

// Channel data items the program reads with busGetChannelData.
enum : std::int32_t {
    // The item to read before testing BUS_CHANNEL_CAP_REMOTE. That mask is bit 18, so the value
    // needs more than 16 bits, and it must be tested with "&" because other bits may be set as
    // well: 0x40001 & 0x40000 gives 0x40000, while a comparison for equality would miss it.
    BUS_CHANNELDATA_CHANNEL_CAP = 1,
    // Item numbers select what the library writes through the untyped buffer pointer, so neither a
    // wrong number nor a wrong buffer type is caught by the compiler. The gap after 1 must stay:
    // closing it would ask the library for a different item.
    BUS_CHANNELDATA_CARD_TYPE = 4,
    // Read separately from BUS_CHANNELDATA_CHAN_NO_ON_CARD, since a call takes just one item. To
    // obtain both for one channel, the program makes two calls with the same channel argument and
    // checks each status before it uses the buffer.
    BUS_CHANNELDATA_CARD_NUMBER = 5,
    // A number relative to the card, so it cannot stand in for the channel argument of
    // busGetChannelData or busOpenChannel: channels on two cards may share it.
    BUS_CHANNELDATA_CHAN_NO_ON_CARD = 6,
    // RemoteDeviceInfo holds its serial number as a 32-bit word, but that says nothing about the
    // width of this item. The size argument must match the buffer really passed, as the void
    // pointer carries no length.
    BUS_CHANNELDATA_CARD_SERIAL_NO = 7,
    // Passed as the item argument, not as an index into a table; the jump from 7 to 9 shows that
    // the numbers cannot be used as consecutive array positions.
    BUS_CHANNELDATA_CARD_FIRMWARE_REV = 9,
    // The buffer type for this item is a matter between caller and library. When the variable that
    // receives it changes, the size passed with it has to change too, which taking sizeof of that
    // variable ensures.
    BUS_CHANNELDATA_CARD_UPC_NO = 11,
    BUS_CHANNELDATA_USB_PORT = 18,
    // The size argument for a text item is the capacity of the whole character buffer, in bytes.
    // Taking sizeof of a char pointer instead of the array would pass the size of the pointer.
    BUS_CHANNELDATA_DEVDESCR_ASCII = 26,
    BUS_CHANNELDATA_DRIVER_NAME = 27,
    // Belongs with channels that have BUS_CHANNEL_CAP_REMOTE set in their capability value, so
    // that bit is the test for whether a host name is to be expected.
    BUS_CHANNELDATA_REMOTE_HOST_NAME = 35,
};

// Capability bit: the channel reaches its device over the network.
constexpr std::uint32_t BUS_CHANNEL_CAP_REMOTE = 0x40000;

// LED actions of nvFlashLeds.
enum : std::int32_t { BUS_LED_ALL_ON = 0, BUS_LED_ALL_OFF = 1 };

using busInitializeLibrary_t = BusStatus (*)();
using busUnloadLibrary_t = BusStatus (*)();
using busGetNumberOfChannels_t = BusStatus (*)(std::int32_t* count);
using busGetChannelData_t = BusStatus (*)(std::int32_t channel, std::int32_t item, void* buffer,
                                          std::int32_t size);
// Returns a channel handle (>= 0) or a negative status.
using busOpenChannel_t = BusStatus (*)(std::int32_t channel, std::int32_t flags);
using nvFlashLeds_t = BusStatus (*)(std::int32_t handle, std::int32_t action,
                                    std::int32_t timeoutMs);
// The entry points the program resolves but never calls.
using busUnused_t = BusStatus (*)();

} // extern "C"

// Every entry of the function table in order: X a called entry point, U one
// that is resolved but never called, D the second entry of a name that the
// table holds twice, E an entry that is never filled.
#define BUS_FUNCTION_LIST(X, U, D, E)                                                              \
    U(busLocateHardware, busLocateHardware)                                                        \
    X(busInitializeLibrary, busInitializeLibrary)                                                  \
    U(busOpen, busOpen)                                                                            \
    U(busClose, busClose)                                                                          \
    U(busBusOn, busBusOn)                                                                          \
    U(busBusOff, busBusOff)                                                                        \
    U(busSetBusParams, busSetBusParams)                                                            \
    U(busGetBusParams, busGetBusParams)                                                            \
    U(busSetBusOutputControl, busSetBusOutputControl)                                              \
    U(busGetBusOutputControl, busGetBusOutputControl)                                              \
    U(busAccept, busAccept)                                                                        \
    U(busReadStatus, busReadStatus)                                                                \
    U(busReadErrorCounters, busReadErrorCounters)                                                  \
    U(busWrite, busWrite)                                                                          \
    U(busWriteSync, busWriteSync)                                                                  \
    U(busRead, busRead)                                                                            \
    U(busReadWait, busReadWait)                                                                    \
    U(busReadSpecific, busReadSpecific)                                                            \
    U(busReadSync, busReadSync)                                                                    \
    U(busReadSyncSpecific, busReadSyncSpecific)                                                    \
    U(busReadSpecificSkip, busReadSpecificSkip)                                                    \
    E(Reserved1)                                                                                   \
    E(Reserved2)                                                                                   \
    E(Reserved3)                                                                                   \
    E(Reserved4)                                                                                   \
    U(busSetNotify, busSetNotify)                                                                  \
    U(busTranslateBaud, busTranslateBaud)                                                          \
    U(busGetErrorText, busGetErrorText)                                                            \
    U(busGetVersion, busGetVersion)                                                                \
    U(busIoCtl, busIoCtl)                                                                          \
    U(busReadTimer, busReadTimer)                                                                  \
    X(busGetNumberOfChannels, busGetNumberOfChannels)                                              \
    X(busGetChannelData, busGetChannelData)                                                        \
    X(busOpenChannel, busOpenChannel)                                                              \
    U(busWaitForEvent, busWaitForEvent)                                                            \
    U(busSetBusParamsC200, busSetBusParamsC200)                                                    \
    U(busGetVersionEx, busGetVersionEx)                                                            \
    U(busSetDriverMode, busSetDriverMode)                                                          \
    U(busGetDriverMode, busGetDriverMode)                                                          \
    U(busParamGetCount, busParamGetCount)                                                          \
    U(busParamCommitChanges, busParamCommitChanges)                                                \
    U(busParamDeleteEntry, busParamDeleteEntry)                                                    \
    U(busParamCreateNewEntry, busParamCreateNewEntry)                                              \
    U(busParamSwapEntries, busParamSwapEntries)                                                    \
    U(busParamGetName, busParamGetName)                                                            \
    U(busParamGetChannelNumber, busParamGetChannelNumber)                                          \
    D(busGetBusParams, busGetBusParams2)                                                           \
    U(busParamSetName, busParamSetName)                                                            \
    U(busParamSetChannelNumber, busParamSetChannelNumber)                                          \
    U(busParamSetBusParams, busParamSetBusParams)                                                  \
    U(busParamFindByName, busParamFindByName)                                                      \
    U(busObjBufFreeAll, busObjBufFreeAll)                                                          \
    U(busObjBufAllocate, busObjBufAllocate)                                                        \
    U(busObjBufFree, busObjBufFree)                                                                \
    U(busObjBufWrite, busObjBufWrite)                                                              \
    U(busObjBufSetFilter, busObjBufSetFilter)                                                      \
    D(busObjBufSetFilter, busObjBufSetFilter2)                                                     \
    U(busObjBufEnable, busObjBufEnable)                                                            \
    U(busObjBufDisable, busObjBufDisable)                                                          \
    U(busProbeVersion, busProbeVersion)                                                            \
    U(busResetBus, busResetBus)                                                                    \
    U(busWriteWait, busWriteWait)                                                                  \
    U(busSetAcceptanceFilter, busSetAcceptanceFilter)                                              \
    U(busRequestChipStatus, busRequestChipStatus)                                                  \
    U(busRequestBusStatistics, busRequestBusStatistics)                                            \
    U(busGetBusStatistics, busGetBusStatistics)                                                    \
    U(nvAnnounceIdentity, nvAnnounceIdentity)                                                      \
    U(nvSetNotifyCallback, nvSetNotifyCallback)                                                    \
    U(nvBeep, nvBeep)                                                                              \
    U(nvSelfTest, nvSelfTest)                                                                      \
    X(nvFlashLeds, nvFlashLeds)                                                                    \
    U(busSetBitrate, busSetBitrate)                                                                \
    U(busGetHandleData, busGetHandleData)                                                          \
    U(nvTimeDomainCreate, nvTimeDomainCreate)                                                      \
    U(nvTimeDomainDelete, nvTimeDomainDelete)                                                      \
    U(nvTimeDomainResetTime, nvTimeDomainResetTime)                                                \
    U(nvTimeDomainGetData, nvTimeDomainGetData)                                                    \
    U(nvTimeDomainAddHandle, nvTimeDomainAddHandle)                                                \
    U(nvTimeDomainRemoveHandle, nvTimeDomainRemoveHandle)                                          \
    U(nvReadDeviceCustomerData, nvReadDeviceCustomerData)                                          \
    U(nvReadTimer, nvReadTimer)                                                                    \
    U(nvReadTimer64, nvReadTimer64)                                                                \
    U(busObjBufSetPeriod, busObjBufSetPeriod)                                                      \
    U(busObjBufSetMsgCount, busObjBufSetMsgCount)                                                  \
    U(busObjBufSendBurst, busObjBufSendBurst)                                                      \
    U(busFlushReceiveQueue, busFlushReceiveQueue)                                                  \
    U(busFlushTransmitQueue, busFlushTransmitQueue)                                                \
    U(nvAnnounceIdentityEx, nvAnnounceIdentityEx)                                                  \
    U(nvGetApplicationMapping, nvGetApplicationMapping)                                            \
    U(nvGetSupportedInterfaceInfo, nvGetSupportedInterfaceInfo)                                    \
    U(nvScriptStart, nvScriptStart)                                                                \
    U(nvScriptStatus, nvScriptStatus)                                                              \
    U(nvScriptStop, nvScriptStop)                                                                  \
    U(nvScriptUnload, nvScriptUnload)                                                              \
    U(nvScriptSendEvent, nvScriptSendEvent)                                                        \
    U(nvScriptEnvvarOpen, nvScriptEnvvarOpen)                                                      \
    U(nvScriptEnvvarClose, nvScriptEnvvarClose)                                                    \
    U(nvScriptEnvvarSetInt, nvScriptEnvvarSetInt)                                                  \
    U(nvScriptEnvvarGetInt, nvScriptEnvvarGetInt)                                                  \
    U(nvScriptEnvvarSetFloat, nvScriptEnvvarSetFloat)                                              \
    U(nvScriptEnvvarGetFloat, nvScriptEnvvarGetFloat)                                              \
    U(nvScriptEnvvarSetData, nvScriptEnvvarSetData)                                                \
    U(nvScriptEnvvarGetData, nvScriptEnvvarGetData)                                                \
    U(nvScriptGetMaxEnvvarSize, nvScriptGetMaxEnvvarSize)                                          \
    U(nvScriptLoadFileOnDevice, nvScriptLoadFileOnDevice)                                          \
    U(nvScriptLoadFile, nvScriptLoadFile)                                                          \
    U(nvScriptRequestText, nvScriptRequestText)                                                    \
    U(nvScriptGetText, nvScriptGetText)                                                            \
    U(nvFileCopyToDevice, nvFileCopyToDevice)                                                      \
    U(nvFileCopyFromDevice, nvFileCopyFromDevice)                                                  \
    U(nvFileDelete, nvFileDelete)                                                                  \
    U(nvFileGetName, nvFileGetName)                                                                \
    U(nvFileGetCount, nvFileGetCount)                                                              \
    U(nvFileGetSystemData, nvFileGetSystemData)                                                    \
    U(nvDeviceSetMode, nvDeviceSetMode)                                                            \
    U(nvDeviceGetMode, nvDeviceGetMode)                                                            \
    U(nvPingRequest, nvPingRequest)                                                                \
    U(nvPingGetLatest, nvPingGetLatest)                                                            \
    X(busUnloadLibrary, busUnloadLibrary)
