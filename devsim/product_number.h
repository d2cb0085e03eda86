#pragma once

// Product numbers (EAN-13) as the devices report them: two 32-bit words of
// decimal nibbles, first digit in the highest nibble; the high word holds
// digits 1 to 5, the low word digits 6 to 13.

#include <cstdint>
#include <string>
#include <string_view>

namespace Devsim {

inline constexpr std::uint32_t MakerEanHigh = 0x20555;

struct TProductNumber {
    std::uint32_t High = 0;
    std::uint32_t Low = 0;
};

// Thirteen decimal digits; hyphens between them are ignored.
bool ParseProductNumber(std::string_view text, TProductNumber& product);
// The digits grouped 2-5-5-1 with hyphens.
std::string FormatProductNumber(const TProductNumber& product);

// The maker's Ethernet family ("tessel"); every other product of the maker is
// a wireless one ("corvane").
bool IsEthernetProduct(const TProductNumber& product);

} // namespace Devsim
