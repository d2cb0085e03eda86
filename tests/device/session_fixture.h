/*
 * Binds a table of function pointers to the controls exported by the scripted library, so a test
 * steers the same loaded copy that the program calls. Load must succeed before a pointer is used,
 * as all of them start as null. The scripted state lives in the library and not in this table, so
 * Reset is what separates one test from the next.
 */
#pragma once

// Loads the scripted remote device library and gives the tests its controls.

#include "device/device_libraries.h"
#include "platform/dynamic_library.h"

#include <QTest>

#include <dlfcn.h>

struct TFakeLibrary {
    void (*Reset)() = nullptr;
    void (*SetStatus)(const char*, int) = nullptr;
    void (*QueueOpenStatus)(int) = nullptr;
    void (*QueueScanStatus)(int) = nullptr;
    void (*QueueScanResult)(int, const char*, int, int, int) = nullptr;
    void (*LastScanStart)(int*, int*, int*) = nullptr;
    void (*Block)(const char*) = nullptr;
    void (*Release)(const char*) = nullptr;
    void (*WaitBlocked)() = nullptr;
    int (*BlockedNow)() = nullptr;
    int (*Calls)(const char*) = nullptr;
    void (*SetConfig)(const char*) = nullptr;
    void (*SetSampleCount)(int) = nullptr;
    void (*LastOpen)(char*, int, int*, int*) = nullptr;
    size_t (*Written)(char*, size_t) = nullptr;

    // Loads the library the way the program does and finds its controls.
    bool Load() {
        // A library that is already loaded would not be loaded again, so the old one has to go
        // before the folder changes.
        UnloadAllLibrariesForTesting();
        Platform::SetLibraryDirectoryForTesting(NORVEL_TEST_LIBS "/session");
        LoadRemoteLibrary();
        // RTLD_NOLOAD gives a handle only if this file is already loaded. That proves that the
        // program's loader took this library, and it gives access to the same state.
        void* handle = dlopen(NORVEL_TEST_LIBS "/session/librevavi.so", RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return false;
        const auto find = [handle](auto& function, const char* name) {
            function =
                reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            return function != nullptr;
        };
        // The chain ends at the first missing name, and the pointers after it are not looked up.
        const bool found =
            find(Reset, "fakeReset") && find(SetStatus, "fakeSetStatus") &&
            find(QueueOpenStatus, "fakeQueueOpenStatus") &&
            find(QueueScanStatus, "fakeQueueScanStatus") && find(Block, "fakeBlock") &&
            find(Release, "fakeRelease") && find(WaitBlocked, "fakeWaitBlocked") &&
            find(BlockedNow, "fakeBlockedNow") && find(Calls, "fakeCalls") &&
            find(SetConfig, "fakeSetConfig") && find(SetSampleCount, "fakeSetSampleCount") &&
            find(LastOpen, "fakeLastOpen") && find(Written, "fakeWritten");
        const bool scanScriptFound = find(QueueScanResult, "fakeQueueScanResult") &&
                                     find(LastScanStart, "fakeLastScanStart");
        // Balances the dlopen above. The pointers stay valid only until the loader unloads the
        // library.
        dlclose(handle); // the loader keeps its own reference
        return found && scanScriptFound;
    }
};
