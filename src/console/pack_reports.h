// What krivelan-pack shows beside the converter's lines: its help screen,
// its command-line messages, and the row below a file that was changed
// before it was converted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pack {

// How the messages name the help screen.
inline constexpr std::string_view HELP_CALL = "krivelan-pack --help";

// The last line is left unended, since the run ends right behind it.
void reportPackHelpScreen();
// The program's name and version on one line.
void reportPackVersion();

// A row of its own in light grey: what was changed, such as "stereo,
// 24-bit: mixed to mono 16-bit", from column 24 where the converter's
// messages stand, or further left where a long one would reach the last of
// the 80 columns.
void reportChange(std::string_view change);

// The rows of what krivelan-pack took from the file beyond its samples, in
// the same place: its stored loop, by kind and first and last frame, or why
// it was left out (in light red); the root note used, with the cents the
// file detunes it by, and where it came from ("the file", "its name").
void reportStoredLoop(std::string_view kind, std::uint32_t firstFrame, std::uint32_t lastFrame);
void reportLoopLeftOut(std::string_view reason);
void reportRootNote(std::string_view note, int cents, std::string_view source);

// An instrument's line, once its XI file is in place: its file's name and
// the arrow, the count of its samples and the range of their root notes
// ("  3 samples, root notes C-4 to C-6"; "  1 sample, root note C-5").
void reportInstrument(std::string_view fileName, std::size_t samples, std::string_view lowestNote,
                      std::string_view highestNote);
// The line of a file that an instrument leaves out because an earlier file
// of it has the same note in its name, in light red.
void reportNoteTaken(std::string_view fileName, std::string_view note);

}  // namespace pack
