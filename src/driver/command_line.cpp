#include "driver/command_line.h"

#include <cstdint>

#include "console/console.h"

namespace {

struct HelpPiece {
    int colour;
    std::string_view text;
    bool endsLine;
};

using console::CYAN;
using console::DARK_GREY;
using console::LIGHT_GREY;
using console::WHITE;

// The help screen piece by piece; a line of several pieces ends with its last.
// The last line is left unended: the run ends right behind it.
constexpr HelpPiece HELP_SCREEN[] = {
    {WHITE, "    KRIVELAN v1.1♫                       8/16 bit mono WAV to XI converter", true},
    {WHITE, "    ──────────────────────────────────────────────────────────────────────", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    You will find the original recording speed at \"Q\"-key, no matter what", true},
    {LIGHT_GREY, "    sampling frequency - ", false},
    {CYAN, "\"Frequency to FT2 RelNote/FineTune\"", false},
    {LIGHT_GREY, " conversion!", true},
    {LIGHT_GREY, "    NEW: loop \"detection\" (COOL EDIT script \"crossfade full\") COOL RUULEZ!", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    usage       :  KRIVELAN wav-filename [percent]", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    description :  wav-filename     ─→  must be there, wildcards allowed", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~", true},
    {LIGHT_GREY, "                   percent          ─→  integer value between 0 and 100,", true},
    {DARK_GREY, "                     ( 5 = default)     ", false},
    {LIGHT_GREY, "conversion starts with the first", true},
    {DARK_GREY, "                     (-1 = IDIOT mode   ", false},
    {LIGHT_GREY, "sample which fits that minimum -", true},
    {DARK_GREY, "                       means 1:1 copy)  ", false},
    {LIGHT_GREY, "exactly: from previous zero cross", true},
    {LIGHT_GREY, "", true},
    {LIGHT_GREY, "    example     :  KRIVELAN *.* 20  ─→  converts all WAV's of current", true},
    {LIGHT_GREY, "    ~~~~~~~~~~~~~                       directory triggered with 20 %", false},
};

void showHelpScreen() {
    for (const HelpPiece& piece : HELP_SCREEN) {
        console::setTextColour(piece.colour);
        console::writeText(piece.text);
        if (piece.endsLine) console::writeLineEnd();
    }
}

int digitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    return value < base ? value : -1;
}

}  // namespace

void writeTwoLineError(std::string_view first) {
    console::setTextColour(console::LIGHT_RED);
    console::writeText(first);
    console::writeLineEnd();
    console::setTextColour(LIGHT_GREY);
    console::writeText("Call KRIVELAN /? for commandline description!");
    console::writeLineEnd();
}

bool showHelpIfRequested(const std::vector<std::string>& arguments) {
    const bool wanted = arguments.empty() || arguments.size() > 2 || arguments[0] == "/?";
    if (wanted) showHelpScreen();
    return wanted;
}

std::optional<int> parsePercent(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text[0] == '$') {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        const int digit = digitValue(c, base);
        if (digit < 0) return std::nullopt;
        // Anything above 100 is out of range; stop growing so long inputs cannot overflow.
        if (value <= 100) value = value * base + digit;
    }
    if (negative) value = -value;
    if (value < 0 || value > 100) return std::nullopt;
    return static_cast<int>(value);
}

void upcaseName(std::span<char> text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

bool readParameters(const std::vector<std::string>& arguments, Settings& settings) {
    // Names and paths here are longer than twelve characters, so the pattern is
    // kept whole; its directory part is searched exactly as the user spelled it.
    settings = Settings{};
    settings.searchPath = arguments[0];
    settings.pattern = arguments[0];
    upcaseName(settings.pattern);
    if (arguments.size() < 2) return true;
    if (arguments[1] == "-1") {
        settings.idiotMode = true;
        return true;
    }
    const std::optional<int> percent = parsePercent(arguments[1]);
    if (!percent) {
        writeTwoLineError("Only integer % values 0...100 accepted or -1 for 'idiot' mode!");
        return false;
    }
    settings.percent = static_cast<std::uint8_t>(*percent);
    settings.triggerLevel8 = static_cast<std::uint8_t>(*percent * 127 / 100);
    settings.triggerLevel16 = static_cast<std::uint16_t>(*percent * 32767 / 100);
    return true;
}

