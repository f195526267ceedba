#include "playback/xm_module.h"

#include <stdexcept>

#include "little_endian.h"

namespace {

// The parts of an XI file that an XM module takes over unchanged.
constexpr std::size_t XI_INSTRUMENT_NAME = 21;
constexpr std::size_t XI_NAME_SIZE = 22;
constexpr std::size_t XI_KEYMAP = 66;  // keymap, envelopes, vibrato, fadeout, reserved
constexpr std::size_t XI_SAMPLE_COUNT = 296;
constexpr std::size_t XI_SAMPLE_HEADER = 298;
constexpr std::size_t XI_SAMPLE_LENGTH = 298;
constexpr std::size_t XI_SAMPLE_HEADER_SIZE = 40;
constexpr std::size_t XI_HEADER_BYTES = XI_SAMPLE_HEADER + XI_SAMPLE_HEADER_SIZE;

// XM module header: 60 bytes, then a header of HEADER_SIZE bytes counted
// from offset 60 that ends with the 256-entry pattern order table.
constexpr std::uint32_t XM_HEADER_SIZE = 276;
constexpr std::uint16_t XM_VERSION = 0x0104;
constexpr std::uint16_t XM_LINEAR_FREQUENCIES = 1;
constexpr std::uint16_t XM_SPEED = 6;
constexpr std::uint16_t XM_BPM = 125;
constexpr std::size_t XM_ORDER_TABLE = 256;

// Pattern cells: a byte below 0x80 starts a plain 5-byte cell, 0x80 alone is
// an empty packed cell.
constexpr std::uint32_t XM_PATTERN_HEADER_SIZE = 9;
constexpr std::uint8_t XM_NOTE_C0 = 1;  // C-0, which plays MIDI note 0
constexpr std::uint8_t XM_HIGHEST_KEY = 95;  // B-7
constexpr std::uint8_t XM_EMPTY_CELL = 0x80;

// XM instrument header: 29 bytes of its own, the sample header size, then
// the XI fields from the keymap to the reserved bytes.
constexpr std::uint32_t XM_INSTRUMENT_HEADER_SIZE = 263;
constexpr std::size_t XI_KEYMAP_TO_SAMPLE_COUNT = XI_SAMPLE_COUNT - XI_KEYMAP;
static_assert(29 + 4 + XI_KEYMAP_TO_SAMPLE_COUNT == XM_INSTRUMENT_HEADER_SIZE);

void appendPadded(Bytes& bytes, const std::string& text, std::size_t size, char fill) {
    std::string padded = text.substr(0, size);
    padded.resize(size, fill);
    appendText(bytes, padded);
}

void appendRange(Bytes& bytes, const Bytes& source, std::size_t offset, std::size_t size) {
    bytes.insert(bytes.end(), source.begin() + static_cast<std::ptrdiff_t>(offset),
                 source.begin() + static_cast<std::ptrdiff_t>(offset + size));
}

// Named as FastTracker 2 names its modules (the song name padded with
// blanks), so that libopenmpt plays the instrument at FastTracker 2's mix
// levels: those of a musician's module, where an XI file is played alone.
void appendModuleHeader(Bytes& xm) {
    appendText(xm, "Extended Module: ");
    appendPadded(xm, "playback", 20, ' ');
    xm.push_back(0x1A);
    appendPadded(xm, "FastTracker v2.00", 20, ' ');
    appendU16(xm, XM_VERSION);
    appendU32(xm, XM_HEADER_SIZE);
    appendU16(xm, 1);  // song length in orders
    appendU16(xm, 0);  // restart position
    appendU16(xm, 1);  // channels
    appendU16(xm, 1);  // patterns
    appendU16(xm, 1);  // instruments
    appendU16(xm, XM_LINEAR_FREQUENCIES);
    appendU16(xm, XM_SPEED);
    appendU16(xm, XM_BPM);
    xm.insert(xm.end(), XM_ORDER_TABLE, 0);  // order 0 plays pattern 0
}


// The XI file's sample headers and data follow its instrument part as an
// XM instrument's follow its header: the bytes behind the part go over as
// they are.
void appendInstrument(Bytes& xm, const Bytes& xi, std::size_t bytesBehindPart) {
    appendU32(xm, XM_INSTRUMENT_HEADER_SIZE);
    appendRange(xm, xi, XI_INSTRUMENT_NAME, XI_NAME_SIZE);
    xm.push_back(0);  // instrument type
    appendU16(xm, loadU16(&xi[XI_SAMPLE_COUNT]));
    appendU32(xm, XI_SAMPLE_HEADER_SIZE);
    appendRange(xm, xi, XI_KEYMAP, XI_KEYMAP_TO_SAMPLE_COUNT);
    appendRange(xm, xi, XI_SAMPLE_HEADER, bytesBehindPart);
}

}  // namespace

// The note is held to the end: no key-off, so the envelope stays at its
// sustain point and the sample sounds at full volume for as long as it lasts.
Bytes xmPatternPlaying(std::uint8_t instrument, std::uint16_t rows, std::uint16_t channels, std::uint8_t key) {
    if (rows < 1 || rows > 256) throw std::runtime_error("an XM pattern holds 1 to 256 rows");
    if (key > XM_HIGHEST_KEY) throw std::runtime_error("an XM pattern plays keys up to B-7");
    // note, instrument, volume, effect, parameter
    const Bytes firstCell = {static_cast<std::uint8_t>(XM_NOTE_C0 + key), instrument, 0, 0, 0};
    const std::size_t emptyCells = std::size_t{rows} * channels - 1;
    Bytes pattern;
    appendU32(pattern, XM_PATTERN_HEADER_SIZE);
    pattern.push_back(0);  // packing type
    appendU16(pattern, rows);
    appendU16(pattern, static_cast<std::uint32_t>(firstCell.size() + emptyCells));
    pattern.insert(pattern.end(), firstCell.begin(), firstCell.end());
    pattern.insert(pattern.end(), emptyCells, XM_EMPTY_CELL);
    return pattern;
}

Bytes xmModuleFromXi(const Bytes& xi, std::uint16_t rows, std::uint8_t key) {
    if (xi.size() < XI_HEADER_BYTES) throw std::runtime_error("XI file shorter than its header");
    const std::uint32_t sampleLength = loadU32(&xi[XI_SAMPLE_LENGTH]);
    if (xi.size() - XI_HEADER_BYTES < sampleLength)
        throw std::runtime_error("XI header announces more sample bytes than the file holds");
    const Bytes pattern = xmPatternPlaying(1, rows, 1, key);
    Bytes xm;
    appendModuleHeader(xm);
    xm.insert(xm.end(), pattern.begin(), pattern.end());
    appendInstrument(xm, xi, XI_SAMPLE_HEADER_SIZE + sampleLength);
    return xm;
}

Bytes xmModulePlayingKeys(const Bytes& xi, const std::vector<int>& keys, std::uint16_t rowsPerKey) {
    if (xi.size() < XI_SAMPLE_HEADER) throw std::runtime_error("XI file shorter than its instrument part");
    const std::size_t samples = loadU16(&xi[XI_SAMPLE_COUNT]);
    std::size_t end = XI_SAMPLE_HEADER + samples * XI_SAMPLE_HEADER_SIZE;
    if (xi.size() < end) throw std::runtime_error("XI file shorter than its sample headers");
    for (std::size_t k = 0; k < samples; ++k) end += loadU32(&xi[XI_SAMPLE_HEADER + k * XI_SAMPLE_HEADER_SIZE]);
    if (xi.size() != end) throw std::runtime_error("XI file of another length than its headers announce");
    const std::size_t rows = keys.size() * rowsPerKey;
    if (rows < 1 || rows > 256) throw std::runtime_error("an XM pattern holds 1 to 256 rows");

    Bytes pattern;
    appendU32(pattern, XM_PATTERN_HEADER_SIZE);
    pattern.push_back(0);  // packing type
    appendU16(pattern, static_cast<std::uint32_t>(rows));
    Bytes cells;
    for (const int key : keys) {
        const Bytes cell = {static_cast<std::uint8_t>(key + 1), 1, 0, 0, 0};  // XM notes count from 1, C-0
        cells.insert(cells.end(), cell.begin(), cell.end());
        cells.insert(cells.end(), rowsPerKey - 1u, XM_EMPTY_CELL);
    }
    appendU16(pattern, static_cast<std::uint32_t>(cells.size()));
    pattern.insert(pattern.end(), cells.begin(), cells.end());

    Bytes xm;
    appendModuleHeader(xm);
    xm.insert(xm.end(), pattern.begin(), pattern.end());
    appendInstrument(xm, xi, xi.size() - XI_SAMPLE_HEADER);
    return xm;
}
