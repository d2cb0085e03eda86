// Stand-in device libraries for the loader tests: every entry point of one
// library, each appending its name to the file that NORVEL_FAKE_LOG names.
// A variant that lacks an entry point hides it with a linker version script.

#include "device/api/bus_api.h"
#include "device/api/revavi_api.h"

#include <cstdio>
#include <cstdlib>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void Log(const char* name) {
    const char* path = std::getenv("NORVEL_FAKE_LOG");
    if (!path)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", name);
        std::fclose(file);
    }
}

} // namespace

#define FAKE_ENTRY(name)                                                                           \
    FAKE_EXPORT std::int32_t name() {                                                              \
        Log(#name);                                                                                \
        return 0;                                                                                  \
    }

#if defined(FAKE_REVAVI)
NVR_FUNCTION_LIST(FAKE_ENTRY)
#elif defined(FAKE_BUS)
#define FAKE_BUS_ENTRY(name, member) FAKE_ENTRY(name)
#define FAKE_BUS_SECOND(name, member)
#define FAKE_BUS_EMPTY(member)
BUS_FUNCTION_LIST(FAKE_BUS_ENTRY, FAKE_BUS_ENTRY, FAKE_BUS_SECOND, FAKE_BUS_EMPTY)
#endif
