#include "xi/xi_header.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "little_endian.h"
#include "utf8.h"
#include "xi/pitch.h"

namespace {

constexpr std::uint8_t FULL_VOLUME = 64;
constexpr std::uint8_t CENTRE_PANNING = 128;
// Players that know compressed samples take 0xAD here as the mark of ADPCM
// data; every other value reads as plain PCM. The XI layout test and the
// end-to-end comparisons pin the 11 as part of the file's exact bytes.
constexpr std::uint8_t SAMPLE_RESERVED_BYTE = 11;
constexpr std::uint8_t FORWARD_LOOP = 1;
constexpr std::uint8_t PING_PONG_LOOP = 2;
constexpr std::uint8_t SIXTEEN_BIT_DATA = 16;

// Full volume while the note is held, silence 102 ticks after its release.
// Readers use only the points the count field names (six); the unused ones
// are part of the file's exact bytes, which the XI layout test pins.
struct EnvelopePoint {
    std::uint16_t x;
    std::uint16_t y;
};
constexpr std::array<EnvelopePoint, 12> VOLUME_POINTS = {{
    {0, 64}, {5, 16}, {14, 13}, {25, 7}, {40, 6}, {102, 0},
    {60, 0}, {70, 0}, {80, 0}, {90, 0}, {100, 0}, {110, 0},
}};
constexpr std::uint8_t VOLUME_POINTS_USED = 6;
constexpr std::uint8_t ENVELOPE_ON_WITH_SUSTAIN = 3;
constexpr std::uint16_t FADEOUT_SPEED = 261;

// Room for the name in the sample name field: behind a leading blank, ahead
// of the closing zero byte.
constexpr std::size_t NAME_ROOM = xi::SAMPLE_NAME_SIZE - 2;

void copyText(std::uint8_t* to, std::string_view text) { std::copy(text.begin(), text.end(), to); }

void storeSampleName(std::uint8_t* field, std::string_view name) {
    std::fill(field, field + xi::SAMPLE_NAME_SIZE - 1, ' ');
    copyText(field + 1, utf8::cutToFit(name, NAME_ROOM));  // never half a character
    field[xi::SAMPLE_NAME_SIZE - 1] = 0;
}

std::uint32_t lengthField(std::int64_t dataSize) { return static_cast<std::uint32_t>(std::max<std::int64_t>(dataSize, 0)); }

std::uint8_t loopType(const ConversionJob& job) {
    switch (job.storedLoop.kind) {
        case LoopKind::Forward: return FORWARD_LOOP;
        case LoopKind::PingPong: return PING_PONG_LOOP;
        case LoopKind::None: break;
    }
    return job.loopDetected ? FORWARD_LOOP : 0;
}

// A stored loop's points in bytes of the XI sample, which begins at the cut.
void storeStoredLoop(ConversionJob& job, std::uint8_t* header) {
    const std::uint32_t width = job.wav.bitsPerSample == 16 ? 2 : 1;
    storeU32(header + xi::LOOP_START, (job.storedLoop.start - job.cutSamples) * width);
    storeU32(header + xi::LOOP_LENGTH, (job.storedLoop.end - job.storedLoop.start) * width);
}

}  // namespace

void buildXiHeader(ConversionJob& job) {
    std::uint8_t* header = job.xiHeader.bytes.data();
    job.xiHeader.bytes.fill(0);
    copyText(header + xi::SIGNATURE, xi::SIGNATURE_TEXT);
    header[xi::SEPARATOR] = xi::SEPARATOR_BYTE;
    copyText(header + xi::TRACKER_NAME, TRACKER_NAME_TEXT);
    storeU16(header + xi::VERSION, xi::VERSION_0102);
    storeU16(header + xi::SAMPLE_COUNT, 1);

    const Pitch pitch = pitchFromRate(job.wav.sampleRate, job.pitchShift);
    // A detected loop runs forward over the whole sample, which is never cut.
    if (job.loopDetected) storeU32(header + xi::LOOP_LENGTH, lengthField(job.wav.dataSize));
    header[xi::VOLUME] = FULL_VOLUME;
    header[xi::FINETUNE] = static_cast<std::uint8_t>(pitch.finetune);
    header[xi::SAMPLE_TYPE] =
        static_cast<std::uint8_t>(loopType(job) + (job.wav.bitsPerSample == 16 ? SIXTEEN_BIT_DATA : 0));
    header[xi::PANNING] = CENTRE_PANNING;
    header[xi::RELATIVE_NOTE] = static_cast<std::uint8_t>(pitch.relativeNote);
    header[xi::SAMPLE_RESERVED] = SAMPLE_RESERVED_BYTE;
    storeSampleName(header + xi::SAMPLE_NAME, job.foundName.view());
}

void completeXiHeader(ConversionJob& job) {
    std::uint8_t* header = job.xiHeader.bytes.data();
    for (std::size_t point = 0; point < VOLUME_POINTS.size(); ++point) {
        storeU16(header + xi::VOLUME_ENVELOPE + 4 * point, VOLUME_POINTS[point].x);
        storeU16(header + xi::VOLUME_ENVELOPE + 4 * point + 2, VOLUME_POINTS[point].y);
    }
    header[xi::VOLUME_POINT_COUNT] = VOLUME_POINTS_USED;
    header[xi::VOLUME_ENVELOPE_TYPE] = ENVELOPE_ON_WITH_SUSTAIN;
    storeU16(header + xi::FADEOUT, FADEOUT_SPEED);

    job.wav.dataSize -= job.cutBytes;
    storeU32(header + xi::SAMPLE_LENGTH, lengthField(job.wav.dataSize));
    if (hasStoredLoop(job)) storeStoredLoop(job, header);
}

void finishXiHeader(ConversionJob& job, platform::OutputFile& output) {
    completeXiHeader(job);
    platform::writeOutput(output, job.xiHeader.bytes.data(), XI_HEADER_SIZE);
}
