// Preloaded into the converter by the tests: reads of any file whose name
// contains FAILREAD fail with an I/O error from byte 100 on, as a failing
// disk would.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "fd_path.h"

namespace {

bool failingFile(int fd) {
    char path[PATH_MAX];
    return descriptorPath(fd, path) && strstr(path, "FAILREAD") != nullptr;
}

}  // namespace

extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    static Pread real = reinterpret_cast<Pread>(dlsym(RTLD_NEXT, "pread64"));
    if (failingFile(fd) && offset + static_cast<off_t>(count) > 100) {
        if (offset >= 100) {
            errno = EIO;
            return -1;
        }
        count = static_cast<size_t>(100 - offset);
    }
    return real(fd, buffer, count, offset);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return pread64(fd, buffer, count, offset);
}
