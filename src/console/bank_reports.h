// What krivelan-bank shows: its help screen, a line for each XI file (the
// instrument it became, or why it was left out), and a line for each
// module. Every line starts with the file's name and the arrow, as the
// converter's lines do.
#pragma once

#include <cstddef>
#include <string_view>

namespace bank {

// The last line is left unended, since the run ends right behind it.
void reportBankHelpScreen();
void reportBankNoSuchFile(std::string_view pattern);
// An XI file's line: its instrument's number in the module and its name.
void reportInstrument(std::string_view fileName, std::size_t number, std::string_view instrumentName);
// A file's line, or a module's, with a problem in light red and "!".
void reportProblem(std::string_view fileName, std::string_view problem);
// A module's line: how many instruments it holds under its name.
void reportModule(std::string_view moduleFileName, std::size_t instruments, std::string_view moduleName);

}  // namespace bank
