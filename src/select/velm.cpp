#include "velm.h"

#include "select/products.h"

#include <QSettings>

bool DeviceKind(std::int32_t hardwareType, std::uint32_t eanLow, const QString& driverName,
                std::int32_t& hwType, std::uint8_t& isRemote) {
    isRemote = 0;
    switch (hardwareType) {
    case 48:
        hwType = HwTypeLegacy;
        return true;
    case 58:
        hwType = HwTypeUsbWireless;
        return true;
    case 64:
        // Network drivers are named "ncanyr...": their sixth character is 'r'.
        if (eanLow == EanHallgardLink3) {
            hwType = HwTypeHallgardLink3;
        } else if (driverName.size() >= 6 && driverName.at(5) == QLatin1Char('r')) {
            hwType = HwTypeNetworkDriver;
            isRemote = 1;
        } else {
            hwType = HwTypeUsb;
        }
        return true;
    case 70:
        hwType = HwTypeNetwork;
        isRemote = 1;
        return true;
    default:
        return false;
    }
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
