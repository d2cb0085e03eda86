#pragma once

#include "device/api/revavi_api.h"

#include <QString>

#include <cstdint>

// Which cipher list of an information element a cipher test looks at.
enum : int { CipherGroup = 1, CipherPairwise = 2 };

// One wireless network as a device's scan reports it, kept close to the
// library's own form, with the small derived values the browser shows and the
// editor adopts.
class TWirelessNetwork {
public:
    QString SSID;
    NetAddress MacAddress{};
    std::uint8_t BssType = 0;
    std::uint8_t Channel = 0;
    std::int8_t Rssi = 0; // dBm; 0 = no reading
    std::int32_t TypeWpa = 0;
    std::uint16_t Capability = 0;
    CipherInfoElement WpaInfo{};
    CipherInfoElement RsnInfo{};

    // The nine outputs of one scan result, as the library fills them.
    struct TScanOutputs {
        std::int32_t Rssi = 0;
        std::int32_t Channel = 0;
        NetAddress MacAddress{};
        std::int32_t BssType = 0;
        char Ssid[NVR_SSID_BUFFER_SIZE] = {};
        std::int32_t Capability = 0;
        std::int32_t TypeWpa = 0;
        CipherInfoElement WpaInfo{};
        CipherInfoElement RsnInfo{};
    };
    // Takes a scan result over; the 8-bit fields keep the low byte.
    void Assign(const TScanOutputs& outputs);

    bool HasRsn() const;
    bool HasWpa() const;
    bool IsInfrastructure() const;
    bool IsAdhoc() const;
    // which: CipherGroup or CipherPairwise.
    bool UsesTkip(int which) const;
    bool UsesCcmp(int which) const;
    // Index into "Infrastructure", "AdHoc"; -1 for neither.
    int OperationalModeIndex() const;
    // Index into "Open", "WEP64", "WEP128", "WPA", "WPA2"; -1 for security
    // that the device cannot take over.
    int EncryptionModeIndex() const;
    QString OperationalModeText() const;
    QString PrivacyText() const;
    // Through the remote device library.
    QString SecurityText() const;
    QString MacAddressText() const;

    // The same network: the same address, whatever the SSIDs.
    static bool SameBss(const TWirelessNetwork& a, const TWirelessNetwork& b);

private:
    bool UsesCipher(int which, std::uint32_t code) const;
};
