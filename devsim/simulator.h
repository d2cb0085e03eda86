#pragma once

#include "world_store.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Devsim {

// What one simulated library keeps of the world: the store of the folder in
// use, and the mutex that serialises the library's calls from the program's
// threads.
class TSimulator {
public:
    std::mutex Mutex;

    // The store of the folder that NORVEL_DEVSIM_HOME names now (tests give
    // each case its own folder within one process).
    TWorldStore& Store() {
        std::string home = TWorldStore::ResolveHome();
        if (!FStore || FStore->Home() != home)
            FStore = std::make_unique<TWorldStore>(std::move(home));
        return *FStore;
    }

private:
    std::unique_ptr<TWorldStore> FStore;
};

// A device's configured time passing; called without the mutex held.
void SleepMs(std::int64_t ms);

} // namespace Devsim
