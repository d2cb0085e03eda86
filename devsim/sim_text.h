#pragma once

// Text helpers of the simulated devices. Texts cross the library boundary as
// zero-terminated ISO-8859-1 bytes; the world file holds them as UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Devsim {

// Each byte becomes the character of the same code.
std::string Latin1ToUtf8(std::string_view latin1);
// False when the text is not UTF-8 or holds a character above U+00FF.
bool Utf8ToLatin1(std::string_view utf8, std::string& latin1);
// Number of characters of a UTF-8 text (bytes that do not start a sequence
// are not counted).
std::size_t Utf8Length(std::string_view utf8);

// Copies a text into a caller's buffer of size bytes, cut to fit and always
// zero-terminated. False when the buffer is unusable (null, size below 1) or
// the text had to be cut.
bool CopyText(std::string_view text, char* buffer, std::int32_t size);
// The zero-terminated text of a caller's buffer, never past size bytes.
std::string_view BoundedText(const char* buffer, std::size_t size);

std::string ToHex(const std::uint8_t* bytes, std::size_t count);
bool IsHexText(std::string_view text);
// Two hexadecimal digits per byte; false for an odd length or another character.
bool FromHex(std::string_view text, std::string& bytes);

std::string ToUpperAscii(std::string_view text);
std::string ToLowerAscii(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

} // namespace Devsim
