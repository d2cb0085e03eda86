// The simulated remote device library.

#include "device/api/revavi_api.h"
#include "export.h"

#include <cstring>

DEVSIM_EXPORT NvrStatus nvrInitializeLibrary() {
    return NVR_OK;
}

DEVSIM_EXPORT NvrStatus nvrConfigOpen(std::int32_t, std::int32_t, const char*,
                                      std::int32_t* handle) {
    if (!handle)
        return NVR_ERR_PARAMETER;
    *handle = -1;
    return NVR_ERR_NOT_FOUND;
}

DEVSIM_EXPORT NvrStatus nvrDiscoveryGetResults(std::int32_t, void* record) {
    return record ? NVR_ERR_NO_RESULT : NVR_ERR_PARAMETER;
}

// Entry points that this library does not implement.
#define DEVSIM_UNSUPPORTED(name)                                                                   \
    DEVSIM_EXPORT NvrStatus name() {                                                               \
        return NVR_ERR_NOT_SUPPORTED;                                                              \
    }
DEVSIM_UNSUPPORTED(nvrUnloadLibrary)
DEVSIM_UNSUPPORTED(nvrGetErrorText)
DEVSIM_UNSUPPORTED(nvrGetVersion)
DEVSIM_UNSUPPORTED(nvrConfigOpenEx)
DEVSIM_UNSUPPORTED(nvrConfigClose)
DEVSIM_UNSUPPORTED(nvrConfigSet)
DEVSIM_UNSUPPORTED(nvrConfigGet)
DEVSIM_UNSUPPORTED(nvrConfigClear)
DEVSIM_UNSUPPORTED(nvrConfigVerifyXml)
DEVSIM_UNSUPPORTED(nvrConfigNoProfilesGet)
DEVSIM_UNSUPPORTED(nvrConfigActiveProfileGet)
DEVSIM_UNSUPPORTED(nvrConfigActiveProfileSet)
DEVSIM_UNSUPPORTED(nvrConfigInfoGet)
DEVSIM_UNSUPPORTED(nvrNetworkGetRssiRtt)
DEVSIM_UNSUPPORTED(nvrNetworkConnectionTest)
DEVSIM_UNSUPPORTED(nvrWlanStartScan)
DEVSIM_UNSUPPORTED(nvrWlanGetScanResults)
DEVSIM_UNSUPPORTED(nvrWlanGetSecurityText)
DEVSIM_UNSUPPORTED(nvrNetworkGetConnectionStatus)
DEVSIM_UNSUPPORTED(nvrNetworkGetAddressInfo)
DEVSIM_UNSUPPORTED(nvrNetworkGenerateWepKeys)
DEVSIM_UNSUPPORTED(nvrNetworkGenerateWpaKeys)
DEVSIM_UNSUPPORTED(nvrNetworkGetHostName)
DEVSIM_UNSUPPORTED(nvrHostName)
DEVSIM_UNSUPPORTED(nvrDiscoveryGetDefaultAddresses)
DEVSIM_UNSUPPORTED(nvrDiscoveryOpen)
DEVSIM_UNSUPPORTED(nvrDiscoveryClose)
DEVSIM_UNSUPPORTED(nvrDiscoverySetAddresses)
DEVSIM_UNSUPPORTED(nvrDiscoveryStart)
DEVSIM_UNSUPPORTED(nvrDiscoveryStoreDevices)
DEVSIM_UNSUPPORTED(nvrDiscoverySetPassword)
DEVSIM_UNSUPPORTED(nvrDiscoverySetEncryptionKey)
DEVSIM_UNSUPPORTED(nvrDeviceGetServiceStatusText)
DEVSIM_UNSUPPORTED(nvrDeviceGetServiceStatus)
DEVSIM_UNSUPPORTED(nvrStringFromAddress)
DEVSIM_UNSUPPORTED(nvrAddressFromString)
DEVSIM_UNSUPPORTED(nvrServiceQuery)
DEVSIM_UNSUPPORTED(nvrServiceStart)
DEVSIM_UNSUPPORTED(nvrServiceStop)
