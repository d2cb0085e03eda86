#pragma once

#include <cstdint>

class TVelmFlash;

// Waits for the session's last item while the window keeps processing its
// messages: true once the item is done, false when the limit (on the
// program's clock) ran out first; the item is then given up, and the caller
// goes on with the status the session holds.
bool WaitForSession(TVelmFlash& session, std::uint64_t limitMs = 5000);
