/*
 * Looks product numbers up in one fixed table by their low word, and converts them to and from
 * text. The lookups go through Find, which gives null for a low word that is not listed, so each
 * caller chooses its own fallback. The text conversions rely on each decimal digit filling one
 * nibble: shifts and masks split or join the digits without decimal arithmetic.
 */
#include "products.h"

namespace {

struct TProduct {
    std::uint32_t EanLow;
    // Null for a product that is known but has no name; ProductName then gives the placeholder.
    const char* Name;
    TProductGroup Group;
};

constexpr TProduct Products[] = {
    {EanCorvanePlusHs, "Norvel Corvane Plus HS", GroupA},
    {EanCorvanePlus3xHs, "Norvel Corvane Plus 3xHS", GroupA},
    {EanCorvanePlusHsHs, "Norvel Corvane Plus HS/HS", GroupA},
    {EanCorvanePlus, "Norvel Corvane Plus", GroupB},
    {EanHallgardLink3, "Hallgard Link3", GroupB},
    {EanCorvaneV2, "Norvel Corvane v2", GroupC},
    {EanCorvaneV2b, "Norvel Corvane v2", GroupC},
    {EanTesselLightHs, "Norvel Tessel Light HS", GroupD},
    {EanTesl, "Norvel Tesl", GroupD},
    {EanTeslMfg, "Norvel Tesl mfg", GroupD},
    {EanTeslUnnamed, nullptr, GroupNone},
    {EanTeslEvk, "Norvel Tesl Evk", GroupD},
};

const TProduct* Find(std::uint32_t eanLow) {
    for (const TProduct& product : Products)
        if (product.EanLow == eanLow)
            return &product;
    return nullptr;
}

} // namespace

bool IsKnownProduct(std::uint32_t eanLow) {
    return Find(eanLow) != nullptr;
}

QString ProductName(std::uint32_t eanLow) {
    const TProduct* product = Find(eanLow);
    return product && product->Name ? QString::fromLatin1(product->Name)
                                    : QStringLiteral("(Unknown product name)");
}

bool IsListedProduct(std::uint32_t eanHigh, std::uint32_t eanLow, bool anyDevice) {
    if (anyDevice)
        return true;
    return eanHigh == MakerEanHigh && IsKnownProduct(eanLow);
}

QString EanText(std::uint32_t eanHigh, std::uint32_t eanLow) {
    // 0x20555 and 0x10001045 split into 20, 55510, 00104 and 5: the second group joins three
    // digits of the high word to two of the low.
    return QString::asprintf("%.2x-%.5x-%.5x-%.1x", eanHigh >> 12,
                             ((eanHigh & 0xfff) << 8) | (eanLow >> 24), (eanLow >> 4) & 0xfffff,
                             eanLow & 0xf);
}

std::optional<TProductNumber> ParseProductNumber(QStringView text) {
    QString digits;
    if (text.size() == 8) {
        // The low word: the maker's five digits go before it.
        digits = QString::number(MakerEanHigh, 16) + text.toString();
    } else if (text.size() == 16) {
        // Hyphens only where the printed number has them.
        for (const qsizetype at : {2, 8, 14})
            if (text[at] != QLatin1Char('-'))
                return std::nullopt;
        // A further hyphen elsewhere leaves fewer than 13 digits and fails the size check below.
        digits = text.toString().remove(QLatin1Char('-'));
    } else {
        digits = text.toString();
    }
    if (digits.size() != 13)
        return std::nullopt;
    int sum = 0;
    std::uint64_t nibbles = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const char16_t c = digits[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // The weights 1 and 3 alternate over the first twelve digits: 2055510001045 gives 12 + 3 *
        // 11 = 45, so its check digit is 5.
        if (i < 12)
            sum += i % 2 == 0 ? digit : 3 * digit;
        nibbles = nibbles << 4 | std::uint64_t(digit);
    }
    // The outer remainder turns 10 into 0 when the sum is a multiple of ten.
    if ((10 - sum % 10) % 10 != digits[12].unicode() - u'0')
        return std::nullopt;
    return TProductNumber{std::uint32_t(nibbles >> 32), std::uint32_t(nibbles & 0xFFFFFFFFu)};
}

TProductGroup ProductGroup(std::uint32_t eanLow) {
    const TProduct* product = Find(eanLow);
    return product ? product->Group : GroupNone;
}
