// Where the file code that every system shares (buffered_files.cpp: memory
// inputs and sinks, the read-ahead and write-behind buffers) meets a
// system's own layer, which provides the calls that touch a real file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace platform::files {

// How much one read from the system takes when reads go on where the last
// one ended, and how much one write of an output hands over: a call costs
// more than copying. In a browser a read is a slice of a File object and a
// write a new Blob, whose cost per call is far higher, so the web layer
// takes larger pieces.
#ifdef __EMSCRIPTEN__
inline constexpr std::size_t READ_AHEAD_BYTES = 8 * 1024 * 1024;
inline constexpr std::size_t WRITE_BEHIND_BYTES = 8 * 1024 * 1024;
#else
inline constexpr std::size_t READ_AHEAD_BYTES = 128 * 1024;
inline constexpr std::size_t WRITE_BEHIND_BYTES = 128 * 1024;
#endif

// From the system's layer: reads up to count bytes at offset of an open
// input; fewer only at the end of the file or on an error.
std::size_t readAt(const InputFile& file, std::uint8_t* buffer, std::size_t count, std::uint64_t offset);
// From the system's layer: writes all count bytes to an open output, or
// returns false.
bool writeAll(const OutputFile& file, const std::uint8_t* bytes, std::size_t count);

// From the system's layer: creates the temporary file for file.finalName, a
// name in the current directory; false when that name or the file is
// impossible.
bool openTemporary(OutputFile& file);
// From the system's layer: closes the temporary file and renames it over the
// final name, unless the output failed or the final name is the input;
// otherwise removes it. Returns whether the file is now in place.
bool placeTemporary(OutputFile& file, const FileIdentity& input);
// From the system's layer: closes and removes the temporary file.
void removeTemporary(OutputFile& file);
// From the system's layer: removes a file or link of that name in the current
// directory, unless it is a directory or the input itself.
void removeStaleFile(std::string_view name, const FileIdentity& input);

// Clears an input for its next use.
void resetInput(InputFile& file);
// Writes out what the write-behind buffer holds; false when that fails.
bool flushPending(OutputFile& file);

}  // namespace platform::files
