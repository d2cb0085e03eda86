#include "velm.h"

#include "device/device_libraries.h"
#include "device/products.h"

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

bool ChannelHoldsDevice(std::int32_t channel, std::int32_t serialNumber) {
    if (!BusLib.busGetNumberOfChannels || !BusLib.busGetChannelData)
        return false;
    std::int32_t channels = 0;
    BusLib.busGetNumberOfChannels(&channels);
    if (channel < 0 || channel >= channels)
        return false;
    std::uint32_t onCard = 1;
    std::uint32_t serial = 0;
    BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CHAN_NO_ON_CARD, &onCard, sizeof onCard);
    BusLib.busGetChannelData(channel, BUS_CHANNELDATA_CARD_SERIAL_NO, &serial, sizeof serial);
    return onCard == 0 && std::int32_t(serial) == serialNumber;
}
