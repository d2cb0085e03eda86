// The simulated CAN driver library.

#include "device/api/bus_api.h"
#include "export.h"

DEVSIM_EXPORT BusStatus busInitializeLibrary() {
    return BUS_OK;
}

DEVSIM_EXPORT BusStatus busUnloadLibrary() {
    return BUS_OK;
}

DEVSIM_EXPORT BusStatus busGetNumberOfChannels(std::int32_t* count) {
    if (!count)
        return BUS_ERR_PARAM;
    *count = 0;
    return BUS_OK;
}

DEVSIM_EXPORT BusStatus busGetChannelData(std::int32_t, std::int32_t, void*, std::int32_t) {
    return BUS_ERR_NOT_FOUND;
}

DEVSIM_EXPORT BusStatus busOpenChannel(std::int32_t, std::int32_t) {
    return BUS_ERR_NOT_FOUND;
}

DEVSIM_EXPORT BusStatus nvFlashLeds(std::int32_t, std::int32_t, std::int32_t) {
    return BUS_ERR_INVALID_HANDLE;
}

// Entry points that this library does not implement.
#define DEVSIM_CALLED(name, member)
#define DEVSIM_UNSUPPORTED(name, member)                                                           \
    DEVSIM_EXPORT BusStatus name() {                                                               \
        return BUS_ERR_NOT_IMPLEMENTED;                                                            \
    }
#define DEVSIM_SECOND(name, member)
#define DEVSIM_EMPTY(member)
BUS_FUNCTION_LIST(DEVSIM_CALLED, DEVSIM_UNSUPPORTED, DEVSIM_SECOND, DEVSIM_EMPTY)
