#include "driver/command_line.h"

#include <cstdint>

#include "ascii.h"
#include "console/run_messages.h"

namespace {

int digitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    return value < base ? value : -1;
}

}  // namespace

bool showHelpIfRequested(const std::vector<std::string>& arguments) {
    const bool wanted = arguments.empty() || arguments.size() > 2 || arguments[0] == "/?";
    if (wanted) console::reportHelpScreen();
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
    for (char& c : text) c = ascii::upperCase(c);
}

bool readParameters(const std::vector<std::string>& arguments, Settings& settings, std::string_view helpCall) {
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
        console::reportParameterError(helpCall);
        return false;
    }
    setTriggerLevels(settings, *percent);
    return true;
}

// p x 1.27 and p x 327.67 with the fraction dropped, in whole numbers.
void setTriggerLevels(Settings& settings, int percent) {
    settings.percent = static_cast<std::uint8_t>(percent);
    settings.triggerLevel8 = static_cast<std::uint8_t>(percent * 127 / 100);
    settings.triggerLevel16 = static_cast<std::uint16_t>(percent * 32767 / 100);
}

