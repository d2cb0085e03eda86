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

std::optional<QString> RefusalText(std::uint32_t eanHigh, std::uint32_t eanLow, bool remote,
                                   bool anyDevice, const TVelm* device) {
    switch (ProductRefusal(eanHigh, eanLow, remote, anyDevice)) {
    case TRefusal::UnknownProduct:
        return QStringLiteral("its product number %1 is not one this program knows; "
                              "--any-device takes it")
            .arg(EanText(eanHigh, eanLow));
    case TRefusal::RemoteHallgard:
        return QStringLiteral("Hallgard Link3 is not allowed to set parameters remotely");
    case TRefusal::None:
    case TRefusal::OldFirmware:
        break;
    }
    // The window lists no hardware type 48 device and takes one only when its
    // channel is named; the command line names it by its serial number.
    if (device && HasOldFirmware(*device))
        return QStringLiteral("firmware %1 is too old").arg(FirmwareText(*device));
    return std::nullopt;
}
