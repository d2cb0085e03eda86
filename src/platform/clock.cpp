/*
 * Keeps the process-wide clock behind one atomic pointer, which starts at the real clock, and
 * implements the clocks that can take its place. All but the virtual clock derive their ticks from
 * the steady clock, so setting the system's date does not move them. The replacements count from
 * their construction and the real clock from the steady clock's own epoch, so ticks taken before
 * and after a SetClock cannot be compared.
 */
#include "clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace Platform {
namespace {

std::uint64_t SteadyNanoseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

class TRealClock : public TClock {
public:
    std::uint64_t TickCount() override { return SteadyNanoseconds() / 1000000; }
    void Sleep(std::uint32_t milliseconds) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

TRealClock RealClock;
std::atomic<TClock*> CurrentClock{&RealClock};

} // namespace

TClock& Clock() {
    return *CurrentClock.load(std::memory_order_acquire);
}

void SetClock(TClock* clock) {
    // The release store pairs with the acquire load in Clock(): a thread that sees the new pointer
    // also sees the clock behind it fully constructed.
    CurrentClock.store(clock ? clock : &RealClock, std::memory_order_release);
}

TScaledClock::TScaledClock(double factor) : FFactor(factor), FStartNs(SteadyNanoseconds()) {}

std::uint64_t TScaledClock::TickCount() {
    // At factor 100, 50 ms of real time read as 50,000,000 * 100 / 1e6 = 5000 ticks.
    return static_cast<std::uint64_t>(double(SteadyNanoseconds() - FStartNs) * FFactor / 1e6);
}

void TScaledClock::Sleep(std::uint32_t milliseconds) {
    // Counted in nanoseconds so that short pauses survive the division: 1 ms at factor 100 is
    // 10,000 ns.
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(static_cast<std::int64_t>(milliseconds * 1e6 / FFactor)));
}

TInstantPauseClock::TInstantPauseClock() : FStartNs(SteadyNanoseconds()) {}

int TScaledClock::RealInterval(int milliseconds) {
    // The cast truncates, so 5 ms at factor 100 would give 0, and a Qt timer set to 0 fires on
    // every round of the event loop.
    return std::max(1, static_cast<int>(milliseconds / FFactor));
}

std::uint64_t TInstantPauseClock::TickCount() {
    return (SteadyNanoseconds() - FStartNs) / 1000000 + FSlept.load();
}

void TInstantPauseClock::Sleep(std::uint32_t milliseconds) {
    FSlept += milliseconds;
    std::this_thread::yield();
}

namespace {
// What the calling thread has paused on a TThreadPauseClock.
thread_local std::uint64_t ThreadSlept = 0;
} // namespace

TThreadPauseClock::TThreadPauseClock() : FStartNs(SteadyNanoseconds()) {}

std::uint64_t TThreadPauseClock::TickCount() {
    // ThreadSlept belongs to the thread, not to this object, so only ticks taken on the same
    // thread can be compared.
    return (SteadyNanoseconds() - FStartNs) / 1000000 + ThreadSlept;
}

void TThreadPauseClock::Sleep(std::uint32_t milliseconds) {
    ThreadSlept += milliseconds;
    std::this_thread::yield();
}

std::uint64_t TVirtualClock::TickCount() {
    return FNow.load();
}

void TVirtualClock::Sleep(std::uint32_t milliseconds) {
    FNow += milliseconds;
    std::this_thread::yield();
}

} // namespace Platform
