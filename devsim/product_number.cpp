/*
 * Converts product numbers between text and the two words of decimal nibbles, and recognises the
 * Ethernet models by those words. Parsing builds its result aside, so a refused text leaves the
 * caller's product untouched.
 */
#include "product_number.h"

#include <algorithm>
#include <array>

namespace Devsim {

bool ParseProductNumber(std::string_view text, TProductNumber& product) {
    std::string digits;
    for (const char c : text) {
        if (c == '-')
            continue;
        if (c < '0' || c > '9')
            return false;
        digits += c;
    }
    if (digits.size() != 13)
        return false;
    TProductNumber result;
    // Each digit shifts the earlier ones up a nibble: 20-55510-00108-3 becomes High 0x20555 and
    // Low 0x10001083. The last digit is not checked against the others.
    for (std::size_t i = 0; i < 5; ++i)
        result.High = result.High << 4 | static_cast<std::uint32_t>(digits[i] - '0');
    for (std::size_t i = 5; i < 13; ++i)
        result.Low = result.Low << 4 | static_cast<std::uint32_t>(digits[i] - '0');
    product = result;
    return true;
}

std::string FormatProductNumber(const TProductNumber& product) {
    std::string digits;
    for (int shift = 16; shift >= 0; shift -= 4)
        digits += static_cast<char>('0' + ((product.High >> shift) & 0xF));
    for (int shift = 28; shift >= 0; shift -= 4)
        digits += static_cast<char>('0' + ((product.Low >> shift) & 0xF));
    return digits.substr(0, 2) + '-' + digits.substr(2, 5) + '-' + digits.substr(7, 5) + '-' +
           digits.substr(12, 1);
}

bool IsEthernetProduct(const TProductNumber& product) {
    // Low words only; they identify a model just in combination with the maker's high word.
    static constexpr std::array<std::uint32_t, 4> ethernet = {0x10001083, 0x10902113, 0x10902120,
                                                              0x10902144};
    return product.High == MakerEanHigh &&
           std::find(ethernet.begin(), ethernet.end(), product.Low) != ethernet.end();
}

} // namespace Devsim
