/*
 * Turns what is known of a channel into the program's device kind and firmware text, and picks the
 * password text to send. DeviceKind maps the hardware type through CardTypeOf, then splits the USB
 * card type by product number and driver name.
 */
#include "velm.h"

#include "device/channel_facts.h"
#include "device/products.h"

#include <QSettings>

QString FirmwareText(const TVelm& device) {
    return QStringLiteral("%1.%2.%3")
        .arg(device.FirmwareRevision[3])
        .arg(device.FirmwareRevision[2])
        .arg(device.FirmwareRevision[0]);
}

bool DeviceKind(std::int32_t hardwareType, std::uint32_t eanLow, const QString& driverName,
                std::int32_t& hwType, std::uint8_t& isRemote) {
    isRemote = 0;
    const std::optional<TCardType> card = CardTypeOf(std::uint32_t(hardwareType));
    // On this path hwType keeps the caller's value; isRemote has already been set to 0.
    if (!card)
        return false;
    switch (*card) {
    case TCardType::Legacy:
        hwType = HwTypeLegacy;
        return true;
    case TCardType::UsbWireless:
        hwType = HwTypeUsbWireless;
        return true;
    case TCardType::Usb:
        // Network drivers are named "ncanyr...": their sixth character is 'r'.
        if (eanLow == EanHallgardLink3) {
            // Tested before the driver name, so this product keeps its own kind, and isRemote
            // stays 0, whatever the driver is called.
            hwType = HwTypeHallgardLink3;
        } else if (driverName.size() >= 6 && driverName.at(5) == QLatin1Char('r')) {
            hwType = HwTypeNetworkDriver;
            isRemote = 1;
        } else {
            hwType = HwTypeUsb;
        }
        return true;
    case TCardType::Network:
        hwType = HwTypeNetwork;
        isRemote = 1;
        return true;
    }
    return false;
}

QString PasswordToSend(const QString& typed) {
    // A longer password cannot be right; the device refuses the substitute
    // like any wrong password.
    return typed.size() > MaxPasswordLength ? OverlongPasswordSubstitute() : typed;
}

QString OverlongPasswordSubstitute() {
    return QSettings()
        .value(QStringLiteral("Login/OverlongPasswordSubstitute"), QStringLiteral("zeroVovu"))
        .toString();
}
