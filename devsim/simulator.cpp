/*
 * Blocks the calling thread for the given milliseconds; zero or less returns at once.
 */
#include "simulator.h"

#include <chrono>
#include <thread>

namespace Devsim {

void SleepMs(std::int64_t ms) {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace Devsim
