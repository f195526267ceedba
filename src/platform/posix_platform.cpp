// POSIX implementation of the platform layer.
#include "platform/platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// A path handed to the system, NUL-terminated, without allocating.
struct SystemPath {
    char text[PATH_MAX];
};

// Joins directory and name ("" meaning the current directory). Fails on a
// path that does not fit or holds a NUL byte, which would name another file.
bool makePath(SystemPath& path, std::string_view directory, std::string_view name) {
    const bool needsSlash = !directory.empty() && directory.back() != '/';
    const std::size_t length = directory.size() + (needsSlash ? 1 : 0) + name.size();
    if (length >= sizeof path.text) return false;
    if (directory.find('\0') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
    char* end = std::copy(directory.begin(), directory.end(), path.text);
    if (needsSlash) *end++ = '/';
    end = std::copy(name.begin(), name.end(), end);
    *end = '\0';
    return true;
}

// A name in the current directory: outputs are never placed anywhere else.
bool makeLocalName(SystemPath& path, std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && makePath(path, {}, name);
}

bool sameFile(const struct stat& status, const FileIdentity& identity) {
    return identity.known && static_cast<std::uint64_t>(status.st_dev) == identity.device &&
           static_cast<std::uint64_t>(status.st_ino) == identity.index;
}

// Whether name in the current directory is the input itself (a hard link, or
// the same file reached through a case-insensitive file system).
bool namesInput(const char* name, const FileIdentity& input) {
    struct stat status;
    return lstat(name, &status) == 0 && sameFile(status, input);
}

// Reads that go on where the last one ended are served from a read-ahead
// buffer filled in large pieces: a read call costs more than the copy. Reads
// elsewhere (single frames, blocks taken backwards) go to the file directly.
// One input owns the buffer at a time.
constexpr std::size_t READ_AHEAD_SIZE = 128 * 1024;

struct ReadAhead {
    const InputFile* owner = nullptr;
    std::uint64_t start = 0;
    std::size_t length = 0;
    std::uint64_t lastEnd = 0;
    std::array<std::uint8_t, READ_AHEAD_SIZE> bytes;
};
ReadAhead readAhead;

void takeReadAhead(const InputFile& file) {
    readAhead.owner = &file;
    readAhead.start = 0;
    readAhead.length = 0;
    readAhead.lastEnd = 0;
}

void resetInput(InputFile& file) {
    if (readAhead.owner == &file) readAhead.owner = nullptr;
    const std::uint64_t failFrom = file.failFrom;  // set by tests before opening
    file = InputFile{};
    file.failFrom = failFrom;
}

// The bytes of a read at position that fault injection lets through.
std::size_t allowedCount(const InputFile& file, std::size_t count) {
    if (file.position >= file.failFrom) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, file.failFrom - file.position));
}

std::size_t readAt(const InputFile& file, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        if (offset + done > static_cast<std::uint64_t>(INT64_MAX)) break;
        const ssize_t got = pread(static_cast<int>(file.handle), buffer + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t copyReadAhead(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
    if (offset < readAhead.start || offset - readAhead.start >= readAhead.length) return 0;
    const std::size_t from = static_cast<std::size_t>(offset - readAhead.start);
    const std::size_t take = std::min(count, readAhead.length - from);
    std::memcpy(buffer, readAhead.bytes.data() + from, take);
    return take;
}

// count is already cut to what fault injection lets through, and so is
// every refill of the read-ahead buffer.
std::size_t readDisk(const InputFile& file, std::uint8_t* buffer, std::size_t count) {
    if (readAhead.owner != &file) takeReadAhead(file);
    const std::uint64_t offset = file.position;
    std::size_t done = copyReadAhead(offset, buffer, count);
    const bool sequential = done > 0 || offset == readAhead.lastEnd;
    while (sequential && done < count && count - done < READ_AHEAD_SIZE) {
        const std::uint64_t next = offset + done;
        const std::size_t refill = static_cast<std::size_t>(std::min<std::uint64_t>(
            READ_AHEAD_SIZE, next < file.failFrom ? file.failFrom - next : 0));
        readAhead.start = next;
        readAhead.length = readAt(file, readAhead.bytes.data(), refill, next);
        const std::size_t copied = copyReadAhead(next, buffer + done, count - done);
        if (copied == 0) break;
        done += copied;
    }
    if (done < count) done += readAt(file, buffer + done, count - done, offset + done);
    readAhead.lastEnd = offset + done;
    return done;
}

std::size_t readMemory(const InputFile& file, std::uint8_t* buffer, std::size_t count) {
    if (file.position >= file.memory.size()) return 0;
    const std::size_t done =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, file.memory.size() - file.position));
    std::memcpy(buffer, file.memory.data() + file.position, done);
    return done;
}

// The temporary output that an interrupt must remove. Only what a signal
// handler may touch: a fixed buffer and a flag.
char interruptName[NAME_CAPACITY + 1];
volatile std::sig_atomic_t interruptNameSet = 0;

const int CLEANUP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Keeps the cleanup signals away while a temporary file is created and
// recorded, so that none can slip in between and leave the file behind.
struct SignalBlock {
    sigset_t previous;
    SignalBlock() {
        sigset_t blocked;
        sigemptyset(&blocked);
        for (int number : CLEANUP_SIGNALS) sigaddset(&blocked, number);
        sigprocmask(SIG_BLOCK, &blocked, &previous);
    }
    ~SignalBlock() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;
};

void removeTemporary(OutputFile& file) {
    SystemPath path;
    if (makeLocalName(path, file.temporaryName.view())) unlink(path.text);
    interruptNameSet = 0;
}

// Closes the descriptor; a failing close may mean lost data.
void closeOutputHandle(OutputFile& file) {
    if (file.handle >= 0 && close(static_cast<int>(file.handle)) != 0) file.failed = true;
    file.handle = -1;
    file.open = false;
}

bool openTemporary(OutputFile& file) {
    static unsigned counter = 0;
    SignalBlock block;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char name[64];
        std::snprintf(name, sizeof name, ".krivelan-%ld-%u.tmp", static_cast<long>(getpid()), counter++);
        const int handle = open(name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0666);
        if (handle < 0 && errno == EEXIST) continue;
        if (handle < 0) return false;
        file.handle = handle;
        file.temporaryName.assign(name);
        std::memcpy(interruptName, name, std::strlen(name) + 1);
        interruptNameSet = 1;
        return true;
    }
    return false;
}

bool writeAll(int handle, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = write(handle, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

// Output goes to disk in pieces of this buffer's size: a write call costs far
// more than copying a block into the buffer. One output is open at a time.
constexpr std::size_t WRITE_BEHIND_SIZE = 128 * 1024;
std::array<std::uint8_t, WRITE_BEHIND_SIZE> writeBehind;

bool flushPending(OutputFile& file) {
    const bool written = writeAll(static_cast<int>(file.handle), writeBehind.data(), file.pending);
    file.pending = 0;
    return written;
}

bool writeBuffered(OutputFile& file, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const std::size_t take = std::min(count, WRITE_BEHIND_SIZE - file.pending);
        std::memcpy(writeBehind.data() + file.pending, bytes, take);
        file.pending += take;
        bytes += take;
        count -= take;
        if (file.pending == WRITE_BEHIND_SIZE && !flushPending(file)) return false;
    }
    return true;
}

DIR* searchDirectory(const DirectorySearch& search) { return reinterpret_cast<DIR*>(search.handle); }

// Only regular files are matches; stat follows links, so a dangling link,
// a FIFO, a device or a directory is skipped without ever being opened.
bool isRegularEntry(DIR* directory, const char* name) {
    struct stat status;
    return fstatat(dirfd(directory), name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

bool isCandidate(const DirectorySearch& search, DIR* directory, const char* name) {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    return wildcardMatches(search.wildcard, name) && isRegularEntry(directory, name);
}

// An interrupted run on a terminal must not leave the shell in its colours.
volatile std::sig_atomic_t resetTerminalOnInterrupt = 0;

void interruptHandler(int number) {
    const int savedErrno = errno;
    if (interruptNameSet) unlink(interruptName);
    if (resetTerminalOnInterrupt) {
        [[maybe_unused]] const ssize_t ignored = write(STDOUT_FILENO, "\x1b[0m", 4);
    }
    std::signal(number, SIG_DFL);
    std::raise(number);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, number);
    sigprocmask(SIG_UNBLOCK, &pending, nullptr);  // the re-raised signal ends the process here
    errno = savedErrno;
}

}  // namespace

// ---- inputs

bool openInput(InputFile& file, std::string_view directory, std::string_view name) {
    resetInput(file);
    SystemPath path;
    struct stat status;
    // Checked before opening, so that a FIFO or device is never opened; the
    // non-blocking open and the second check cover a swap in between.
    if (!makePath(path, directory, name) || stat(path.text, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    const int handle = open(path.text, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (handle < 0) return false;
    if (fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(handle);
        return false;
    }
    file.handle = handle;
    file.length = static_cast<std::uint64_t>(status.st_size);
    file.identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true};
    return true;
}

InputFile memoryInput(std::span<const std::uint8_t> bytes) {
    InputFile file;
    file.memory = bytes;
    file.inMemory = true;
    file.length = bytes.size();
    return file;
}

void closeInput(InputFile& file) {
    if (file.handle >= 0) close(static_cast<int>(file.handle));
    resetInput(file);
}

std::uint64_t inputLength(const InputFile& file) { return file.length; }

void seekInput(InputFile& file, std::uint64_t offset) { file.position = offset; }

std::size_t readInput(InputFile& file, void* buffer, std::size_t count) {
    const std::size_t allowed = allowedCount(file, count);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    if (file.inMemory) {
        done = readMemory(file, bytes, allowed);
    } else if (file.handle >= 0) {
        done = readDisk(file, bytes, allowed);
    }
    file.position += done;
    if (done < count && file.position < file.length) file.readFailed = true;
    return done;
}

// ---- outputs

OutputFile memoryOutput(std::vector<std::uint8_t>& sink) {
    OutputFile file;
    file.memory = &sink;
    return file;
}

bool createOutput(OutputFile& file, std::string_view finalName) {
    if (file.open) discardOutput(file);
    file.written = 0;
    file.pending = 0;
    file.failed = false;
    file.finalName.assign(finalName);
    if (file.memory != nullptr) {
        file.memory->clear();
        file.open = true;
        return true;
    }
    SystemPath path;
    if (finalName.size() >= NAME_CAPACITY || !makeLocalName(path, finalName)) return false;
    file.open = openTemporary(file);
    return file.open;
}

void writeOutput(OutputFile& file, const void* bytes, std::size_t count) {
    if (!file.open || file.failed) return;
    if (count > file.failFrom || file.written > file.failFrom - count) {
        file.failed = true;
        return;
    }
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    if (file.memory != nullptr) {
        file.memory->insert(file.memory->end(), data, data + count);
    } else if (!writeBuffered(file, data, count)) {
        file.failed = true;
        return;
    }
    file.written += count;
}

bool commitOutput(OutputFile& file, const FileIdentity& input) {
    if (!file.open) return false;
    if (file.memory != nullptr) {
        file.open = false;
        return !file.failed;
    }
    if (!file.failed && !flushPending(file)) file.failed = true;
    closeOutputHandle(file);
    SystemPath temporary;
    SystemPath final;
    const bool placed = !file.failed && makeLocalName(temporary, file.temporaryName.view()) &&
                  makeLocalName(final, file.finalName.view()) && !namesInput(final.text, input) &&
                  rename(temporary.text, final.text) == 0;
    // After a rename the handler's unlink of the old name finds nothing.
    if (placed) {
        interruptNameSet = 0;
    } else {
        removeTemporary(file);
    }
    return placed;
}

void discardOutput(OutputFile& file) {
    if (!file.open) return;
    if (file.memory != nullptr) {
        file.memory->clear();
        file.open = false;
        return;
    }
    file.pending = 0;
    closeOutputHandle(file);
    removeTemporary(file);
}

void removeStaleOutput(OutputFile& file, std::string_view finalName, const FileIdentity& input) {
    if (file.memory != nullptr) {
        file.memory->clear();
        return;
    }
    SystemPath path;
    struct stat status;
    if (!makeLocalName(path, finalName) || lstat(path.text, &status) != 0) return;
    if (S_ISDIR(status.st_mode) || sameFile(status, input)) return;
    unlink(path.text);
}

// ---- directory search

bool findFirst(DirectorySearch& search, std::string_view searchPath) {
    closeSearch(search);
    const std::size_t slash = searchPath.rfind('/');
    const std::size_t wildcardStart = slash == std::string_view::npos ? 0 : slash + 1;
    search.directory.assign(searchPath.substr(0, wildcardStart));
    search.wildcard.assign(searchPath.substr(wildcardStart));
    search.name = {};
    SystemPath path;
    if (!makePath(path, search.directory.empty() ? "." : std::string_view(search.directory), {})) return false;
    DIR* directory = opendir(path.text);
    if (directory == nullptr) return false;
    search.handle = reinterpret_cast<std::intptr_t>(directory);
    return findNext(search);
}

bool findNext(DirectorySearch& search) {
    DIR* directory = searchDirectory(search);
    if (directory == nullptr) return false;
    for (;;) {
        // The end of the listing and a failing listing look alike here: both
        // close the walk, so that no match is ever handed out twice.
        const dirent* entry = readdir(directory);
        if (entry == nullptr) break;
        if (isCandidate(search, directory, entry->d_name)) {
            search.name.assign(entry->d_name);
            return true;
        }
    }
    closeSearch(search);
    return false;
}

void closeSearch(DirectorySearch& search) {
    if (DIR* directory = searchDirectory(search)) closedir(directory);
    search.handle = 0;
}

// ---- command line

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

// ---- terminal

bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void terminalSize(int& columns, int& rows) {
    winsize size{};
    const bool known = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0;
    columns = known && size.ws_col > 0 ? size.ws_col : 80;
    rows = known && size.ws_row > 0 ? size.ws_row : 25;
}

void writeStdout(std::string_view bytes) {
    writeAll(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// ---- interrupts

void installInterruptCleanup() {
    resetTerminalOnInterrupt = stdoutIsTerminal();
    // A closed pipe on stdout must not end the run: writes then just fail.
    std::signal(SIGPIPE, SIG_IGN);
    for (int number : CLEANUP_SIGNALS) {
        struct sigaction action {};
        // A signal ignored by whoever started us (nohup) stays ignored.
        if (sigaction(number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
        action.sa_handler = interruptHandler;
        sigemptyset(&action.sa_mask);
        for (int other : CLEANUP_SIGNALS) sigaddset(&action.sa_mask, other);
        action.sa_flags = 0;
        sigaction(number, &action, nullptr);
    }
}

}  // namespace platform
