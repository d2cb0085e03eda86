#pragma once

// The serial numbers a command is given, read in one place: single serial
// numbers, ranges ("10001-10040") and lists ("10001,10003"), mixed.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <set>
#include <vector>

// The most serial numbers one range names: a range wider than this is a
// typing mistake (a digit too many) rather than a fleet.
inline constexpr std::uint32_t MaxRangeSerials = 100000;

// A serial number; a usage error (TUsageError) for any other text.
std::uint32_t ParseSerial(const QString& text);

// The serial numbers of the texts, each a serial number, a range or a list
// of them, in the order given, each once. A reversed range, one of more
// than MaxRangeSerials serial numbers and any other text are usage errors.
std::vector<std::uint32_t> ParseSerials(const QStringList& texts);

// The devices a command works with: the serial numbers it names, or with
// --all every device (on its channels, with --lan also on the LAN, of one
// product with --product), less the ones --exclude names.
struct TSelection {
    bool All = false;
    bool Lan = false;
    QString Product;                    // with All: the product number as given
    std::vector<std::uint32_t> Serials; // without All
    std::set<std::uint32_t> Excluded;

    // One device named by its serial number, nothing more: the commands of
    // one device keep their single-device form for it.
    bool OneDevice() const { return !All && Serials.size() == 1; }
};
