#pragma once

#include <iterator>
#include <string_view>

// The wireless encryption modes: the one table of their codes, their words in
// the configuration document and their captions in the editor's list, in the
// order of that list. The codes are what the document, the check, the writer
// and the editor's items carry.
namespace EncryptionMode {

enum : int { Open = 0, Wep64 = 1, Wep128 = 2, Wpa = 4, Wpa2 = 5 }; // 3 is unused

struct TMode {
    int Code;
    std::string_view Word;    // `encryption_mode` of the document
    std::string_view Caption; // the editor's list
};

inline constexpr TMode Modes[] = {
    {Open, "OPEN", "Open"},  {Wep64, "WEP64", "WEP (64-bit)"}, {Wep128, "WEP128", "WEP (128-bit)"},
    {Wpa, "WPA", "WPA-PSK"}, {Wpa2, "WPA2", "WPA2-PSK"},
};

// The place of a mode in the editor's list; -1 for a code without a mode.
constexpr int Position(int code) {
    for (int position = 0; position < int(std::size(Modes)); ++position)
        if (Modes[position].Code == code)
            return position;
    return -1;
}

// The mode at a place of the editor's list; "Open" for none.
constexpr int CodeAt(int position) {
    return position >= 0 && position < int(std::size(Modes)) ? Modes[position].Code : Open;
}

constexpr bool IsWep(int code) {
    return code == Wep64 || code == Wep128;
}

// WPA-PSK or WPA2-PSK.
constexpr bool IsWpa(int code) {
    return code == Wpa || code == Wpa2;
}

} // namespace EncryptionMode
