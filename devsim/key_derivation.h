#pragma once

// The key derivations that access points and their clients share, so that a
// passphrase typed into the program gives the keys a real network expects.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Devsim {

using WpaPsk = std::array<std::uint8_t, 32>;
using Wep64Key = std::array<std::uint8_t, 5>;
using Wep128Key = std::array<std::uint8_t, 13>;

// A WPA passphrase: 8 to 63 printable ASCII characters.
bool IsValidWpaPassphrase(std::string_view passphrase);

// The pre-shared key of WPA and WPA2: PBKDF2-HMAC-SHA1 over the passphrase
// with the SSID as salt, 4096 iterations, 32 bytes. Nothing for a passphrase
// that is not valid or an SSID that is empty or longer than 32 bytes.
std::optional<WpaPsk> DeriveWpaPsk(std::string_view passphrase, std::string_view ssid);
// The same, remembered for the pairs already derived (the link model asks for
// the same pairs every second).
std::optional<WpaPsk> CachedWpaPsk(std::string_view passphrase, std::string_view ssid);

// The four 64-bit WEP keys of the common passphrase generator: the passphrase
// folded into a 32-bit seed, then 20 bytes from a linear congruential
// generator.
std::array<Wep64Key, 4> DeriveWep64Keys(std::string_view passphrase);
// The 128-bit WEP key: MD5 over the passphrase repeated to 64 bytes, first 13
// bytes of the digest.
Wep128Key DeriveWep128Key(std::string_view passphrase);

} // namespace Devsim
