/*
 * Starts one of the three programs as a child process, collects what it writes to a pipe or
 * terminal, and reports how it ended. startConverter leaves the reading end and the process in a
 * ConverterProcess; converterEnded polls it, and finishConverter reads the output to its end,
 * waits for the child and releases both. The parent's copy of the writing end closes when
 * startConverter returns, since the reading would otherwise never come to an end. Windows and
 * POSIX have their own versions of these steps, while the run functions and the output helpers are
 * shared.
 */
#include "support/converter_run.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

// tests/support/CMakeLists.txt names the programs: this build's own or
// another build of them.
#if !defined(KRIVELAN_BINARY) || !defined(KRIVELAN_BANK_BINARY) || !defined(KRIVELAN_PACK_BINARY)
#error "KRIVELAN_BINARY, KRIVELAN_BANK_BINARY and KRIVELAN_PACK_BINARY must name the programs that the tests run"
#endif

namespace {

// Made absolute at start, before any test changes the current directory: a
// program starts in the run's folder, and under wine a path of the build
// machine such as /build/krivelan.exe would otherwise name a file on another
// drive.
const std::filesystem::path CONVERTER = std::filesystem::absolute(KRIVELAN_BINARY);
const std::filesystem::path BANK = std::filesystem::absolute(KRIVELAN_BANK_BINARY);
const std::filesystem::path PACK = std::filesystem::absolute(KRIVELAN_PACK_BINARY);

// The converter is returned behind the switch, so each path through the function returns a value.
const std::filesystem::path& programPath(Program program) {
    switch (program) {
        case Program::Bank: return BANK;
        case Program::Pack: return PACK;
        case Program::Converter: break;
    }
    return CONVERTER;
}

// Blocks until the program has ended. If it could not be started at all, finishConverter returns a
// result with its default values.
RunResult runProgram(Program program, const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment) {
    ConverterProcess process =
        startConverter({.folder = folder, .program = program, .arguments = arguments, .environment = environment});
    return finishConverter(process);
}

}  // namespace

// A final line feed adds no empty row, but empty rows in between are kept: "a\n\nb\n" gives "a",
// "" and "b". A CR ahead of the line feed stays in the row.
std::vector<std::string> outputRows(const std::string& output) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
        rows.push_back(output.substr(start, end - start));
    }
    if (start < output.size()) rows.push_back(output.substr(start));
    return rows;
}

// Two line feeds go ahead of the lines and an empty row behind them: the single line "x" gives
// "\n\nx\n\n".
std::string runScreen(const std::vector<std::string>& lines) {
    std::string text = "\n\n";
    for (const std::string& line : lines) text += line + "\n";
    return text + "\n";
}

RunResult runKrivelan(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment) {
    return runProgram(Program::Converter, folder, arguments, environment);
}

RunResult runKrivelanBank(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
    return runProgram(Program::Bank, folder, arguments, environment);
}

RunResult runKrivelanPack(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment) {
    return runProgram(Program::Pack, folder, arguments, environment);
}

#ifdef _WIN32

namespace {

std::wstring wideText(const std::string& text) {
    // UTF-16 never needs more units than UTF-8 needs bytes, so this size is enough; it is cut to
    // the units really written, or to nothing if the conversion fails.
    std::wstring wide(text.size(), L'\0');
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                          static_cast<int>(wide.size()));
    wide.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
    return wide;
}

// One argument as CommandLineToArgvW reads it back: quoted, with the
// backslashes ahead of a quote (or of the closing quote) doubled.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    // The space separates this argument from what is already on the line. The quotes are written
    // even for an empty argument, which would otherwise vanish.
    line += L" \"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are held back until the next character shows whether they matter. Ahead of a
        // quote, n of them become 2n + 1, the last one escaping the quote, so one backslash and a
        // quote are written as three backslashes and a quote. Ahead of anything else they stay as
        // they are.
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Without the doubling, an argument that ends in a backslash, such as a folder, would escape
    // the closing quote and run into the next argument.
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// The inherited environment with entries ahead of it, which wins over later
// entries of the same name.
std::wstring environmentBlock(const std::vector<std::string>& entries) {
    std::wstring block;
    for (const std::string& entry : entries) block += wideText(entry) + L'\0';
    wchar_t* inherited = GetEnvironmentStringsW();
    // The block is a row of strings, each with its own terminator, and an empty string marks its
    // end.
    for (const wchar_t* at = inherited; *at != L'\0'; at += std::wcslen(at) + 1) block += std::wstring(at) + L'\0';
    FreeEnvironmentStringsW(inherited);
    return block + L'\0';
}

// CreateFileW reports failure as INVALID_HANDLE_VALUE, other calls as null, so both count as not
// open. Clearing the handle makes a second call do nothing.
void closeIfOpen(void*& handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

// A handle of the test's that closes when its owner goes, so that none stays
// open when a step of starting the converter throws.
struct HandleCloser {
    void operator()(HANDLE handle) const { closeIfOpen(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

ConverterProcess startConverter(const ConverterRun& run) {
    ConverterProcess process;
    process.stdoutTo = run.stdoutTo;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const OwnedHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inheritable, OPEN_EXISTING, 0, nullptr));
    OwnedHandle readEnd;
    OwnedHandle writeEnd;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    // The child takes its standard streams from its new console, so no handles are named here and
    // none are inherited below.
    if (run.stdoutTo == ConverterStdout::NewConsole) {
        flags |= CREATE_NEW_CONSOLE;
    } else {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nul.get();
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        if (run.stdoutTo == ConverterStdout::Pipe) {
            HANDLE ends[2] = {nullptr, nullptr};
            if (!CreatePipe(&ends[0], &ends[1], &inheritable, 0)) throw std::runtime_error("CreatePipe failed");
            readEnd.reset(ends[0]);
            writeEnd.reset(ends[1]);
            // Both ends were created inheritable, but the child may get only the writing one:
            // holding a reading end itself, it would not notice when the test stops reading.
            SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
            startup.hStdOutput = writeEnd.get();
        } else if (run.stdoutTo == ConverterStdout::Handle) {
            startup.hStdOutput = run.stdoutHandle;
            startup.hStdError = run.stdoutHandle;
        } else {
            startup.hStdOutput = nul.get();
        }
    }
    const std::wstring program = programPath(run.program).wstring();
    // The program's path needs only plain quotes, as a Windows file name cannot contain one.
    std::wstring line = L"\"" + program + L"\"";
    for (const std::string& argument : run.arguments) appendQuoted(line, wideText(argument));
    std::wstring block = environmentBlock(run.environment);
    PROCESS_INFORMATION child{};
    const bool inherit = run.stdoutTo != ConverterStdout::NewConsole;
    // CreateProcessW may change the command line while it works, so it gets the string's own
    // writable buffer.
    process.started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, inherit, flags, block.data(),
                                     run.folder.c_str(), &startup, &child);
    if (!process.started) return process;
    // From here finishConverter has to close the handle. The pipe's writing end closes on return,
    // which leaves the child's copy as the only one here.
    process.outputEnd = readEnd.release();
    process.process = child.hProcess;
    process.thread = child.hThread;
    process.id = child.dwProcessId;
    return process;
}

// The timeout of 0 makes this a poll that does not wait. A process that never started counts as
// ended.
bool converterEnded(ConverterProcess& process) {
    return !process.started || WaitForSingleObject(process.process, 0) != WAIT_TIMEOUT;
}

// The key press reaches every process on that console, this one too while it
// is attached: it ignores Ctrl+C until the converter has ended.
bool pressCtrlC(ConverterProcess& process) {
    if (!process.started || process.stdoutTo != ConverterStdout::NewConsole) return false;
    // A process can be attached to only one console at a time, so the test's own has to go first.
    FreeConsole();
    if (!AttachConsole(process.id)) return false;
    // Must come before the key press, which would otherwise end the test as well. The flag tells
    // finishConverter to undo it.
    SetConsoleCtrlHandler(nullptr, TRUE);
    process.ctrlCPressed = true;
    const bool pressed = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    FreeConsole();
    return pressed;
}

RunResult finishConverter(ConverterProcess& process) {
    RunResult result;
    if (process.outputEnd != nullptr) {
        char buffer[4096];
        DWORD got = 0;
        // The output is read before the wait: a child that fills the pipe would block, and waiting
        // for it first would never end. ReadFile fails once the last writing end is closed, which
        // ends the loop.
        while (ReadFile(process.outputEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            result.output.append(buffer, got);
        }
        closeIfOpen(process.outputEnd);
    }
    if (!process.started) return result;
    WaitForSingleObject(process.process, INFINITE);
    // Only after the converter has ended does the test listen to Ctrl+C again.
    if (process.ctrlCPressed) SetConsoleCtrlHandler(nullptr, FALSE);
    DWORD status = 0;
    GetExitCodeProcess(process.process, &status);
    // Large status codes turn negative: 0xC0000005 becomes -1073741819.
    result.exitStatus = static_cast<int>(status);
    closeIfOpen(process.thread);
    closeIfOpen(process.process);
    process.started = false;
    return result;
}

#else

extern char** environ;

namespace {

// What the child needs, prepared before the fork: the child then only
// calls what is safe between fork and exec.
struct ChildSetup {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    // These pointers lead into the strings above, so those must not change once the pointers are
    // taken. Moving the setup keeps them valid, copying it would not.
    std::vector<char*> argv;
    std::vector<char*> envp;
};

// An entry without an equals sign is its own name as a whole, since substr then takes everything.
std::string nameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// A descriptor of the test's that closes when its owner goes, so that none
// stays open when a step of starting the converter throws.
class OwnedDescriptor {
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
    OwnedDescriptor(OwnedDescriptor&& other) noexcept : descriptor_(other.release()) {}
    // The swap leaves the former descriptor with the other owner, which closes it when it goes.
    OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
        std::swap(descriptor_, other.descriptor_);
        return *this;
    }
    ~OwnedDescriptor() {
        if (descriptor_ >= 0) close(descriptor_);
    }
    int get() const { return descriptor_; }
    // The caller takes over the closing; -1 keeps the destructor from doing it too.
    int release() { return std::exchange(descriptor_, -1); }

private:
    int descriptor_ = -1;
};

ChildSetup childSetup(const ConverterRun& run) {
    ChildSetup setup;
    setup.arguments.push_back(programPath(run.program).string());
    setup.arguments.insert(setup.arguments.end(), run.arguments.begin(), run.arguments.end());
    setup.environment = run.environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        // An inherited entry whose name the run sets is left out, so the child sees one value:
        // with A=1 added, an inherited A=2 is dropped.
        for (const std::string& added : run.environment) replaced = replaced || nameOf(added) == nameOf(*entry);
        if (!replaced) setup.environment.emplace_back(*entry);
    }
    // Taken only now that both lists are complete: a vector that grows moves its strings, and
    // pointers taken earlier would dangle.
    for (std::string& argument : setup.arguments) setup.argv.push_back(argument.data());
    for (std::string& entry : setup.environment) setup.envp.push_back(entry.data());
    setup.argv.push_back(nullptr);
    setup.envp.push_back(nullptr);
    return setup;
}

// A pseudo terminal of the given size that passes bytes through unchanged
// (no CR added before LF): the converter writes its own CR LF. Returns the
// terminal's end for the child; sets the end the test reads.
OwnedDescriptor openTerminal(const ConverterRun& run, OwnedDescriptor& readEnd) {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test itself.
    readEnd = OwnedDescriptor(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    const int controller = readEnd.get();
    char name[128];
    if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0 ||
        ptsname_r(controller, name, sizeof name) != 0) {
        throw std::runtime_error("no pseudo terminal");
    }
    OwnedDescriptor terminal(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios settings{};
    if (terminal.get() < 0 || tcgetattr(terminal.get(), &settings) != 0) {
        throw std::runtime_error("cannot open " + std::string(name));
    }
    cfmakeraw(&settings);
    tcsetattr(terminal.get(), TCSANOW, &settings);
    // The size is set before the child exists, so the child finds it right from its first query.
    winsize size{};
    size.ws_col = static_cast<unsigned short>(run.terminalColumns);
    size.ws_row = static_cast<unsigned short>(run.terminalRows);
    ioctl(terminal.get(), TIOCSWINSZ, &size);
    return terminal;
}

constexpr uid_t NOBODY = 65534;

// The program, opened by root for an unprivileged child: it then starts the
// program whether or not nobody may search the folders on the way there.
// Not closed on exec, so that the system can hand a script to its
// interpreter.
OwnedDescriptor programForNobody(const ConverterRun& run) {
    // An owner without a descriptor means an ordinary start. Only root can switch to another user,
    // so under any other user the run starts as that user even if unprivileged is set.
    if (!run.unprivileged || geteuid() != 0) return {};
    const std::filesystem::path& program = programPath(run.program);
    OwnedDescriptor descriptor(open(program.c_str(), O_RDONLY));
    if (descriptor.get() < 0) throw std::runtime_error("cannot open " + program.string());
    const std::filesystem::recursive_directory_iterator end;
    // lchown changes a symbolic link itself and not its target, so files outside the folder that a
    // link names keep their owner.
    if (lchown(run.folder.c_str(), NOBODY, NOBODY) != 0) throw std::runtime_error("cannot hand the folder to nobody");
    for (std::filesystem::recursive_directory_iterator entry(run.folder); entry != end; ++entry) {
        if (lchown(entry->path().c_str(), NOBODY, NOBODY) != 0) {
            throw std::runtime_error("cannot hand " + entry->path().string() + " to nobody");
        }
    }
    return descriptor;
}

// Returns the descriptor that becomes the child's stdout. readEnd is set only for a terminal or a
// pipe; otherwise it stays empty, and finishConverter has no output to read.
OwnedDescriptor childStdout(const ConverterRun& run, OwnedDescriptor& readEnd) {
    if (run.stdoutTo == ConverterStdout::Terminal) return openTerminal(run, readEnd);
    if (run.stdoutTo == ConverterStdout::Discarded) return OwnedDescriptor(open("/dev/null", O_WRONLY | O_CLOEXEC));
    // A copy, which shares the test's file description and its flags.
    if (run.stdoutTo == ConverterStdout::Descriptor) {
        return OwnedDescriptor(fcntl(run.stdoutDescriptor, F_DUPFD_CLOEXEC, 0));
    }
    int ends[2];
    // Closed on exec, so that another program started meanwhile does not inherit the writing end
    // and hold the pipe open. The dup2 in the child makes a copy without that flag, which
    // survives.
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    readEnd = OwnedDescriptor(ends[0]);
    return OwnedDescriptor(ends[1]);
}

}  // namespace

ConverterProcess startConverter(const ConverterRun& run) {
    ConverterProcess process;
    process.stdoutTo = run.stdoutTo;
    // Done before the fork because it allocates memory, which the child must not rely on if the
    // test has other threads.
    ChildSetup setup = childSetup(run);
    OwnedDescriptor readEnd;
    const OwnedDescriptor output = childStdout(run, readEnd);
    const OwnedDescriptor input(open("/dev/null", O_RDONLY | O_CLOEXEC));
    const OwnedDescriptor program = programForNobody(run);
    const pid_t child = fork();
    if (child == 0) {
        if (run.stdinClosed) {
            close(STDIN_FILENO);
        } else {
            dup2(input.get(), STDIN_FILENO);
        }
        dup2(output.get(), STDOUT_FILENO);
        // Only the standard streams go along (and the program to start as
        // nobody), so a limit on open files counts the converter's own alone.
        const int kept = program.get();
        // Closes all descriptors from 3 up around the program's: with kept at 7 these are 3 to 6
        // and then 8 upwards, with kept at -1 all from 3 on.
        if (kept > 3) close_range(3, static_cast<unsigned>(kept) - 1, 0);
        close_range(kept >= 3 ? static_cast<unsigned>(kept) + 1 : 3, ~0u, 0);
        if (run.openFilesLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(run.openFilesLimit), static_cast<rlim_t>(run.openFilesLimit)};
            if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(126);
        }
        // The child is still root here in an unprivileged run, so the folders above this one need
        // not be open to nobody.
        if (chdir(run.folder.c_str()) != 0) _exit(127);
        if (kept >= 0) {
            // The order matters: once the user is given up, the child may no longer change its
            // groups. A failure ends the child, so the program never runs with root's rights by
            // mistake.
            if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(126);
            fexecve(kept, setup.argv.data(), setup.envp.data());
            _exit(127);
        }
        // The path is absolute, so the change of folder above does not affect it.
        execve(setup.argv[0], setup.argv.data(), setup.envp.data());
        _exit(127);
    }
    // This tells only that the fork succeeded. A child that could not be set up or could not run
    // the program shows as started and ends with status 126 or 127.
    process.started = child > 0;
    process.id = child;
    if (process.started) process.outputEnd = readEnd.release();
    return process;
}

bool converterEnded(ConverterProcess& process) {
    // A child's status can be collected only once, so reaped is remembered and waitStatus kept for
    // finishConverter.
    if (!process.started || process.reaped) return true;
    process.reaped = waitpid(process.id, &process.waitStatus, WNOHANG) == process.id;
    return process.reaped;
}

void signalConverter(const ConverterProcess& process, int signal) {
    // After the child is reaped, the system may give its number to another process, which the
    // signal would then hit.
    if (process.started && !process.reaped) kill(process.id, signal);
}

namespace {

// The system shows a file without a name as "<folder>/#<inode> (deleted)".
bool holdsUnnamedFile(const ConverterProcess& process, const std::filesystem::path& folder) {
    std::error_code error;
    // The links under /proc show resolved paths, so the folder has to be resolved as well before
    // the two are compared.
    const std::filesystem::path canonicalFolder = std::filesystem::canonical(folder, error);
    const std::filesystem::path descriptors = "/proc/" + std::to_string(process.id) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        const std::string name = target.filename().string();
        // A descriptor may be closed between the listing and the reading of its link; the error
        // then just rules out this entry.
        if (!error && target.parent_path() == canonicalFolder && name.starts_with('#') && name.ends_with(" (deleted)")) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Returns true as soon as the folder holds a temporary file or the child has an unnamed one open
// there, and false if the child ends first or 60 seconds pass. The short sleep keeps the polling
// from taking a whole processor.
bool waitUntilOutputUnderWay(ConverterProcess& process, const std::filesystem::path& folder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!hasTemporaryFile(folder) && !holdsUnnamedFile(process, folder)) {
        if (converterEnded(process) || std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

RunResult finishConverter(ConverterProcess& process) {
    RunResult result;
    if (process.outputEnd >= 0) {
        char buffer[4096];
        ssize_t got;
        // A terminal whose other end is closed reports EIO instead of an end.
        while ((got = read(process.outputEnd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
            // After an interrupted read got is -1, and there is nothing to append before the next
            // try.
            if (got > 0) result.output.append(buffer, static_cast<std::size_t>(got));
        }
        close(process.outputEnd);
        process.outputEnd = -1;
    }
    if (!process.started) return result;
    // Skipped if converterEnded has already collected the status. An interrupted wait is repeated;
    // any other error ends the loop, which would otherwise run forever.
    while (!process.reaped) {
        const pid_t ended = waitpid(process.id, &process.waitStatus, 0);
        process.reaped = ended == process.id || (ended < 0 && errno != EINTR);
    }
    const int status = process.waitStatus;
    result.endingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // A child ended by a signal gets 128 plus its number, as shells report it: SIGINT, which is 2,
    // gives 130.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + result.endingSignal;
    // A second call finds neither a process nor an output to read and returns a default result.
    process.started = false;
    return result;
}

#endif

// Looks only at the folder's direct entries, not into its subfolders, and throws if the folder
// cannot be read.
bool hasTemporaryFile(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".krivelan")) return true;
    }
    return false;
}
