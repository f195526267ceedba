// The only code that talks to the operating system: files, directory search,
// the terminal and interrupt handling. Everything else calls these.
//
// Files report no exceptions. An input that cannot be read reads as empty;
// a read delivers what it can and says how much. Writes to an output are all
// checked: the first failure marks the output failed, and a failed output is
// never put in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "file_record.h"
#include "krivelan.h"
#include "renderer.h"

namespace platform {

// Which file a handle refers to, so that an output never replaces its input.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool known = false;
};

struct InputFile;
struct OutputFile;

// Where an input's bytes come from. The system's files are one source; tests
// and the fuzzer bring others (memory, reads that fail) to openInputFrom, so
// the pipeline reads every input through the same buffers and calls.
struct InputSource {
    // Up to count bytes at offset; fewer only at the end of the input or on
    // an error.
    std::size_t (*readAt)(const InputFile& file, std::uint8_t* buffer, std::size_t count, std::uint64_t offset);
    void (*close)(const InputFile& file);
};

// An input opened for reading only.
struct InputFile {
    const InputSource* source = nullptr;  // nullptr: not open, reads as empty
    std::intptr_t handle = -1;            // what the source knows the input by
    std::uint64_t length = 0;
    std::uint64_t position = 0;
    FileIdentity identity;
    bool readFailed = false;  // some read delivered less than the file holds
};

// Opens directory/name for reading ("" is the current directory). Only
// regular files open (links are followed); anything else, or a failure,
// leaves the input closed and empty. A FIFO or device is never opened, so
// this never blocks.
bool openInput(InputFile& file, std::string_view directory, std::string_view name);
// Opens an input of length bytes that source reads, known to it by handle.
void openInputFrom(InputFile& file, const InputSource& source, std::intptr_t handle, std::uint64_t length,
                   const FileIdentity& identity = {});
void closeInput(InputFile& file);
std::uint64_t inputLength(const InputFile& file);
void seekInput(InputFile& file, std::uint64_t offset);
// Reads up to count bytes at the current position, advancing it by the number
// delivered, which is less than count only at the end of the file or on error
// (then readFailed is set when the file holds more).
std::size_t readInput(InputFile& file, void* buffer, std::size_t count);
// Reads as readInput does, but leaves the bytes where the read-ahead buffer
// holds them and returns that stretch, valid until the next read of any
// input: a stage that only passes the bytes on saves copying them. Delivers
// fewer than count only beyond the buffer's size, at the end of the file or
// on an error (then readFailed is set).
std::span<const std::uint8_t> readInputInPlace(InputFile& file, std::size_t count);

// Where an output's bytes go and how it is put in place. The system's files
// (SYSTEM_OUTPUT, a temporary file that takes the final name) are the
// default; tests and the fuzzer bring others (memory, writes that fail).
struct OutputTarget {
    // Readies the output for file.finalName; false, leaving nothing behind,
    // when that is impossible.
    bool (*create)(OutputFile& file);
    // Writes all count bytes, which follow the first file.written -
    // file.pending bytes of the output, or returns false.
    bool (*write)(const OutputFile& file, const std::uint8_t* bytes, std::size_t count);
    // Puts the output in place under file.finalName, unless it failed or that
    // name is the input; otherwise removes it. Returns whether it is in place.
    bool (*place)(OutputFile& file, const FileIdentity& input);
    // Removes the output.
    void (*remove)(OutputFile& file);
    // Removes what stands under name, unless it is the input or a directory.
    void (*removeStale)(const OutputFile& file, std::string_view name, const FileIdentity& input);
};
extern const OutputTarget SYSTEM_OUTPUT;

// An XI file being written: a temporary file in the current directory (one
// without a name where the system has them), put in place under its final
// name only when complete.
struct OutputFile {
    const OutputTarget* target = &SYSTEM_OUTPUT;
    std::intptr_t handle = -1;  // what the target knows the output by
    NameText temporaryName;     // empty while the temporary file has no name
    NameText finalName;
    std::uint64_t written = 0;  // bytes taken by writeOutput
    std::size_t pending = 0;    // of those, the bytes still in the write-behind buffer
    bool open = false;
    bool failed = false;
};

// Creates a fresh temporary file in the current directory for finalName
// (without a name where the system has them).
// Returns false, leaving nothing behind, when that is impossible.
bool createOutput(OutputFile& file, std::string_view finalName);
// Takes all count bytes, or marks the output failed when the target refuses
// them (which may show only at a later write or at commitOutput); nothing
// more is written to a failed output.
void writeOutput(OutputFile& file, const void* bytes, std::size_t count);
// The free part of the write-behind buffer, where a stage may make bytes in
// place instead of having writeOutput copy them there; outputFilled then
// takes the first count of them as writeOutput would. Bytes made for an
// output that is not open or has failed are dropped. Never empty.
std::span<std::uint8_t> outputRoom(OutputFile& file);
void outputFilled(OutputFile& file, std::size_t count);
// Closes the output and puts it in place under finalName (renamed over what
// stands there), unless it failed or finalName is the input itself. Returns whether the file is now in place;
// on false the temporary file is gone and whatever stood at finalName is
// unchanged.
bool commitOutput(OutputFile& file, const FileIdentity& input);
// Closes the output and removes the temporary file.
void discardOutput(OutputFile& file);
// Removes a file or link named finalName in the current directory, unless it
// is the input itself or a directory. Used when a conversion does not go
// ahead.
void removeStaleOutput(OutputFile& file, std::string_view finalName, const FileIdentity& input);

// The walk over the files of one directory that match a wildcard. Every
// match is listed when the search starts, and handed out in the order of the
// upper-cased names, byte by byte, ties broken by the names as spelled: the
// same order on every system and in every run.
struct DirectorySearch {
    std::string directory;  // as the user spelled it; empty for the current one
    std::string wildcard;
    std::string names;                  // the matches' names, each followed by a NUL byte
    std::vector<std::uint32_t> starts;  // where each match begins in names, in hand-out order
    std::size_t next = 0;               // the match findNext hands out
    NameText name;                      // the current match, as spelled on disk
};

// Starts a search for searchPath: its last component is the wildcard, what
// stands before it the directory. Only regular files match (links are
// followed), by the wildcard rules below applied to their full names. A
// listing that fails part way keeps what it listed. Returns whether there is
// a first match.
bool findFirst(DirectorySearch& search, std::string_view searchPath);
// Moves to the next match; false when there is none.
bool findNext(DirectorySearch& search);
// Frees the listing.
void closeSearch(DirectorySearch& search);

// Wildcard matching as the search uses it: * any run, ? one character,
// letters a to z without case, a trailing ".*" also matching no extension.
bool wildcardMatches(std::string_view wildcard, std::string_view name);

// The command-line arguments behind the program name, as UTF-8 texts.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Stdout, where the console is shown.
struct StdoutScreen {
    // The system's own rendering, where stdout is a console that needs one
    // (one that takes no escape sequences); nullptr everywhere else.
    const console::Renderer* systemRenderer = nullptr;
    bool terminal = false;  // a terminal that takes escape sequences
    int columns = 80;       // the screen's size; 80 x 25 when unknown
    int rows = 25;
};
// Readies stdout for the console (a Windows console gets the mode and code
// page the rendering needs, restored when the process ends) and tells how it
// is to be shown.
StdoutScreen prepareStdout();
// Writes all bytes to stdout (retrying short writes; errors are ignored; a
// closed pipe does not end the run once installInterruptCleanup has run).
void writeStdout(std::string_view bytes);

// Where a run sends each finished file's record: the system's sink where it
// shows each file beside the console (the web edition's results list);
// nullptr on the others.
const FileSink* systemFileSink();

// Removes the current temporary output file if the run is interrupted
// (SIGINT, SIGTERM, SIGHUP), then ends the process as the signal would.
// Signals ignored at start stay ignored. Also ignores SIGPIPE, so that
// writing to a closed pipe fails instead of killing the process.
void installInterruptCleanup();

}  // namespace platform
