#pragma once

#include "device/api/bus_api.h"
#include "device/api/revavi_api.h"

#include <string>

// Function table of the remote device library, filled in resolution order.
struct TRemoteFunctions {
#define NVR_TABLE_ENTRY(name) name##_t name = nullptr;
    NVR_FUNCTION_LIST(NVR_TABLE_ENTRY)
#undef NVR_TABLE_ENTRY
};

// Function table of the CAN driver library: 115 entries filled by name (two
// names fill two entries each) and four that stay empty.
struct TBusFunctions {
#define BUS_TABLE_CALLED(name, member) name##_t member = nullptr;
#define BUS_TABLE_UNUSED(name, member) busUnused_t member = nullptr;
#define BUS_TABLE_EMPTY(member) void* member = nullptr; // NOLINT(bugprone-macro-parentheses)
    BUS_FUNCTION_LIST(BUS_TABLE_CALLED, BUS_TABLE_UNUSED, BUS_TABLE_UNUSED, BUS_TABLE_EMPTY)
#undef BUS_TABLE_CALLED
#undef BUS_TABLE_UNUSED
#undef BUS_TABLE_EMPTY
};

inline constexpr int RemoteFunctionCount = 42;
inline constexpr int BusFunctionCount = 119;
inline constexpr int BusResolvedNameCount = 115;

// The process-wide tables. Written only by the loaders on the GUI thread and
// complete before a session's worker thread starts.
extern TRemoteFunctions RemoteLib;
extern TBusFunctions BusLib;

// File name of the CAN driver library, for the system's library search.
extern const std::string BusLibraryFileName;
extern const std::string RemoteLibraryFileName;

// Loads the remote device library once and initialises it; later calls return
// at once. Raises ELibraryLoadError.
void LoadRemoteLibrary();
// The same for the CAN driver library.
void LoadBusLibrary();
// Unloads the CAN driver library (its unload call runs twice); returns 0.
int UnloadBusLibrary();
// Unload and load again, so the driver enumerates its channels anew.
void RefreshBusDriver();

bool RemoteLibraryLoaded();
bool BusLibraryLoaded();

// The entry names of a table in resolution order; empty entries are nullptr.
const char* const* RemoteFunctionNames();
const char* const* BusFunctionNames();

// Tests start each case from unloaded libraries.
void UnloadAllLibrariesForTesting();
