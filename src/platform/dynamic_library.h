#pragma once

#include <cstdint>
#include <string>

namespace Platform {

// Loading of shared libraries by file name through the system's library search
// (the executable's run path, LD_LIBRARY_PATH, the system folders; never the
// current directory).
struct LibraryLoadResult {
    void* Handle = nullptr;
    // Error code in the numbering the program reports ("Error 0x%8.8x"):
    // 126 module not found, 193 not a loadable library, 127 an unresolved
    // dependency, 5 access denied, 1114 any other failure; 0 on success.
    std::uint32_t ErrorCode = 0;
    // The loader's own description of the failure.
    std::string ErrorText;
};

// The platform's file name of a library with the given base name:
// "revavi" becomes "librevavi.so".
std::string SharedLibraryFileName(const std::string& baseName);

LibraryLoadResult LoadLibraryByName(const std::string& fileName);
// The exported entry point with exactly this name, or nullptr.
void* ResolveLibrarySymbol(void* handle, const char* name);
void FreeLibrary(void* handle);

// Tests load deliberately broken libraries from a folder of their own; an
// empty folder restores the system's search. Not for use by the program.
void SetLibraryDirectoryForTesting(const std::string& directory);

} // namespace Platform
