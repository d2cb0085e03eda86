/*
 * Looks up products by the low word of their number in one fixed table, which supplies the name,
 * the model group and the test for a known product. The high word is not part of the table, so
 * callers must check the maker separately.
 */
#include "products.h"

namespace {

struct TProduct {
    std::uint32_t EanLow;
    const char* Name;
    TProductGroup Group;
};

// A null name is allowed: that product counts as known, yet ProductName shows the fallback text
// for it.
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

// Each nibble is one decimal digit, so hexadecimal output prints the digits directly. For 0x20555
// and 0x10001045 the parts are 0x20, 0x555 joined with 0x10, 0x00104 and 5, giving
// "20-55510-00104-5".
QString EanText(std::uint32_t eanHigh, std::uint32_t eanLow) {
    return QString::asprintf("%.2x-%.5x-%.5x-%.1x", eanHigh >> 12,
                             ((eanHigh & 0xfff) << 8) | (eanLow >> 24), (eanLow >> 4) & 0xfffff,
                             eanLow & 0xf);
}

TProductGroup ProductGroup(std::uint32_t eanLow) {
    const TProduct* product = Find(eanLow);
    return product ? product->Group : GroupNone;
}
