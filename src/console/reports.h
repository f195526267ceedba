// The pieces of a file's report line, each written at its fixed columns of
// the current row, and the ends of the line.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {

// Columns 1 to 20: four blanks, the name (12 cells at most), the arrow.
// Names longer than 12 characters are shown shortened (see shortDisplayName).
// Leaves the colour light red.
void reportName(std::string_view name);
// Columns 21 to 53: bits, kHz and KB with their labels; leaves column 54.
void reportInfo(std::uint16_t bitsPerSample, std::int32_t sampleRate, std::int64_t fileLength);
// The outcome of the trim analysis from the cursor on, and the line end.
void reportOutcome(bool crossingFound, bool idiotMode, bool loopDetected, std::uint32_t cutSamples);
// "max amp" with the highest amplitude in percent of full scale, and the line end.
void reportMaxAmp(std::uint16_t maxAmplitude, std::uint16_t fullScale);
// A rejected file's message from column 24 of the current row, "!", line end.
void reportError(std::string_view message);
// "invalid sample rate!" behind the information fields, and the line end.
void reportInvalidRate();
// A row below the file's line: its XI file could not be created, written or
// put in place; or its sample data could not be read.
void reportCantWriteXi();
void reportCantReadWav();
// The same when the read failed during the trim scan, before the line had
// its outcome: the line ends behind the information fields.
void reportCantReadWavBeforeOutcome();

// A name of at most 12 characters as it is; a longer one as 12 characters
// that keep its extension visible, such as MY_LONG~.WAV. Returned in buffer.
std::string_view shortDisplayName(std::string_view name, char (&buffer)[64]);

}  // namespace console
