#pragma once

#include <cstdint>

class TVelmFlash;

// Waits for the session's last item while the window keeps processing its
// messages: true once the item is done, false when the limit (on the
// program's clock) ran out first; the item is then given up, and the caller
// goes on with the status the session holds.
bool WaitForSession(TVelmFlash& session, std::uint64_t limitMs = 5000);

// The status of a step whose wait ran out: the device did not answer in time.
// No library status has this value (theirs are 0 or negative); it is the
// time-out code of the system's waits, 0x102.
inline constexpr std::int32_t SessionWaitTimedOut = 0x102;

// Waits as WaitForSession does and gives the step's status: the session's
// status when its item is done, SessionWaitTimedOut when the limit ran out,
// so that a device that does not answer is never taken for one that agreed.
std::int32_t WaitForSessionStatus(TVelmFlash& session, std::uint64_t limitMs = 5000);
