// POSIX implementation of the platform layer.
#include "platform/platform.h"
#include "platform/system_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

std::size_t preadAll(const InputFile& file, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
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

void unlinkTemporary(OutputFile& file) {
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

bool openTemporaryFile(OutputFile& file) {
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

bool writeAllTo(int handle, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = write(handle, bytes, count);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        count -= static_cast<std::size_t>(put);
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

std::size_t files::readAt(const InputFile& file, std::uint8_t* buffer, std::size_t count, std::uint64_t offset) {
    return preadAll(file, buffer, count, offset);
}

bool files::writeAll(const OutputFile& file, const std::uint8_t* bytes, std::size_t count) {
    return writeAllTo(static_cast<int>(file.handle), bytes, count);
}

// ---- inputs

bool openInput(InputFile& file, std::string_view directory, std::string_view name) {
    files::resetInput(file);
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

void closeInput(InputFile& file) {
    if (file.handle >= 0) close(static_cast<int>(file.handle));
    files::resetInput(file);
}

// ---- outputs

bool files::openTemporary(OutputFile& file) {
    SystemPath path;
    return makeLocalName(path, file.finalName.view()) && openTemporaryFile(file);
}

bool files::placeTemporary(OutputFile& file, const FileIdentity& input) {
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
        unlinkTemporary(file);
    }
    return placed;
}

void files::removeTemporary(OutputFile& file) {
    closeOutputHandle(file);
    unlinkTemporary(file);
}

void files::removeStaleFile(std::string_view name, const FileIdentity& input) {
    SystemPath path;
    struct stat status;
    if (!makeLocalName(path, name) || lstat(path.text, &status) != 0) return;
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
    writeAllTo(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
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
