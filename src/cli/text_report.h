#pragma once

// The text output: lines for a person. What went wrong with a device that
// show could not read, a list that found nothing and a run that ended go to
// standard error; the rest to standard output. The lines carry the texts as
// they are: whoever writes them escapes their control characters.

#include "cli/report.h"

#include <QString>

#include <functional>

class TTextReport {
public:
    enum class TStream { Out, Err };
    using TSink = std::function<void(TStream stream, const QString& line)>;

    explicit TTextReport(TSink sink) : FSink(std::move(sink)) {}

    // The whole run; of a run that showed its devices as they finished,
    // what follows them.
    void Run(const TRunReport& report) const;
    // One device's lines, as a run of that form shows them. The readings
    // of show stand apart by an empty line.
    void Device(TRunReport::TForm form, const TDeviceReport& device) const;
    // The closing line of a run of many devices: how many had each outcome.
    void Counts(const TOutcomeCounts& counts) const;
    // list's table: its heading, then a row per device.
    void ListHeading() const;
    void Listed(const TListedDevice& device) const;

private:
    void Out(const QString& line) const { FSink(TStream::Out, line); }
    void Err(const QString& line) const { FSink(TStream::Err, line); }
    void Outcome(const TDeviceReport& device) const;
    void Reading(const TDeviceReport& device) const;
    void Versions(const TDeviceReport& device) const;

    TSink FSink;
    mutable int FReadings = 0;
};
