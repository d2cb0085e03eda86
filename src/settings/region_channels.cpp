#include "region_channels.h"

#include <cstdint>

namespace {

// Transmit power per region and channel; NotAllowed marks a channel that the
// region does not allow. Only that distinction is used.
constexpr std::int16_t NotAllowed = 32767;
constexpr std::int16_t ChannelPower[5][15] = {
    // 0   1   2   3   4   5   6   7   8   9  10  11  12          13          14
    {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, NotAllowed}, // Japan (TELEC)
    {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, NotAllowed}, // Europe (ETSI)
    {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, NotAllowed, NotAllowed, NotAllowed}, // FCC
    {20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, NotAllowed, NotAllowed, NotAllowed}, // World
    {20, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, NotAllowed, NotAllowed, NotAllowed},            // China
};

} // namespace

bool ChannelAllowed(int regionCode, int channel) {
    if (regionCode < 0 || regionCode > 4 || channel < 0 || channel > 14)
        return false;
    return ChannelPower[regionCode][channel] != NotAllowed;
}
