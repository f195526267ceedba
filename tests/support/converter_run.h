// The one way the tests start the built converter: in a folder, with
// arguments and extra environment entries, its stdout a pipe that is read,
// nothing, a pseudo terminal of a chosen size (POSIX) or a console
// (Windows); then waiting for it, signalling it and reading how it ended.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct RunResult {
    int exitStatus = -1;   // as the converter exited; 128 + N when signal N ended it
    std::string output;    // what stdout got, where it is read: in a pipe the plain rendering
    int endingSignal = 0;  // the signal that ended the converter; 0 when it exited
};

enum class ConverterStdout {
    Pipe,       // read into RunResult::output
    Discarded,  // /dev/null or NUL
#ifdef _WIN32
    NewConsole,  // a console of the converter's own (no output is read)
    Handle,      // ConverterRun::stdoutHandle, an inheritable handle such as a console's
#else
    Terminal,    // a pseudo terminal of terminalColumns x terminalRows, read into output
    Descriptor,  // ConverterRun::stdoutDescriptor, such as a pipe the test reads itself
#endif
};

enum class Program {
    Converter,  // krivelan
    Bank,       // krivelan-bank
    Pack,       // krivelan-pack
};

struct ConverterRun {
    std::filesystem::path folder{};
    Program program = Program::Converter;
    std::vector<std::string> arguments{};
    std::vector<std::string> environment{};  // "NAME=value", ahead of the inherited entries
    ConverterStdout stdoutTo = ConverterStdout::Pipe;
    int terminalColumns = 80;
    int terminalRows = 25;
    int openFilesLimit = 0;  // POSIX: the converter's RLIMIT_NOFILE; 0 keeps the inherited one
    bool stdinClosed = false;  // POSIX: descriptor 0 closed, as cron or a service may start it
    // POSIX: when the tests run as root, the program runs as the user nobody,
    // the folder and its files handed to that user first, so that file
    // permissions bind it as they bind any user. Ignored when not root.
    bool unprivileged = false;
    void* stdoutHandle = nullptr;  // Windows: for ConverterStdout::Handle
    int stdoutDescriptor = -1;     // POSIX: for ConverterStdout::Descriptor
};

// A converter that was started (or not: started is false).
struct ConverterProcess {
    bool started = false;
    ConverterStdout stdoutTo = ConverterStdout::Pipe;
#ifdef _WIN32
    void* process = nullptr;
    void* thread = nullptr;
    unsigned long id = 0;
    void* outputEnd = nullptr;
    bool ctrlCPressed = false;
#else
    int id = -1;
    int outputEnd = -1;
    bool reaped = false;
    int waitStatus = 0;
#endif
};

ConverterProcess startConverter(const ConverterRun& run);
// Whether the converter has ended by now; never waits.
bool converterEnded(ConverterProcess& process);
// Reads what stdout gets until the converter closes it (for a pipe or a
// terminal), waits for the converter to end and releases its handles.
RunResult finishConverter(ConverterProcess& process);
#ifdef _WIN32
// Presses Ctrl+C on the console of a converter started with NewConsole.
bool pressCtrlC(ConverterProcess& process);
#else
void signalConverter(const ConverterProcess& process, int signal);
// Waits up to a minute, unless the converter ends first, until it has an
// output under way in folder: a temporary file there, or a file without a
// name in it that the converter holds open. False when it never had.
bool waitUntilOutputUnderWay(ConverterProcess& process, const std::filesystem::path& folder);
#endif

// Whether a temporary output file stands in folder.
bool hasTemporaryFile(const std::filesystem::path& folder);

// The rows of a run's output, each without its line end; text behind the
// last line end makes a last row of its own.
std::vector<std::string> outputRows(const std::string& output);
// What a whole run shows in a pipe: two empty rows, its lines, and an
// empty row.
std::string runScreen(const std::vector<std::string>& lines);

// Runs the converter in folder to its end, its stdout a pipe; environment
// entries ("NAME=value") are added to the converter's environment.
RunResult runKrivelan(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});
// The same for krivelan-bank and krivelan-pack.
RunResult runKrivelanBank(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {});
RunResult runKrivelanPack(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment = {});
