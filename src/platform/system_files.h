// Where the file code that every system shares (buffered_files.cpp: the
// read-ahead and write-behind buffers; temporary_files.cpp: the steps of
// putting an output in place) meets a system's own layer, which provides the
// calls that touch a real file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace platform::files {

// How much one read from the system takes when reads go on where the last
// one ended, and how much one write of an output hands over: a call costs
// more than copying, and how much more each system knows, so each system's
// folder sets them for its build (its CMakeLists.txt).
#if !defined(KRIVELAN_READ_AHEAD_BYTES) || !defined(KRIVELAN_WRITE_BEHIND_BYTES)
#error "the system's folder sets KRIVELAN_READ_AHEAD_BYTES and KRIVELAN_WRITE_BEHIND_BYTES"
#endif
inline constexpr std::size_t READ_AHEAD_BYTES = KRIVELAN_READ_AHEAD_BYTES;
inline constexpr std::size_t WRITE_BEHIND_BYTES = KRIVELAN_WRITE_BEHIND_BYTES;

// ---- inputs

// From the system's layer: reads up to count bytes at offset of an input it
// opened; fewer only at the end of the file or on an error.
std::size_t readAt(const InputFile& file, std::uint8_t* buffer, std::size_t count, std::uint64_t offset);
// From the system's layer: closes an input it opened.
void closeHandle(const InputFile& file);
// The source of every input the system opens: the two calls above.
extern const InputSource SYSTEM_INPUT;

// Clears an input for its next use.
void resetInput(InputFile& file);

// ---- outputs

// From the system's layer: writes all count bytes to an open output, or
// returns false.
bool writeAll(const OutputFile& file, const std::uint8_t* bytes, std::size_t count);

// From the system's layer, for the steps in temporary_files.cpp. Each works
// on names in the current directory: outputs are never placed anywhere else.
// Whether name is one the system can give an output in the current directory.
bool isLocalName(std::string_view name);
// Creates file.temporaryName for writing, never opening an entry that
// already stands under that name, and sets file.handle.
enum class Creation { Created, NameTaken, Failed };
Creation createExclusive(OutputFile& file);
// Where the system has them: an output that has no name in the current
// directory until it is complete, and vanishes with the process however it
// ends, so that an interrupt finds nothing to remove. Creates one for writing
// and sets file.handle; false where the system or the file system has none,
// and then the output goes through a named temporary file.
bool createUnnamed(OutputFile& file);
// Gives an unnamed output the name `name` in the current directory, never
// replacing an entry that stands there already (NameTaken). The output stays
// open.
Creation nameUnnamed(OutputFile& file, std::string_view name);
// Closes file.handle; false when that may have lost data.
bool closeOutputHandle(OutputFile& file);
// Renames file.temporaryName over file.finalName, replacing a file or link of
// that name (never what a link points at); false when that is impossible.
bool renameOverFinal(OutputFile& file);
// Removes file.temporaryName.
void deleteTemporaryFile(OutputFile& file);
// Whether name is the input itself (a hard link, or the same file under
// another spelling where names ignore case).
bool namesInput(std::string_view name, const FileIdentity& input);
// This process's id, which keeps the temporary names of runs in one folder
// apart.
std::uint64_t processId();

// From the system's layer: while held, no interrupt cleanup runs, so that
// the temporary file it removes is always the one that exists. Not nested.
void holdInterrupts();
void releaseInterrupts();
// The temporary file that an interrupt removes: recorded once it exists,
// forgotten once it is renamed or removed; called with interrupts held.
void rememberTemporary(std::string_view name);
void forgetTemporary();

// From the system's layer: removes a file or link of that name in the current
// directory, unless it is a directory or the input itself.
void removeStaleFile(std::string_view name, const FileIdentity& input);

}  // namespace platform::files
