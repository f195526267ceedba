// Preloaded into the converter by the tests: writes to its temporary XI
// files (platform/temporary_name.h, or files without a name, which the
// system shows as "#<inode> (deleted)") fail or fall short, and their closing
// fails, as the environment asks, as a full or failing disk would.
//   SHIM_WRITE_FAIL_AT=N    a write that reaches byte N of the file puts only
//                           the bytes before it; writes from byte N on fail
//   SHIM_WRITE_FAILURES=K   only the first K of those writes fail, later ones
//                           go through (a passing error); unset: all fail
//   SHIM_WRITE_ERROR=EIO    the failure's error; ENOSPC unless set
//   SHIM_WRITE_MOST=N       each write puts at most N bytes
//   SHIM_CLOSE_ERROR=EIO    closing such a file closes it but reports that
//                           error, as a network file system may when the
//                           last bytes fail to reach the server
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string_view>

#include "fd_path.h"
#include "platform/temporary_name.h"

namespace {

bool temporaryOutput(int fd) {
    char path[PATH_MAX];
    if (!descriptorPath(fd, path)) return false;
    const char* slash = strrchr(path, '/');
    const std::string_view name = slash != nullptr ? slash + 1 : path;
    constexpr std::string_view UNNAMED_SUFFIX = " (deleted)";
    if (name.starts_with('#') && name.ends_with(UNNAMED_SUFFIX)) return true;
    return name.size() > platform::TEMPORARY_PREFIX.size() + platform::TEMPORARY_SUFFIX.size() &&
           name.starts_with(platform::TEMPORARY_PREFIX) && name.ends_with(platform::TEMPORARY_SUFFIX);
}

// The setting's value, or fallback when it is not set.
unsigned long long setting(const char* name, unsigned long long fallback) {
    const char* text = getenv(name);
    return text != nullptr ? strtoull(text, nullptr, 10) : fallback;
}

unsigned long long failuresSoFar = 0;

// A file without a name shows its final name once it has taken it, just
// before it is closed: its descriptor is known from its writes.
constexpr int KNOWN_DESCRIPTORS = 1024;
bool writtenAsTemporary[KNOWN_DESCRIPTORS] = {};

bool known(int fd) { return fd >= 0 && fd < KNOWN_DESCRIPTORS && writtenAsTemporary[fd]; }

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    using Write = ssize_t (*)(int, const void*, size_t);
    static Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    if (count == 0 || !temporaryOutput(fd)) return real(fd, buffer, count);
    if (fd < KNOWN_DESCRIPTORS) writtenAsTemporary[fd] = true;
    const unsigned long long most = setting("SHIM_WRITE_MOST", ULLONG_MAX);
    if (count > most) count = static_cast<size_t>(most);
    const unsigned long long failAt = setting("SHIM_WRITE_FAIL_AT", ULLONG_MAX);
    const off_t at = lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && static_cast<unsigned long long>(at) >= failAt) {
        if (failuresSoFar < setting("SHIM_WRITE_FAILURES", ULLONG_MAX)) {
            ++failuresSoFar;
            const char* error = getenv("SHIM_WRITE_ERROR");
            errno = error != nullptr && strcmp(error, "EIO") == 0 ? EIO : ENOSPC;
            return -1;
        }
    } else if (at >= 0 && failAt - static_cast<unsigned long long>(at) < count) {
        count = static_cast<size_t>(failAt - static_cast<unsigned long long>(at));
    }
    return real(fd, buffer, count);
}

extern "C" int close(int fd) {
    using Close = int (*)(int);
    static Close real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    const char* error = getenv("SHIM_CLOSE_ERROR");
    const bool fails = error != nullptr && strcmp(error, "EIO") == 0 && (known(fd) || temporaryOutput(fd));
    if (known(fd)) writtenAsTemporary[fd] = false;
    const int closed = real(fd);
    if (closed != 0 || !fails) return closed;
    errno = EIO;
    return -1;
}
