// What a run shows besides the files' lines: the help screen, the two-line
// messages for a bad percentage and a pattern without matches, and the end
// of a run that went through its files.
#pragma once

#include <span>
#include <string_view>

namespace console {

// How the converter's messages name its help screen.
inline constexpr std::string_view CONVERTER_HELP_CALL = "KRIVELAN /?";

// Nineteen lines in their colours; the last one is left unended, since the
// run ends right behind it.
void reportHelpScreen();
// The pattern is quoted as given.
void reportNoSuchFile(std::string_view pattern);

// The same for another program of the project: a help screen of a title
// and, from column 42, a description, both in white, then the pieces in
// their colours; and the messages with the hint to call its help screen
// (helpCall, such as "KRIVELAN-BANK /?").
struct HelpPiece {
    int colour;
    std::string_view text;
    bool endsLine;
};
void reportHelpScreen(std::string_view title, std::string_view description, std::span<const HelpPiece> pieces);
void reportNoSuchFile(std::string_view pattern, std::string_view helpCall);
void reportParameterError(std::string_view helpCall);
// An option the program does not know, quoted as given.
void reportUnknownOption(std::string_view option, std::string_view helpCall);
// Light grey and one line end behind the last file's line.
void reportRunEnd();

}  // namespace console
