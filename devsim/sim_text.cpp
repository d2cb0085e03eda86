/*
 * Converts device texts between ISO-8859-1 and UTF-8, moves them through fixed-size C buffers, and
 * offers hexadecimal and ASCII case helpers. The functions keep no state between calls.
 * Utf8ToLatin1 and FromHex clear their output string before they read the input, so the input view
 * must not point into that string.
 */
#include "sim_text.h"

#include <algorithm>
#include <cstring>

namespace Devsim {

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string result;
    result.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            result += c;
        } else {
            // The top two bits go into the lead byte and the low six into the second byte: 0xE9
            // becomes 0xC3 0xA9.
            result += static_cast<char>(0xC0 | (byte >> 6));
            result += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return result;
}

bool Utf8ToLatin1(std::string_view utf8, std::string& latin1) {
    latin1.clear();
    latin1.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            latin1 += static_cast<char>(byte);
            continue;
        }
        // Only the two-byte sequences of U+0080 to U+00FF fit into one byte.
        if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if ((next & 0xC0) == 0x80) {
                // The reverse of Latin1ToUtf8: 0xC3 0xA9 gives 0xC0 | 0x29 = 0xE9.
                latin1 += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F));
                ++i;
                continue;
            }
        }
        // Also reached when the text ends inside a sequence; latin1 then holds the characters
        // converted so far.
        return false;
    }
    return true;
}

std::size_t Utf8Length(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

bool CopyText(std::string_view text, char* buffer, std::int32_t size) {
    if (!buffer || size < 1)
        return false;
    // The test above keeps this subtraction from wrapping. One byte stays reserved for the zero:
    // "abcdef" with size 4 leaves "abc" and returns false.
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    const std::size_t length = std::min(text.size(), room);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return length == text.size();
}

std::string_view BoundedText(const char* buffer, std::size_t size) {
    // Without a zero byte the view spans all size bytes. It points into buffer and owns nothing.
    const void* zero = std::memchr(buffer, 0, size);
    return {buffer,
            zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer) : size};
}

std::string ToHex(const std::uint8_t* bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string result;
    result.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        result += digits[bytes[i] >> 4];
        result += digits[bytes[i] & 0x0F];
    }
    return result;
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool IsHexText(std::string_view text) {
    // True for an empty text, and the length may be odd; FromHex tests that itself.
    return std::all_of(text.begin(), text.end(), [](char c) { return HexValue(c) >= 0; });
}

bool FromHex(std::string_view text, std::string& bytes) {
    bytes.clear();
    if (text.size() % 2 != 0 || !IsHexText(text))
        return false;
    // Only complete pairs of valid digits get here, so HexValue cannot give -1: "4a" becomes 4 <<
    // 4 | 10 = 0x4A.
    for (std::size_t i = 0; i < text.size(); i += 2)
        bytes += static_cast<char>(HexValue(text[i]) << 4 | HexValue(text[i + 1]));
    return true;
}

std::string ToUpperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return result;
}

std::string ToLowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // Only A to Z are folded, so accented ISO-8859-1 letters must match exactly.
    return ToUpperAscii(a) == ToUpperAscii(b);
}

} // namespace Devsim
