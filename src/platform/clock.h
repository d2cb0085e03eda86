#pragma once

#include <atomic>
#include <cstdint>

namespace Platform {

// The program's tick counter and pause. Tests install a clock that runs
// faster than real time, so long waits keep their values in the program but
// take milliseconds in a test.
class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds since an arbitrary start.
    virtual std::uint64_t TickCount() = 0;
    virtual void Sleep(std::uint32_t milliseconds) = 0;
    // How many milliseconds of real time a period of the program's time
    // takes: what a timer of that period is set to.
    virtual int RealInterval(int milliseconds) { return milliseconds; }
};

// The clock in use; the real one unless a test installed another.
TClock& Clock();

// Installs a clock (nullptr: the real one again). The caller keeps ownership
// and keeps it alive while it is installed.
void SetClock(TClock* clock);

// Real time multiplied by a factor; a pause of n ms takes n / factor ms of
// real time.
class TScaledClock : public TClock {
public:
    explicit TScaledClock(double factor);
    std::uint64_t TickCount() override;
    void Sleep(std::uint32_t milliseconds) override;
    int RealInterval(int milliseconds) override;

private:
    double FFactor;
    std::uint64_t FStartNs;
};

// Real time in which a pause returns at once and moves the clock on: long
// pauses cost nothing, and waits for real work keep their real length.
class TInstantPauseClock : public TClock {
public:
    TInstantPauseClock();
    std::uint64_t TickCount() override;
    void Sleep(std::uint32_t milliseconds) override;

private:
    std::uint64_t FStartNs;
    std::atomic<std::uint64_t> FSlept{0};
};

// Like TInstantPauseClock, but a pause moves on only the clock of the thread
// that paused: threads that wait side by side, each for its own device, do
// not cut each other's waits short.
class TThreadPauseClock : public TClock {
public:
    TThreadPauseClock();
    std::uint64_t TickCount() override;
    void Sleep(std::uint32_t milliseconds) override;

private:
    std::uint64_t FStartNs;
};

// Time that passes only through pauses: a pause returns at once and moves the
// clock on, so a sequence of pauses always takes exactly as long as it says.
class TVirtualClock : public TClock {
public:
    std::uint64_t TickCount() override;
    void Sleep(std::uint32_t milliseconds) override;

private:
    std::atomic<std::uint64_t> FNow{0};
};

} // namespace Platform
