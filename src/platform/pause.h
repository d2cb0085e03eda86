#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Platform {

// The program's own pause, on the program's clock. On the GUI thread the
// windows keep painting and the program's timers and posted messages keep
// running, but user input waits until the pause is over; on any other thread,
// and in a program without windows, it is the clock's plain pause.
void Pause(std::uint32_t milliseconds);

// On the GUI thread, processes the events that are due except user input,
// for a wait that is to keep the windows painting; elsewhere nothing.
void ProcessEventsWithoutInput();

// How long the GUI thread went without processing its events, for the
// benchmark that watches it. Off (and free) unless turned on; device calls
// are timed only when it is on before the device libraries are loaded.
namespace GuiStalls {

void Enable();
bool Enabled();

// The longest time, in real milliseconds, that one of the program's pauses
// kept the GUI thread from processing events.
void RecordPauseGap(double milliseconds);
// A device library call made on the GUI thread and how long it took.
void RecordDeviceCall(const char* name, double milliseconds);

struct TReport {
    double LongestPauseGapMs = 0;
    // Calls on the GUI thread by name: the worst time and how many there were.
    struct TCall {
        double WorstMs = 0;
        int Count = 0;
    };
    std::map<std::string, TCall> DeviceCalls;
};
// What was recorded since the last call; starts anew.
TReport Take();

// Times a device call made on the GUI thread while it lives.
class TDeviceCallTimer {
public:
    explicit TDeviceCallTimer(const char* name);
    ~TDeviceCallTimer();
    TDeviceCallTimer(const TDeviceCallTimer&) = delete;
    TDeviceCallTimer& operator=(const TDeviceCallTimer&) = delete;

private:
    const char* FName;
    std::int64_t FStartNs = -1;
};

} // namespace GuiStalls

} // namespace Platform
