// The reports that make up a file's line. Each writes at fixed columns of
// the current row, so later pieces may cover what earlier ones left there.
#include "console/reports.h"

#include <cstddef>

#include "console/console.h"
#include "console/number_format.h"
#include "utf8.h"

namespace console {
namespace {

constexpr std::size_t SHOWN_NAME_CELLS = 12;
// The longest extension kept visible in a shortened name, its dot included.
constexpr std::size_t EXTENSION_CELLS_MAX = 5;

void writeAtColumn(int column, std::string_view text) {
    moveTo(column, currentRow());
    writeText(text);
}

// Byte offsets of the name's characters, as the console counts them: a
// character per cell.
struct CharacterOffsets {
    std::size_t offsets[SHOWN_NAME_CELLS + 1] = {};  // where characters 0 to 12 start
    std::size_t count = 0;                           // characters in the name
    bool hasDot = false;
    std::size_t lastDot = 0;                         // the last dot's character index
    std::size_t lastDotOffset = 0;                   // and its byte offset
};

CharacterOffsets characterOffsets(std::string_view name) {
    CharacterOffsets result;
    std::size_t offset = 0;
    while (offset < name.size()) {
        if (result.count <= SHOWN_NAME_CELLS) result.offsets[result.count] = offset;
        if (name[offset] == '.') {
            result.hasDot = true;
            result.lastDot = result.count;
            result.lastDotOffset = offset;
        }
        offset += utf8::decode(name.substr(offset)).length;
        ++result.count;
    }
    return result;
}

std::size_t copyInto(char (&buffer)[64], std::size_t at, std::string_view text) {
    for (char byte : text) buffer[at++] = byte;
    return at;
}

void writeLine(int colour, std::string_view text) {
    setTextColour(colour);
    writeText(text);
    writeLineEnd();
}

}  // namespace

// A kept extension has 1 to 5 characters from the last dot on, that dot not
// the first character; the start is cut so that it and a "~" fit in 12.
std::string_view shortDisplayName(std::string_view name, char (&buffer)[64]) {
    const CharacterOffsets characters = characterOffsets(name);
    if (characters.count <= SHOWN_NAME_CELLS) return {buffer, copyInto(buffer, 0, name)};
    const std::size_t extensionCells = characters.hasDot ? characters.count - characters.lastDot : 0;
    const bool keepExtension = characters.hasDot && characters.lastDot > 0 && extensionCells <= EXTENSION_CELLS_MAX;
    const std::size_t stemCells = SHOWN_NAME_CELLS - 1 - (keepExtension ? extensionCells : 0);
    std::size_t length = copyInto(buffer, 0, name.substr(0, characters.offsets[stemCells]));
    length = copyInto(buffer, length, "~");
    if (keepExtension) length = copyInto(buffer, length, name.substr(characters.lastDotOffset));
    return {buffer, length};
}

void reportName(std::string_view name) {
    char buffer[64];
    setTextColour(LIGHT_GREY);
    writeText("    ");
    writeText(shortDisplayName(name, buffer));
    writeAtColumn(18, "──→");
    // Light red from here on, as the converter has always left a name line:
    // every later piece sets its own colour, so only the bytes a terminal
    // receives depend on it, and those stay the same from release to release.
    setTextColour(LIGHT_RED);
}

// The numbers go first, from column 21 on, and the labels over the blanks
// between them, so a number wider than its field still gets its labels.
void reportInfo(std::uint16_t bitsPerSample, std::int32_t sampleRate, std::int64_t fileLength) {
    const Real40 kiloHertz = real40Divide(real40FromInteger(sampleRate), real40FromInteger(1000));
    const Real40 kiloBytes = real40Divide(real40FromInteger(fileLength), real40FromInteger(1024));
    setTextColour(WHITE);
    writeText(formatInteger(bitsPerSample, 5).view());
    writeText("       ");
    writeText(formatReal(kiloHertz, 4, 1).view());
    writeText("       ");
    writeText(formatReal(kiloBytes, 4, 0).view());
    moveTo(27, currentRow());
    setTextColour(LIGHT_GREY);
    writeText("bit │ ");
    writeAtColumn(38, "kHz │ ");
    writeAtColumn(49, "KB │ ");
}

void reportOutcome(bool crossingFound, bool idiotMode, bool loopDetected, std::uint32_t cutSamples) {
    if (!crossingFound) {
        // Over the information fields; the tail of "KB │ " stays behind it.
        setTextColour(LIGHT_RED);
        writeAtColumn(23, "Oops, no ZeroCross detected!");
        writeLineEnd();
    } else if (idiotMode) {
        writeLine(WHITE, "idiot mode");
    } else if (loopDetected) {
        writeLine(WHITE, "loop \"detected\"  ;-)");
    } else {
        setTextColour(LIGHT_GREY);
        writeText("cutted samples: ");
        writeLine(WHITE, formatInteger(cutSamples, 5).view());
    }
}

void reportMaxAmp(std::uint16_t maxAmplitude, std::uint16_t fullScale) {
    const Real40 share = real40Divide(real40FromInteger(maxAmplitude), real40FromInteger(fullScale));
    const Real40 percent = real40Multiply(share, real40FromInteger(100));
    setTextColour(LIGHT_RED);
    writeText("max amp ");
    writeText(formatReal(percent, 4, 1).view());
    writeText("% detected!");
    writeLineEnd();
}

void reportError(std::string_view message) {
    setTextColour(LIGHT_RED);
    writeAtColumn(24, message);
    writeText("!");
    writeLineEnd();
}

// From the cursor, where the information fields left it.
void reportInvalidRate() { writeLine(LIGHT_RED, "invalid sample rate!"); }

// These come after the file's line is complete, so they take a row of their
// own, with the message from column 24 like a rejected file's.
void reportCantWriteXi() { reportError("can't write XI file"); }
void reportCantReadWav() { reportError("can't read WAV file"); }
void reportCantReadWavBeforeOutcome() {
    writeLineEnd();
    reportCantReadWav();
}

}  // namespace console
