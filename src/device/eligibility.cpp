#include "eligibility.h"

#include "device/products.h"
#include "device/velm.h"

TRefusal ProductRefusal(std::uint32_t eanHigh, std::uint32_t eanLow, bool remote, bool anyDevice) {
    if (!IsListedProduct(eanHigh, eanLow, anyDevice))
        return TRefusal::UnknownProduct;
    if (remote && eanLow == EanHallgardLink3)
        return TRefusal::RemoteHallgard;
    return TRefusal::None;
}

bool FirmwareTooOld(const TVelm& device) {
    const int major = device.FirmwareRevision[3];
    const int minor = device.FirmwareRevision[2];
    const int build = device.FirmwareRevision[0];
    return major < 1 || (major == 1 && minor < 8) || (major == 1 && minor == 8 && build < 766);
}

bool HasOldFirmware(const TVelm& device) {
    return device.HWType == HwTypeLegacy && FirmwareTooOld(device);
}
