#include "rssi_box_filter.h"

#include <algorithm>

TRSSIBoxFilter::TRSSIBoxFilter(std::int32_t windowLength, std::int32_t maxValue,
                               std::int32_t minValue)
    : WindowLength(std::max(windowLength, std::int32_t(1))), MaxValue(maxValue),
      MinValue(minValue) {
    Samples.assign(static_cast<std::size_t>(WindowLength), 0);
}

void TRSSIBoxFilter::AddSample(std::int8_t sample) {
    if (sample == 0)
        return;
    Samples[static_cast<std::size_t>(Index)] = sample;
    if (++Index == WindowLength)
        Index = 0;
}

std::int8_t TRSSIBoxFilter::GetAverage() const {
    std::int32_t sum = 0;
    std::int32_t count = 0;
    for (const std::int8_t sample : Samples) {
        if (sample != 0) {
            sum += sample;
            ++count;
        }
    }
    // Integer division truncates toward zero: -181 / 3 is -60. The mean of
    // 8-bit values always fits 8 bits again.
    const std::int32_t value = count == 0 ? MinValue : sum / count;
    if (value < MinValue)
        return static_cast<std::int8_t>(MinValue);
    if (value > MaxValue)
        return static_cast<std::int8_t>(MaxValue);
    return static_cast<std::int8_t>(value);
}

int TRSSIBoxFilter::GetPercent() const {
    const std::int32_t band = MaxValue - MinValue;
    if (band <= 0)
        return 0;
    // (average - MinValue) / band * 100, rounded with halves to the even
    // neighbour. Done in integers: in binary floating point 23 / 40 * 100
    // comes out just below 57.5 and would round down.
    const std::int32_t scaled = (GetAverage() - MinValue) * 100;
    std::int32_t percent = scaled / band;
    const std::int32_t twiceRest = 2 * (scaled % band);
    if (twiceRest > band || (twiceRest == band && percent % 2 != 0))
        ++percent;
    return std::clamp(percent, 0, 100);
}
