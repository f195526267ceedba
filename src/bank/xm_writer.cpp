#include "bank/xm_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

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
// libopenmpt takes its mix levels from the tracker field: those of
// FastTracker 2, 3 dB louder than an unknown tracker's, only for a module
// that names FastTracker 2 as FastTracker 2 writes it, with the song name
// padded with blanks. The bank plays as FastTracker 2 plays its XI files.
constexpr std::string_view FASTTRACKER_2_TEXT = "FastTracker v2.00   ";
static_assert(FASTTRACKER_2_TEXT.size() == xm::TRACKER_NAME_SIZE);

// Where each field of an XI file stands in the XM instrument: the XI
// instrument part from its keymap on, and each of its sample headers. Each
// field keeps its size; the tables list them in the order both layouts hold
// them.
struct FieldPlace {
    std::size_t xi;
    std::size_t xm;  // from the start of the instrument header, or of the sample header
    std::size_t size;
};
constexpr FieldPlace INSTRUMENT_FIELDS[] = {
    {xi::KEYMAP, xm::KEYMAP, xi::KEYMAP_SIZE},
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
};
// From the start of a sample header in both layouts: the XI offsets are
// those of the first sample header, less where it starts.
constexpr std::size_t XI_SAMPLE = xi::sampleHeaderAt(0);
constexpr FieldPlace SAMPLE_FIELDS[] = {
    {xi::SAMPLE_LENGTH - XI_SAMPLE, xm::SAMPLE_LENGTH, 4},
    {xi::LOOP_START - XI_SAMPLE, xm::LOOP_START, 4},
    {xi::LOOP_LENGTH - XI_SAMPLE, xm::LOOP_LENGTH, 4},
    {xi::VOLUME - XI_SAMPLE, xm::VOLUME, 1},
    {xi::FINETUNE - XI_SAMPLE, xm::FINETUNE, 1},
    {xi::SAMPLE_TYPE - XI_SAMPLE, xm::SAMPLE_TYPE, 1},
    {xi::PANNING - XI_SAMPLE, xm::PANNING, 1},
    {xi::RELATIVE_NOTE - XI_SAMPLE, xm::RELATIVE_NOTE, 1},
    {xi::SAMPLE_RESERVED - XI_SAMPLE, xm::SAMPLE_RESERVED, 1},
    {xi::SAMPLE_NAME - XI_SAMPLE, xm::SAMPLE_NAME, xi::SAMPLE_NAME_SIZE},
};

// The fields of a table follow one another without a gap in both layouts
// and end where each layout's part ends: no field is left out or overlaps
// another.
template <std::size_t N>
constexpr bool fieldsTile(const FieldPlace (&fields)[N], std::size_t xiAt, std::size_t xmAt, std::size_t xiEnd,
                          std::size_t xmEnd) {
    for (const FieldPlace& field : fields) {
        if (field.xi != xiAt || field.xm != xmAt) return false;
        xiAt += field.size;
        xmAt += field.size;
    }
    return xiAt == xiEnd && xmAt == xmEnd;
}
// The sample count has a field of its own in XM.
static_assert(fieldsTile(INSTRUMENT_FIELDS, xi::KEYMAP, xm::KEYMAP, xi::SAMPLE_COUNT, xm::INSTRUMENT_HEADER_SIZE));
static_assert(fieldsTile(SAMPLE_FIELDS, 0, 0, xi::SAMPLE_HEADER_SIZE, xm::SAMPLE_HEADER_SIZE));

void copyText(std::uint8_t* to, std::string_view text) { std::copy(text.begin(), text.end(), to); }

using ModuleStart = std::array<std::uint8_t, xm::MODULE_HEADER_SIZE + xm::PATTERN_HEADER_SIZE>;
using InstrumentStart = std::array<std::uint8_t, xm::INSTRUMENT_HEADER_SIZE + xi::MAX_SAMPLES * xm::SAMPLE_HEADER_SIZE>;

// The order table stays zero: its one entry plays pattern 0.
void buildModuleHeader(ModuleStart& bytes, std::size_t instrumentCount) {
    std::uint8_t* header = bytes.data();
    copyText(header + xm::ID_TEXT, xm::ID_TEXT_CHARACTERS);
    std::fill_n(header + xm::MODULE_NAME, xm::MODULE_NAME_SIZE, ' ');
    copyText(header + xm::MODULE_NAME, MODULE_NAME_TEXT);
    header[xm::SEPARATOR] = xm::SEPARATOR_BYTE;
    copyText(header + xm::TRACKER_NAME, FASTTRACKER_2_TEXT);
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

void copyFields(std::span<const FieldPlace> fields, const std::uint8_t* from, std::uint8_t* to) {
    for (const FieldPlace& field : fields) std::copy_n(from + field.xi, field.size, to + field.xm);
}

// The instrument header and its sample headers; returns their size.
std::size_t buildInstrumentHeader(InstrumentStart& bytes, const XiInput& xi, std::string_view name) {
    std::uint8_t* header = bytes.data();
    bytes.fill(0);
    storeU32(header + xm::INSTRUMENT_HEADER_LENGTH, xm::INSTRUMENT_HEADER_SIZE);
    copyText(header + xm::INSTRUMENT_NAME, name.substr(0, xm::INSTRUMENT_NAME_SIZE));
    header[xm::INSTRUMENT_TYPE] = INSTRUMENT_TYPE_VALUE;
    storeU16(header + xm::SAMPLE_COUNT, xi.sampleCount);
    storeU32(header + xm::SAMPLE_HEADER_LENGTH, xm::SAMPLE_HEADER_SIZE);
    copyFields(INSTRUMENT_FIELDS, xi.header.bytes.data(), header);
    std::uint8_t* sample = header + xm::INSTRUMENT_HEADER_SIZE;
    for (std::size_t k = 0; k < xi.sampleCount; ++k, sample += xm::SAMPLE_HEADER_SIZE) {
        copyFields(SAMPLE_FIELDS, sampleHeader(xi, k), sample);
    }
    return static_cast<std::size_t>(sample - header);
}

bool copySampleData(platform::OutputFile& output, std::uint64_t length, platform::InputFile& input) {
    auto& buffer = blockBuffer();
    while (length > 0) {
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, buffer.size()));
        if (platform::readInput(input, buffer.data(), piece) != piece) return false;
        platform::writeOutput(output, buffer.data(), piece);
        length -= piece;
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
    const std::size_t headers = buildInstrumentHeader(bytes, xi, name);
    platform::writeOutput(output, bytes.data(), headers);
    return copySampleData(output, xi.sampleBytes, input);
}

}  // namespace bank
