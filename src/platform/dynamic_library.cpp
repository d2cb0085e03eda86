/*
 * Wraps dlopen, dlsym and dlclose, and derives a numeric error code from the loader's message,
 * since dlerror gives only text. A load settles its path under a mutex, because another thread may
 * change the test folder, and opens the library after releasing it. The handle then serves the
 * symbol lookups and goes to FreeLibrary at the end; both accept the null handle of a failed load.
 */
#include "dynamic_library.h"

#include <dlfcn.h>
#include <mutex>

namespace Platform {
namespace {

std::mutex& DirectoryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& TestDirectory() {
    static std::string directory;
    return directory;
}

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The first match wins, so the order of the tests counts. Text that matches none of them, such as
// a translated message, ends as 1114.
std::uint32_t ErrorCodeFor(const std::string& text) {
    if (Contains(text, "No such file or directory"))
        return 126;
    if (Contains(text, "Permission denied"))
        return 5;
    // RTLD_NOW brings this up during the load; with lazy binding a missing function would show
    // only at its first call.
    if (Contains(text, "undefined symbol"))
        return 127;
    if (Contains(text, "invalid ELF header") || Contains(text, "wrong ELF class") ||
        Contains(text, "file too short") || Contains(text, "not a dynamic") ||
        Contains(text, "ELF load command"))
        return 193;
    return 1114;
}

} // namespace

std::string SharedLibraryFileName(const std::string& baseName) {
    return "lib" + baseName + ".so";
}

LibraryLoadResult LoadLibraryByName(const std::string& fileName) {
    std::string path = fileName;
    {
        std::lock_guard lock(DirectoryMutex());
        if (!TestDirectory().empty())
            path = TestDirectory() + "/" + fileName;
    }
    LibraryLoadResult result;
    // A name without a slash makes dlopen() use the system's search, which
    // never includes the current directory.
    result.Handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!result.Handle) {
        // dlerror clears the message it returns, so it is called once and the result kept.
        const char* text = ::dlerror();
        result.ErrorText = text ? text : "unknown loader error";
        result.ErrorCode = ErrorCodeFor(result.ErrorText);
    }
    return result;
}

void* ResolveLibrarySymbol(void* handle, const char* name) {
    if (!handle)
        return nullptr;
    return ::dlsym(handle, name);
}

void FreeLibrary(void* handle) {
    if (handle)
        ::dlclose(handle);
}

void SetLibraryDirectoryForTesting(const std::string& directory) {
    std::lock_guard lock(DirectoryMutex());
    TestDirectory() = directory;
}

} // namespace Platform
