#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// Product numbers: an EAN-13 carried as two words of decimal nibbles, digits
// 1-5 in the high word and digits 6-13 in the low word.
inline constexpr std::uint32_t MakerEanHigh = 0x20555;

inline constexpr std::uint32_t EanCorvanePlusHs = 0x10001014;
inline constexpr std::uint32_t EanCorvanePlus3xHs = 0x10001021;
inline constexpr std::uint32_t EanCorvanePlusHsHs = 0x10001038;
inline constexpr std::uint32_t EanCorvanePlus = 0x10001045;
inline constexpr std::uint32_t EanHallgardLink3 = 0x10001052;
inline constexpr std::uint32_t EanCorvaneV2 = 0x10001069;
inline constexpr std::uint32_t EanCorvaneV2b = 0x10001076;
inline constexpr std::uint32_t EanTesselLightHs = 0x10001083;
inline constexpr std::uint32_t EanTesl = 0x10902113;
inline constexpr std::uint32_t EanTeslMfg = 0x10902120;
inline constexpr std::uint32_t EanTeslUnnamed = 0x10902137;
inline constexpr std::uint32_t EanTeslEvk = 0x10902144;

// One of the twelve known products.
bool IsKnownProduct(std::uint32_t eanLow);

// The name shown for a low word of the maker; "(Unknown product name)" for
// one without a name of its own.
QString ProductName(std::uint32_t eanLow);

// Whether the device list shows a channel with this product number: the
// known products of the maker, or with anyDevice ("-anydevice") every
// product of the maker.
bool IsListedProduct(std::uint32_t eanHigh, std::uint32_t eanLow, bool anyDevice);

// The product number as its digits grouped 2-5-5-1 ("20-55510-00104-5").
QString EanText(std::uint32_t eanHigh, std::uint32_t eanLow);

// A product number as a person types it: the EAN-13 as printed, with its
// hyphens ("20-55510-00104-5") or without them, or the low word's eight digits
// ("10001045") of one of the maker's numbers. Nothing for any other text, and
// for a number whose check digit does not match: a mistyped digit would
// otherwise name a product that no device is.
struct TProductNumber {
    std::uint32_t EanHigh = 0;
    std::uint32_t EanLow = 0;
};
std::optional<TProductNumber> ParseProductNumber(QStringView text);

// Model groups that decide which pages the editor shows: A to C wireless
// (B with CAN traffic encryption), D the Ethernet family; 0 for none.
enum TProductGroup : char { GroupNone = 0, GroupA = 'A', GroupB = 'B', GroupC = 'C', GroupD = 'D' };
TProductGroup ProductGroup(std::uint32_t eanLow);
