/*
 * Pauses on the installed clock without freezing the windows, and records how long the GUI thread
 * was held up. On that thread Pause alternates between processing events and short sleeps;
 * elsewhere it sleeps once. The sleeps and the device calls timed by TDeviceCallTimer go into one
 * report behind a mutex, which Take hands over and empties. Pause lengths follow the installed
 * clock, while the recorded times come from the steady clock and stay real.
 */
#include "pause.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <utility>

namespace Platform {

namespace {

// Between two rounds of event processing the pause sleeps at most this long,
// so that the window repaints as often as a user notices.
constexpr std::uint32_t SliceMs = 10;

bool OnGuiThread() {
    // The class is asked for by name, so no QtGui header is needed. A QApplication passes too, as
    // it derives from QGuiApplication; a plain QCoreApplication does not.
    const QCoreApplication* application = QCoreApplication::instance();
    return application && application->inherits("QGuiApplication") &&
           QThread::currentThread() == application->thread();
}

std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double MsSince(std::int64_t startNs) {
    return double(NowNs() - startNs) / 1e6;
}

std::atomic<bool> StallsEnabled{false};
std::mutex StallsMutex;
GuiStalls::TReport Stalls;

} // namespace

void Pause(std::uint32_t milliseconds) {
    if (!OnGuiThread()) {
        Clock().Sleep(milliseconds);
        return;
    }
    const std::uint64_t start = Clock().TickCount();
    const bool watched = GuiStalls::Enabled();
    for (;;) {
        // Events come before the time check, so even a pause of 0 ms processes them once.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Measured anew after the events, because their handlers use up part of the pause. If they
        // take no time and the sleeps are exact, 25 ms become sleeps of 10, 10 and 5.
        const std::uint64_t elapsed = Clock().TickCount() - start;
        if (elapsed >= milliseconds)
            return;
        const std::int64_t sleptFrom = watched ? NowNs() : 0;
        Clock().Sleep(std::uint32_t(std::min<std::uint64_t>(milliseconds - elapsed, SliceMs)));
        if (watched)
            GuiStalls::RecordPauseGap(MsSince(sleptFrom));
    }
}

void ProcessEventsWithoutInput() {
    if (OnGuiThread())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

namespace GuiStalls {

void Enable() {
    StallsEnabled = true;
}

bool Enabled() {
    return StallsEnabled;
}

void RecordPauseGap(double milliseconds) {
    const std::lock_guard lock(StallsMutex);
    Stalls.LongestPauseGapMs = std::max(Stalls.LongestPauseGapMs, milliseconds);
}

void RecordDeviceCall(const char* name, double milliseconds) {
    const std::lock_guard lock(StallsMutex);
    TReport::TCall& call = Stalls.DeviceCalls[name];
    call.WorstMs = std::max(call.WorstMs, milliseconds);
    ++call.Count;
}

TReport Take() {
    const std::lock_guard lock(StallsMutex);
    return std::exchange(Stalls, TReport{});
}

TDeviceCallTimer::TDeviceCallTimer(const char* name) : FName(name) {
    // Decided once, here: otherwise FStartNs stays -1 and the destructor records nothing, even if
    // Enable is called in between.
    if (Enabled() && OnGuiThread())
        FStartNs = NowNs();
}

TDeviceCallTimer::~TDeviceCallTimer() {
    if (FStartNs >= 0)
        RecordDeviceCall(FName, MsSince(FStartNs));
}

} // namespace GuiStalls

} // namespace Platform
