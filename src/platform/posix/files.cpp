// POSIX files: inputs opened read-only, outputs written to a file without a
// name where the system has them, or else to a temporary file, in the
// current directory, and given their final name when complete.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "platform/posix/layer.h"
#include "platform/system_files.h"

namespace platform {

using posix::SystemPath;

namespace {

// An inode number is unique only within its device, so both must match. An identity that is not
// known matches nothing, and the callers then treat no entry as the input.
bool sameFile(const struct stat& status, const FileIdentity& identity) {
    return identity.known && static_cast<std::uint64_t>(status.st_dev) == identity.device &&
           static_cast<std::uint64_t>(status.st_ino) == identity.index;
}

}  // namespace

// Every check comes before the first copy, so a refused path leaves path.text untouched.
bool posix::makePath(SystemPath& path, std::string_view directory, std::string_view name) {
    // An empty directory gets no slash, which would turn a relative name into one at the root.
    // Both "a" and "a/" joined with "b" give "a/b".
    const bool needsSlash = !directory.empty() && directory.back() != '/';
    const std::size_t length = directory.size() + (needsSlash ? 1 : 0) + name.size();
    // A length equal to the buffer size is refused too, because the closing NUL needs the last
    // byte.
    if (length >= sizeof path.text) return false;
    if (directory.find('\0') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    char* end = std::copy(directory.begin(), directory.end(), path.text);
    if (needsSlash) *end++ = '/';
    end = std::copy(name.begin(), name.end(), end);
    *end = '\0';
    return true;
}

bool posix::makeLocalName(SystemPath& path, std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && makePath(path, {}, name);
}

bool posix::writeAllTo(int handle, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = write(handle, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        // A non-blocking pipe (another process that shares it may set that)
        // that is full: wait until it takes more rather than drop the bytes.
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{handle, POLLOUT, 0};
            // The wait has no time limit. A signal that interrupts it only leads back to write,
            // which reports any real error of the pipe.
            if (poll(&writable, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        // A result of zero counts as a failure, since retrying without progress could loop
        // forever.
        if (put <= 0) return false;
        // After a short write the rest follows: if 60 of 100 bytes were taken, the next pass
        // offers 40 from byte 60 on.
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

std::size_t files::readAt(const InputFile& file, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        // The system takes a signed offset, and a larger value would turn negative in the cast
        // below.
        if (offset + done > static_cast<std::uint64_t>(INT64_MAX)) break;
        // pread leaves the descriptor's own position alone, so reads may come in any order.
        const ssize_t got = pread(static_cast<int>(file.handle), buffer + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        // The end of the file and an error both stop here, and the caller sees only a count below
        // the one it asked for.
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool files::writeAll(const OutputFile& file, const std::uint8_t* bytes, std::size_t count) {
    return posix::writeAllTo(static_cast<int>(file.handle), bytes, count);
}

// ---- inputs

bool openInput(InputFile& file, std::string_view directory, std::string_view name) {
    files::resetInput(file);
    SystemPath path;
    struct stat status;
    // Checked before opening, so that a FIFO or device is never opened; the
    // non-blocking open and the second check cover a swap in between.
    if (!posix::makePath(path, directory, name) || stat(path.text, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang.
    const int handle = open(path.text, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (handle < 0) return false;
    // This status describes the opened file itself, so the size and identity passed on below
    // belong to the handle even if the path changed meanwhile.
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(handle);
        return false;
    }
    openInputFrom(file, files::SYSTEM_INPUT, handle, static_cast<std::uint64_t>(status.st_size),
                  {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true});
    return true;
}

void files::closeHandle(const InputFile& file) { close(static_cast<int>(file.handle)); }

// ---- outputs

bool files::isLocalName(std::string_view name) {
    SystemPath path;
    return posix::makeLocalName(path, name);
}

files::Creation files::createExclusive(OutputFile& file) {
    SystemPath path;
    if (!posix::makeLocalName(path, file.temporaryName.view())) return Creation::Failed;
    const int handle = open(path.text, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
    if (handle < 0) return errno == EEXIST ? Creation::NameTaken : Creation::Failed;
    file.handle = handle;
    return Creation::Created;
}

// Linux's files without a name (O_TMPFILE) take a name through their entry
// under /proc/self/fd, which needs no privilege. Whether that works is
// learnt at the first output, with one look at the entry, and kept: the
// current directory's file system and /proc stay the same for the run.
// Elsewhere (and in Node.js's file system) every output has a name.
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
namespace {

enum class Unnamed { Unknown, Usable, Unusable };
Unnamed unnamedOutputs = Unnamed::Unknown;

void makeDescriptorPath(SystemPath& path, int handle) {
    constexpr std::string_view FOLDER = "/proc/self/fd/";
    char* end = std::copy(FOLDER.begin(), FOLDER.end(), path.text);
    end = std::to_chars(end, path.text + sizeof path.text - 1, handle).ptr;
    *end = '\0';
}

}  // namespace

bool files::createUnnamed(OutputFile& file) {
    if (unnamedOutputs == Unnamed::Unusable) return false;
    const int handle = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
    if (handle < 0) {
        // A file system or kernel without them; other errors may pass.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) unnamedOutputs = Unnamed::Unusable;
        return false;
    }
    if (unnamedOutputs == Unnamed::Unknown) {
        SystemPath path;
        makeDescriptorPath(path, handle);
        const bool usable = access(path.text, F_OK) == 0;
        unnamedOutputs = usable ? Unnamed::Usable : Unnamed::Unusable;
        if (!usable) {
            close(handle);
            return false;
        }
    }
    file.handle = handle;
    return true;
}

files::Creation files::nameUnnamed(OutputFile& file, std::string_view name) {
    SystemPath from;
    SystemPath to;
    makeDescriptorPath(from, static_cast<int>(file.handle));
    if (!posix::makeLocalName(to, name)) return Creation::Failed;
    if (linkat(AT_FDCWD, from.text, AT_FDCWD, to.text, AT_SYMLINK_FOLLOW) == 0) return Creation::Created;
    return errno == EEXIST ? Creation::NameTaken : Creation::Failed;
}
#else
bool files::createUnnamed(OutputFile&) { return false; }
files::Creation files::nameUnnamed(OutputFile&, std::string_view) { return Creation::Failed; }
#endif

// The number stays in file.handle after the close, and the system may give it to another file, so
// this must run once per created output.
bool files::closeOutputHandle(OutputFile& file) { return close(static_cast<int>(file.handle)) == 0; }

// Within one directory the rename is atomic: others see the old file or the complete new one. On
// failure the temporary file is still there to be deleted.
bool files::renameOverFinal(OutputFile& file) {
    SystemPath temporary;
    SystemPath final;
    return posix::makeLocalName(temporary, file.temporaryName.view()) &&
           posix::makeLocalName(final, file.finalName.view()) && rename(temporary.text, final.text) == 0;
}

void files::deleteTemporaryFile(OutputFile& file) {
    SystemPath path;
    if (posix::makeLocalName(path, file.temporaryName.view())) unlink(path.text);
}

// lstat looks at the entry itself, so a symbolic link to the input does not count as the input:
// replacing the link leaves the input intact.
bool files::namesInput(std::string_view name, const FileIdentity& input) {
    SystemPath path;
    struct stat status;
    return posix::makeLocalName(path, name) && lstat(path.text, &status) == 0 && sameFile(status, input);
}

// Asked once: it stays the same for the process's life, and every output
// needs it.
std::uint64_t files::processId() {
    static const auto id = static_cast<std::uint64_t>(getpid());
    return id;
}

void files::removeStaleFile(std::string_view name, const FileIdentity& input) {
    SystemPath path;
    struct stat status;
    if (!posix::makeLocalName(path, name) || lstat(path.text, &status) != 0) return;
    // A hard link to the input shares its inode and is kept, while a symbolic link to it has its
    // own and is removed.
    if (S_ISDIR(status.st_mode) || sameFile(status, input)) return;
    unlink(path.text);
}

}  // namespace platform
