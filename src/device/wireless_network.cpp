/*
 * Turns the raw outputs of a device scan into operating mode, encryption choice, cipher answers
 * and display texts. Assign() replaces all the fields, and the other methods only read them. The
 * capability bits give the mode and the privacy flag, while the two cipher elements decide between
 * WPA, WPA2 and the older schemes.
 */
#include "wireless_network.h"

#include "core/encryption_modes.h"
#include "device/device_libraries.h"
#include "device/device_text.h"
#include "device/net_address.h"

namespace {

// This value in an element's GroupCipher means that the network has no such element.
constexpr std::uint32_t ElementAbsent = 255;
constexpr std::uint32_t CipherTkip = 2;
constexpr std::uint32_t CipherCcmp = 4;
constexpr std::uint32_t AuthenticationPsk = 10;
constexpr std::uint16_t CapabilityPrivacy = 0x10;

// The lowest four bits are tested for the authentication code: in 0x4A they are 10, which equals
// AuthenticationPsk.
std::uint32_t LowestNibble(const CipherInfoElement& element) {
    return element.ListCipherAuth & 0xf;
}

} // namespace

void TWirelessNetwork::Assign(const TScanOutputs& outputs) {
    // A 32-character SSID fills the buffer without a terminating zero.
    SSID = FromDeviceText(outputs.Ssid, 32);
    MacAddress = outputs.MacAddress;
    BssType = static_cast<std::uint8_t>(outputs.BssType);
    Channel = static_cast<std::uint8_t>(outputs.Channel);
    Rssi = static_cast<std::int8_t>(outputs.Rssi);
    TypeWpa = outputs.TypeWpa;
    Capability = static_cast<std::uint16_t>(outputs.Capability);
    WpaInfo = outputs.WpaInfo;
    RsnInfo = outputs.RsnInfo;
}

bool TWirelessNetwork::HasRsn() const {
    return RsnInfo.GroupCipher != ElementAbsent;
}

bool TWirelessNetwork::HasWpa() const {
    return WpaInfo.GroupCipher != ElementAbsent;
}

bool TWirelessNetwork::IsInfrastructure() const {
    // The low two bits must be exactly 1, so 0 and 3 count as neither mode. For 0x11 the result is
    // 1: infrastructure, with the privacy bit also set.
    return (Capability & 3) == 1;
}

bool TWirelessNetwork::IsAdhoc() const {
    return (Capability & 3) == 2;
}

bool TWirelessNetwork::UsesCipher(int which, std::uint32_t code) const {
    // The RSN element answers alone whenever it is there.
    const CipherInfoElement* element = HasRsn() ? &RsnInfo : HasWpa() ? &WpaInfo : nullptr;
    if (!element)
        return false;
    if (which == CipherGroup)
        return element->GroupCipher == code;
    if (which == CipherPairwise) {
        // Tests each 4-bit group of the list: in 0x4A group 1 holds 4, so a search for CipherCcmp
        // succeeds there.
        for (int nibble = 0; nibble < 8; ++nibble)
            if (((element->ListCipherAuth >> (4 * nibble)) & 0xf) == code)
                return true;
    }
    return false;
}

bool TWirelessNetwork::UsesTkip(int which) const {
    return UsesCipher(which, CipherTkip);
}

bool TWirelessNetwork::UsesCcmp(int which) const {
    return UsesCipher(which, CipherCcmp);
}

int TWirelessNetwork::OperationalModeIndex() const {
    if (IsInfrastructure())
        return 0;
    if (IsAdhoc())
        return 1;
    return -1;
}

// WPA2 wins when both elements name the pre-shared key; if only the WPA element does, WPA is
// chosen even though an RSN element is present.
int TWirelessNetwork::EncryptionModeIndex() const {
    if (HasRsn() && LowestNibble(RsnInfo) == AuthenticationPsk)
        return EncryptionMode::Position(EncryptionMode::Wpa2);
    if (HasWpa() && LowestNibble(WpaInfo) == AuthenticationPsk)
        return EncryptionMode::Position(EncryptionMode::Wpa);
    // Elements with another authentication must stop here; otherwise the network would be taken as
    // WEP or open.
    if (HasWpa() || HasRsn())
        return -1;
    // A protected network without WPA elements is taken as WEP with 128-bit keys.
    if (Capability & CapabilityPrivacy)
        return EncryptionMode::Position(EncryptionMode::Wep128);
    return EncryptionMode::Position(EncryptionMode::Open);
}

QString TWirelessNetwork::OperationalModeText() const {
    if (IsInfrastructure())
        return QStringLiteral("Infrastruture"); // the spelling users know
    if (IsAdhoc())
        return QStringLiteral("Adhoc");
    return QString();
}

QString TWirelessNetwork::PrivacyText() const {
    return (Capability & CapabilityPrivacy) ? QStringLiteral("Protected") : QStringLiteral("Open");
}

// Needs the remote device library loaded, which TWorkThread's constructor does.
QString TWirelessNetwork::SecurityText() const {
    char buffer[256] = {};
    const CipherInfoElement wpa = WpaInfo;
    const CipherInfoElement rsn = RsnInfo;
    RemoteLib.nvrWlanGetSecurityText(buffer, sizeof buffer, std::int32_t(Capability), TypeWpa, &wpa,
                                     &rsn);
    return FromDeviceText(buffer, sizeof buffer);
}

QString TWirelessNetwork::MacAddressText() const {
    return AddressText(MacAddress, 64);
}

bool TWirelessNetwork::SameBss(const TWirelessNetwork& a, const TWirelessNetwork& b) {
    return a.MacAddressText() == b.MacAddressText();
}
