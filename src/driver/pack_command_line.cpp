/*
 * Sorts the arguments from left to right into options, settings and a PackRequest. Leading
 * arguments go through takeOption until an operand or "--" stops the loop, and what remains goes
 * to readParameters. Help, version and an unknown option return at once, with settings untouched.
 */
#include "driver/pack_command_line.h"

#include <string_view>

#include "console/pack_reports.h"
#include "console/run_messages.h"
#include "driver/command_line.h"

namespace {

// Sets the option an argument names; false for none.
bool takeOption(std::string_view argument, PackOptions& options) {
    if (argument == "--stored" || argument == "-s") {
        options.storedData = true;
    } else if (argument == "--note-names" || argument == "-n") {
        options.nameNotes = true;
    } else if (argument == "--instruments" || argument == "-i") {
        options.instruments = true;
        options.nameNotes = true;
    } else if (argument == "--c3") {
        options.middleC = instruments::MiddleC::C3;
    } else {
        return false;
    }
    return true;
}

}  // namespace

PackRequest readPackCommandLine(const std::vector<std::string>& arguments, Settings& settings, PackOptions& options) {
    options = PackOptions{};
    std::size_t next = 0;
    for (; next < arguments.size(); ++next) {
        const std::string_view argument = arguments[next];
        // Behind an option, "/?" has no leading dash and so ends the loop as an operand.
        if (argument == "--help" || argument == "-h" || (argument == "/?" && next == 0)) return PackRequest::Help;
        if (argument == "--version") return PackRequest::Version;
        if (takeOption(argument, options)) continue;
        if (argument == "--") {
            ++next;
            break;
        }
        // A lone "-" names a file, as it would for any command.
        if (argument.size() < 2 || argument[0] != '-') break;
        console::reportUnknownOption(argument, pack::HELP_CALL);
        return PackRequest::WrongArgument;
    }
    // In "*.wav -1" the loop stops at the pattern, so "-1" arrives here as an operand, not as an
    // unknown option.
    const std::vector<std::string> operands(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
    // readParameters reads its first argument unchecked, so an empty list must end here.
    if (operands.empty() || operands.size() > 2) return PackRequest::WrongCount;
    return readParameters(operands, settings, pack::HELP_CALL) ? PackRequest::Convert : PackRequest::WrongArgument;
}
