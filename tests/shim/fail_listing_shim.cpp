// Preloaded into the converter by the tests: reading a directory fails with
// an I/O error after as many entries (besides . and ..) as the environment
// variable KRIVELAN_LISTING_FAILS_AFTER says, as a failing disk would.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool isDotEntry(const dirent* entry) { return strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0; }

}  // namespace

extern "C" dirent* readdir(DIR* directory) {
    using Readdir = dirent* (*)(DIR*);
    static Readdir real = reinterpret_cast<Readdir>(dlsym(RTLD_NEXT, "readdir"));
    static long handedOut = 0;
    const char* limit = getenv("KRIVELAN_LISTING_FAILS_AFTER");
    dirent* entry = real(directory);
    if (limit == nullptr || entry == nullptr || isDotEntry(entry)) return entry;
    if (handedOut >= strtol(limit, nullptr, 10)) {
        errno = EIO;
        return nullptr;
    }
    ++handedOut;
    return entry;
}
