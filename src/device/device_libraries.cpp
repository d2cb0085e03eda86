/*
 * Loads the remote device library and the CAN driver library at run time and fills one table of
 * function pointers for each. The function lists expand into entry arrays that pair a symbol name
 * with a small function storing its address in the right member. LoadModule walks such an array,
 * and only after it succeeds does the caller run the library's own initialisation through the
 * filled table. The module handles decide whether a load or unload has anything to do, so callers
 * elsewhere must load a library before they call through its table.
 */
#include "device_libraries.h"

#include "core/debug_trace.h"
#include "core/exceptions.h"
#include "platform/dynamic_library.h"
#include "platform/pause.h"

#include <QString>

#include <array>

TRemoteFunctions RemoteLib;
TBusFunctions BusLib;

const std::string BusLibraryFileName = Platform::SharedLibraryFileName("buslib32");
const std::string RemoteLibraryFileName = Platform::SharedLibraryFileName("revavi");

namespace {

// Null means not loaded. A load that fails to open the library leaves its handle null, so the next
// request tries again.
void* RemoteModule = nullptr;
void* BusModule = nullptr;

// Fill knows the member and its type, which lets LoadModule treat entries of different signatures
// alike.
template <typename Table> struct TEntry {
    const char* Name; // nullptr: an entry that stays empty
    void (*Fill)(Table& table, void* address);
};

// Nothing checks the cast: the type must match the signature the library really exports.
template <typename Function> Function As(void* address) {
    return reinterpret_cast<Function>(address);
}

// An entry that times its calls on the GUI thread, for the benchmark that
// watches how long the window goes without processing its events.
template <typename Function, const char* Name> struct TTimedEntry;
template <typename Result, typename... Arguments, const char* Name>
struct TTimedEntry<Result (*)(Arguments...), Name> {
    // One slot for each pair of signature and name. Without Name, two functions of the same
    // signature would share it and call the same address.
    static inline Result (*Original)(Arguments...) = nullptr;
    static Result Call(Arguments... arguments) {
        const Platform::GuiStalls::TDeviceCallTimer timer(Name);
        return Original(arguments...);
    }
};

// The choice is made while the table is filled; enabling the measurement later does not change
// entries already stored.
template <typename Function, const char* Name> Function Entry(void* address) {
    const auto function = As<Function>(address);
    if (!Platform::GuiStalls::Enabled())
        return function;
    TTimedEntry<Function, Name>::Original = function;
    return &TTimedEntry<Function, Name>::Call;
}

// The names become arrays because a string literal cannot be a template argument. The CAN driver's
// arrays are called after the member, which is unique, while one symbol name may fill two entries.
#define NVR_NAME(name) constexpr char name##_Name[] = #name;
NVR_FUNCTION_LIST(NVR_NAME)
#undef NVR_NAME
#define BUS_NAME(name, member) constexpr char member##_Name[] = #name;
#define BUS_NO_NAME(...)
BUS_FUNCTION_LIST(BUS_NAME, BUS_NO_NAME, BUS_NO_NAME, BUS_NO_NAME)
#undef BUS_NAME
#undef BUS_NO_NAME

const TEntry<TRemoteFunctions> RemoteEntries[] = {
#define NVR_ENTRY(name)                                                                            \
    {#name, [](TRemoteFunctions& t, void* a) {                                                     \
         t.name = Entry<name##_t, name##_Name>(a);                                                 \
     }},
    NVR_FUNCTION_LIST(NVR_ENTRY)
#undef NVR_ENTRY
};
// RemoteFunctionNames indexes this array up to RemoteFunctionCount, so a differing count would
// read past its end.
static_assert(std::size(RemoteEntries) == RemoteFunctionCount);

// Called functions go through Entry and can be timed, unused ones are only cast and stored, and
// empty ones have no Fill, so LoadModule must skip them.
const TEntry<TBusFunctions> BusEntries[] = {
#define BUS_CALLED(name, member)                                                                   \
    {#name, [](TBusFunctions& t, void* a) {                                                        \
         t.member = Entry<name##_t, member##_Name>(a);                                             \
     }},
#define BUS_UNUSED(name, member)                                                                   \
    {#name, [](TBusFunctions& t, void* a) {                                                        \
         t.member = As<busUnused_t>(a);                                                            \
     }},
#define BUS_EMPTY(member) {nullptr, nullptr},
    BUS_FUNCTION_LIST(BUS_CALLED, BUS_UNUSED, BUS_UNUSED, BUS_EMPTY)
#undef BUS_CALLED
#undef BUS_UNUSED
#undef BUS_EMPTY
};
static_assert(std::size(BusEntries) == BusFunctionCount);

std::string Hex8(std::uint32_t code) {
    return QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toStdString();
}

// Loads a module and fills its table; returns with the handle set also when a
// name is missing, so a later request does not try again.
template <typename Table, size_t N>
void LoadModule(void*& module, Table& table, const TEntry<Table> (&entries)[N],
                const std::string& fileName, const char* loadMessage, const char* missingMessage) {
    const Platform::LibraryLoadResult loaded = Platform::LoadLibraryByName(fileName);
    if (!loaded.Handle) {
        DebugTraceAlways("%s", loaded.ErrorText.c_str());
        // Both load messages end in an open "(Error 0x"; code 126 completes it as "(Error
        // 0x0000007e)".
        throw ELibraryLoadError(loadMessage + Hex8(loaded.ErrorCode) + ")");
    }
    module = loaded.Handle;
    for (const TEntry<Table>& entry : entries) {
        if (!entry.Name)
            continue;
        void* address = Platform::ResolveLibrarySymbol(module, entry.Name);
        // Stops at the first missing name: entries before it are filled, those after it keep their
        // former value.
        if (!address)
            throw ELibraryLoadError(
                QString::fromLatin1(missingMessage).arg(QLatin1String(entry.Name)).toStdString());
        entry.Fill(table, address);
    }
}

} // namespace

void LoadRemoteLibrary() {
    if (RemoteModule)
        return;
    LoadModule(RemoteModule, RemoteLib, RemoteEntries, RemoteLibraryFileName,
               "Can not load REVAVI.DLL  - is it correctly installed? (Error 0x",
               "REVAVI: function %1 not found.");
    RemoteLib.nvrInitializeLibrary();
}

void LoadBusLibrary() {
    if (BusModule)
        return;
    LoadModule(BusModule, BusLib, BusEntries, BusLibraryFileName,
               "Can not load the CAN driver - is it correctly installed? (Error 0x",
               "BUSLIB: function %1 not found.");
    BusLib.busInitializeLibrary();
}

int UnloadBusLibrary() {
    if (!BusModule)
        return 0;
    // The entry can be null after a load that stopped at a missing name. The call has to come
    // before FreeLibrary, as its code lies in the module.
    if (BusLib.busUnloadLibrary)
        BusLib.busUnloadLibrary();
    if (BusLib.busUnloadLibrary)
        BusLib.busUnloadLibrary();
    Platform::FreeLibrary(BusModule);
    BusModule = nullptr;
    return 0;
}

void RefreshBusDriver() {
    UnloadBusLibrary();
    LoadBusLibrary();
}

// Also true after a load that stopped at a missing name, since the handle is kept then.
bool RemoteLibraryLoaded() {
    return RemoteModule != nullptr;
}

bool BusLibraryLoaded() {
    return BusModule != nullptr;
}

// Built on the first call and kept for the program's lifetime. The array has no terminator, so
// callers count to RemoteFunctionCount.
const char* const* RemoteFunctionNames() {
    static const auto names = [] {
        std::array<const char*, RemoteFunctionCount> result{};
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = RemoteEntries[i].Name;
        return result;
    }();
    return names.data();
}

// A nullptr marks an empty entry here, not the end; go on to BusFunctionCount.
const char* const* BusFunctionNames() {
    static const auto names = [] {
        std::array<const char*, BusFunctionCount> result{};
        for (size_t i = 0; i < result.size(); ++i)
            result[i] = BusEntries[i].Name;
        return result;
    }();
    return names.data();
}

void UnloadAllLibrariesForTesting() {
    // Comes before the table is cleared, because the driver's unload call is made through it.
    UnloadBusLibrary();
    BusLib = TBusFunctions{};
    Platform::FreeLibrary(RemoteModule);
    RemoteModule = nullptr;
    RemoteLib = TRemoteFunctions{};
}
