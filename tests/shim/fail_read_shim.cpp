// Preloaded into the converter by the tests: reads of any file whose name
// contains FAILREAD fail with an I/O error from byte 100 on, as a failing
// disk would, or from the byte SHIM_READ_FAIL_AT names.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "fd_path.h"

namespace {

bool failingFile(int fd) {
    char path[PATH_MAX];
    return descriptorPath(fd, path) && strstr(path, "FAILREAD") != nullptr;
}

off_t failingFrom() {
    const char* text = getenv("SHIM_READ_FAIL_AT");
    return text != nullptr ? static_cast<off_t>(strtoll(text, nullptr, 10)) : 100;
}

}  // namespace

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    static Pread real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread64"));
    const off_t failAt = failingFrom();
    if (failingFile(fd) && offset + static_cast<off_t>(count) > failAt) {
        if (offset >= failAt) {
            errno = EIO;
            return -1;
        }
        count = static_cast<size_t>(failAt - offset);
    }
    return real(fd, buffer, count, offset);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return pread64(fd, buffer, count, offset);
}
