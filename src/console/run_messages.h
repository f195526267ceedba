// What a run shows besides the files' lines: the help screen, the two-line
// messages for a bad percentage and a pattern without matches, and the end
// of a run that went through its files.
#pragma once

#include <string_view>

namespace console {

// Nineteen lines in their colours; the last one is left unended, since the
// run ends right behind it.
void reportHelpScreen();
void reportParameterError();
// The pattern is quoted as given.
void reportNoSuchFile(std::string_view pattern);
// Light grey and one line end behind the last file's line.
void reportRunEnd();

}  // namespace console
