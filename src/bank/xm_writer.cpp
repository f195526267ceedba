#include "bank/xm_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "bank/xm_layout.h"
#include "little_endian.h"
#include "xi_layout.h"

namespace bank {
namespace {

static_assert(MODULE_NAME_TEXT.size() <= xm::MODULE_NAME_SIZE);

// Trackers take any even count from 2 to 32; 8 leaves the musician room to
// play the instruments together.
constexpr std::uint16_t CHANNELS = 8;
constexpr std::uint16_t SPEED = 6;
constexpr std::uint16_t BPM = 125;
constexpr std::uint16_t ROWS = 64;
constexpr std::uint8_t INSTRUMENT_TYPE_VALUE = 0;

// Where each field of an XI file stands in the XM instrument: the XI
// instrument part from its keymap on, and its sample header. Each field
// keeps its size; the table lists them in the order both layouts hold them.
struct FieldPlace {
    std::size_t xi;
    std::size_t xm;  // from the start of the instrument header
    std::size_t size;
};
constexpr std::size_t XM_SAMPLE = xm::INSTRUMENT_HEADER_SIZE;
constexpr FieldPlace INSTRUMENT_FIELDS[] = {
    {xi::KEYMAP, xm::KEYMAP, 96},
    {xi::VOLUME_ENVELOPE, xm::VOLUME_ENVELOPE, 48},
    {xi::PANNING_ENVELOPE, xm::PANNING_ENVELOPE, 48},
    {xi::VOLUME_POINT_COUNT, xm::VOLUME_POINT_COUNT, 1},
    {xi::PANNING_POINT_COUNT, xm::PANNING_POINT_COUNT, 1},
    {xi::VOLUME_SUSTAIN_POINT, xm::VOLUME_SUSTAIN_POINT, 1},
    {xi::VOLUME_LOOP_START, xm::VOLUME_LOOP_START, 1},
    {xi::VOLUME_LOOP_END, xm::VOLUME_LOOP_END, 1},
    {xi::PANNING_SUSTAIN_POINT, xm::PANNING_SUSTAIN_POINT, 1},
    {xi::PANNING_LOOP_START, xm::PANNING_LOOP_START, 1},
    {xi::PANNING_LOOP_END, xm::PANNING_LOOP_END, 1},
    {xi::VOLUME_ENVELOPE_TYPE, xm::VOLUME_ENVELOPE_TYPE, 1},
    {xi::PANNING_ENVELOPE_TYPE, xm::PANNING_ENVELOPE_TYPE, 1},
    {xi::VIBRATO_TYPE, xm::VIBRATO_TYPE, 1},
    {xi::VIBRATO_SWEEP, xm::VIBRATO_SWEEP, 1},
    {xi::VIBRATO_DEPTH, xm::VIBRATO_DEPTH, 1},
    {xi::VIBRATO_RATE, xm::VIBRATO_RATE, 1},
    {xi::FADEOUT, xm::FADEOUT, 2},
    {xi::RESERVED, xm::RESERVED, 22},
    {xi::SAMPLE_LENGTH, XM_SAMPLE + xm::SAMPLE_LENGTH, 4},
    {xi::LOOP_START, XM_SAMPLE + xm::LOOP_START, 4},
    {xi::LOOP_LENGTH, XM_SAMPLE + xm::LOOP_LENGTH, 4},
    {xi::VOLUME, XM_SAMPLE + xm::VOLUME, 1},
    {xi::FINETUNE, XM_SAMPLE + xm::FINETUNE, 1},
    {xi::SAMPLE_TYPE, XM_SAMPLE + xm::SAMPLE_TYPE, 1},
    {xi::PANNING, XM_SAMPLE + xm::PANNING, 1},
    {xi::RELATIVE_NOTE, XM_SAMPLE + xm::RELATIVE_NOTE, 1},
    {xi::SAMPLE_RESERVED, XM_SAMPLE + xm::SAMPLE_RESERVED, 1},
    {xi::SAMPLE_NAME, XM_SAMPLE + xm::SAMPLE_NAME, xi::SAMPLE_NAME_SIZE},
};

// The fields follow one another without a gap in both layouts and end where
// each layout's part ends: no field is left out or overlaps another.
constexpr bool fieldsTile() {
    std::size_t xiAt = xi::KEYMAP;
    std::size_t xmAt = xm::KEYMAP;
    for (const FieldPlace& field : INSTRUMENT_FIELDS) {
        if (xiAt == xi::SAMPLE_COUNT) xiAt += 2;  // the count has a field of its own in XM
        if (field.xi != xiAt || field.xm != xmAt) return false;
        xiAt += field.size;
        xmAt += field.size;
    }
    return xiAt == XI_HEADER_SIZE && xmAt == XM_SAMPLE + xm::SAMPLE_HEADER_SIZE;
}
static_assert(fieldsTile());

void copyText(std::uint8_t* to, std::string_view text) { std::copy(text.begin(), text.end(), to); }

using ModuleStart = std::array<std::uint8_t, xm::MODULE_HEADER_SIZE + xm::PATTERN_HEADER_SIZE>;
using InstrumentStart = std::array<std::uint8_t, xm::INSTRUMENT_HEADER_SIZE + xm::SAMPLE_HEADER_SIZE>;

// The order table stays zero: its one entry plays pattern 0.
void buildModuleHeader(ModuleStart& bytes, std::size_t instrumentCount) {
    std::uint8_t* header = bytes.data();
    copyText(header + xm::ID_TEXT, xm::ID_TEXT_CHARACTERS);
    copyText(header + xm::MODULE_NAME, MODULE_NAME_TEXT);  // zero bytes behind it
    header[xm::SEPARATOR] = xm::SEPARATOR_BYTE;
    copyText(header + xm::TRACKER_NAME, TRACKER_NAME_TEXT);
    storeU16(header + xm::VERSION, xm::VERSION_0104);
    storeU32(header + xm::HEADER_SIZE, xm::MODULE_HEADER_SIZE - xm::HEADER_SIZE);
    storeU16(header + xm::SONG_LENGTH, 1);
    storeU16(header + xm::RESTART_POSITION, 0);
    storeU16(header + xm::CHANNEL_COUNT, CHANNELS);
    storeU16(header + xm::PATTERN_COUNT, 1);
    storeU16(header + xm::INSTRUMENT_COUNT, static_cast<std::uint16_t>(instrumentCount));
    storeU16(header + xm::FLAGS, xm::LINEAR_FREQUENCIES);
    storeU16(header + xm::DEFAULT_SPEED, SPEED);
    storeU16(header + xm::DEFAULT_BPM, BPM);
}

// A pattern of empty rows holds no cells at all: a packed size of 0 is how
// FastTracker 2 itself stores one, and every XM reader takes it.
void buildPatternHeader(std::uint8_t* pattern) {
    storeU32(pattern + xm::PATTERN_HEADER_LENGTH, xm::PATTERN_HEADER_SIZE);
    pattern[xm::PACKING_TYPE] = 0;
    storeU16(pattern + xm::ROW_COUNT, ROWS);
    storeU16(pattern + xm::PACKED_DATA_SIZE, 0);
}

void buildInstrumentHeader(InstrumentStart& bytes, const XiHeader& xi, std::string_view name) {
    std::uint8_t* header = bytes.data();
    bytes.fill(0);
    storeU32(header + xm::INSTRUMENT_HEADER_LENGTH, xm::INSTRUMENT_HEADER_SIZE);
    copyText(header + xm::INSTRUMENT_NAME, name.substr(0, xm::INSTRUMENT_NAME_SIZE));
    header[xm::INSTRUMENT_TYPE] = INSTRUMENT_TYPE_VALUE;
    storeU16(header + xm::SAMPLE_COUNT, loadU16(&xi.bytes[xi::SAMPLE_COUNT]));
    storeU32(header + xm::SAMPLE_HEADER_LENGTH, xm::SAMPLE_HEADER_SIZE);
    for (const FieldPlace& field : INSTRUMENT_FIELDS) {
        std::copy_n(xi.bytes.begin() + static_cast<std::ptrdiff_t>(field.xi), field.size, header + field.xm);
    }
}

bool copySampleData(platform::OutputFile& output, std::uint32_t length, platform::InputFile& input) {
    auto& buffer = blockBuffer();
    while (length > 0) {
        const std::size_t piece = std::min<std::size_t>(length, buffer.size());
        if (platform::readInput(input, buffer.data(), piece) != piece) return false;
        platform::writeOutput(output, buffer.data(), piece);
        length -= static_cast<std::uint32_t>(piece);
    }
    return true;
}

}  // namespace

bool beginModule(platform::OutputFile& output, std::string_view finalName, std::size_t instrumentCount) {
    if (!platform::createOutput(output, finalName)) return false;
    ModuleStart bytes{};
    buildModuleHeader(bytes, instrumentCount);
    buildPatternHeader(bytes.data() + xm::MODULE_HEADER_SIZE);
    platform::writeOutput(output, bytes.data(), bytes.size());
    return true;
}

bool appendInstrument(platform::OutputFile& output, const XiInput& xi, std::string_view name,
                      platform::InputFile& input) {
    InstrumentStart bytes;
    buildInstrumentHeader(bytes, xi.header, name);
    platform::writeOutput(output, bytes.data(), bytes.size());
    return copySampleData(output, loadU32(&xi.header.bytes[xi::SAMPLE_LENGTH]), input);
}

}  // namespace bank
