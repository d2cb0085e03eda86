#pragma once

#include <cstdint>
#include <vector>

// Smooths signal strength readings (dBm, negative) with a moving box average
// over the last accepted readings, clamps the result into the band
// MinValue..MaxValue and gives its position in that band as a percentage.
class TRSSIBoxFilter {
public:
    // A window shorter than one reading is taken as one. Both ends of the band
    // fit 8 bits and MinValue lies below MaxValue.
    TRSSIBoxFilter(std::int32_t windowLength, std::int32_t maxValue, std::int32_t minValue);

    // A reading of 0 means "no reading" and is ignored.
    void AddSample(std::int8_t sample);
    // The smoothed value clamped into the band; MinValue before any reading.
    std::int8_t GetAverage() const;
    // 0 to 100.
    int GetPercent() const;

private:
    std::vector<std::int8_t> Samples; // 0 marks a slot never filled
    std::int32_t Index = 0;           // slot the next reading overwrites
    std::int32_t WindowLength;
    std::int32_t MaxValue;
    std::int32_t MinValue;
};
