// The command line: the help screen, the pattern, the trigger percentage and
// idiot mode.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/run_messages.h"
#include "krivelan.h"

// Shows the help screen when there is no argument, when the first one is
// exactly "/?", or when there are more than two. Returns whether it did;
// the run then ends.
bool showHelpIfRequested(const std::vector<std::string>& arguments);

// Fills settings from one or two arguments. On a bad percentage it writes the
// parameter error, whose hint names helpCall, and returns false; the run then
// ends.
bool readParameters(const std::vector<std::string>& arguments, Settings& settings,
                    std::string_view helpCall = console::CONVERTER_HELP_CALL);

// The percentage in its syntax: an optional sign, then decimal digits or "$"
// and hexadecimal digits, nothing else. Empty when the text is no such number
// or its value lies outside 0 to 100.
std::optional<int> parsePercent(std::string_view text);

// The percentage (0 to 100) and the trigger levels of 8-bit and 16-bit data
// that it gives.
void setTriggerLevels(Settings& settings, int percent);

// Letters a to z become capitals; every other byte stays as it is.
void upcaseName(std::span<char> text);
