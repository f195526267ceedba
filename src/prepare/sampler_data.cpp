#include "prepare/sampler_data.h"

#include <cstring>
#include <optional>

#include "big_endian.h"
#include "little_endian.h"
#include "prepare/chunk_walk.h"

namespace prepare {
namespace {

constexpr std::uint64_t FIRST_CHUNK = 12;

// The smpl chunk: the unity note and pitch fraction, the loop count, then
// the loops of 24 bytes: an id, the type, the start and the (played) end.
constexpr std::size_t SMPL_UNITY_NOTE = 12;
constexpr std::size_t SMPL_PITCH_FRACTION = 16;
constexpr std::size_t SMPL_LOOP_COUNT = 28;
constexpr std::size_t SMPL_FIRST_LOOP = 36;
constexpr std::size_t SMPL_LOOP_TYPE = 4;
constexpr std::size_t SMPL_LOOP_START = 8;
constexpr std::size_t SMPL_LOOP_END = 12;
constexpr std::size_t SMPL_BYTES = SMPL_FIRST_LOOP + 24;

// The INST chunk: base note, detune, then behind note and velocity ranges
// and the gain the sustain loop: its play mode and its two markers' ids.
constexpr std::size_t INST_BASE_NOTE = 0;
constexpr std::size_t INST_DETUNE = 1;
constexpr std::size_t INST_SUSTAIN_MODE = 8;
constexpr std::size_t INST_SUSTAIN_BEGIN = 10;
constexpr std::size_t INST_SUSTAIN_END = 12;
constexpr std::size_t INST_BYTES = 20;
// A MARK chunk's markers: an id, a position in frames, a name of a count
// byte and that many characters, padded to an even length.
constexpr std::size_t MARKER_HEADER_SIZE = 6;

constexpr std::uint32_t MIDI_NOTES = 128;

bool hasTag(const std::uint8_t* bytes, const char (&tag)[5]) { return std::memcmp(bytes, tag, 4) == 0; }

// A chunk as far as the file holds it: fields beyond the end of a file cut
// short are missing, not zero.
FoundChunk heldPart(platform::InputFile& file, FoundChunk chunk) {
    const std::uint64_t length = platform::inputLength(file);
    const std::uint64_t held = chunk.body < length ? length - chunk.body : 0;
    if (chunk.size > held) chunk.size = static_cast<std::uint32_t>(held);
    return chunk;
}

void setNote(SamplerData& data, std::uint32_t note, double semitonesAbove) {
    if (note >= MIDI_NOTES) return;
    data.hasNote = true;
    data.note = static_cast<std::uint8_t>(note);
    data.recordedSpeedKey = note + semitonesAbove;
}

// Keeps a loop XI can hold: forward or ping-pong, starting before its end,
// within the data.
void setLoop(SamplerData& data, LoopKind kind, std::string_view unknownKind, std::uint64_t start, std::uint64_t end,
             std::uint64_t frames) {
    data.loopStoredStart = static_cast<std::uint32_t>(start);
    data.loopStoredEnd = static_cast<std::uint32_t>(end);
    if (kind == LoopKind::None) {
        data.loopLeftOut = unknownKind;
    } else if (start >= end) {
        data.loopLeftOut = "its start is not before its end";
    } else if (end > frames) {
        data.loopLeftOut = "it reaches beyond the data";
    } else {
        data.loop = {kind, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
    }
}

void readSmpl(platform::InputFile& file, const FoundChunk& smpl, std::uint64_t frames, SamplerData& data) {
    if (smpl.size < SMPL_FIRST_LOOP) return;
    const auto body = bytesAt<SMPL_BYTES>(file, smpl.body, smpl.size);
    // The fraction counts 2^32 parts of a semitone above the unity note,
    // sound libraries' detune the same in whole cents.
    const std::uint32_t fraction = loadU32(body.data() + SMPL_PITCH_FRACTION);
    setNote(data, loadU32(body.data() + SMPL_UNITY_NOTE), fraction / 4294967296.0);
    data.detune = static_cast<std::int8_t>(static_cast<int>(fraction / (1073741824.0 / 25.0) + 0.5));
    if (loadU32(body.data() + SMPL_LOOP_COUNT) == 0 || smpl.size < SMPL_BYTES) return;
    const std::uint8_t* loop = body.data() + SMPL_FIRST_LOOP;
    const std::uint32_t type = loadU32(loop + SMPL_LOOP_TYPE);
    const LoopKind kind = type == 0 ? LoopKind::Forward : type == 1 ? LoopKind::PingPong : LoopKind::None;
    const std::uint64_t start = loadU32(loop + SMPL_LOOP_START);
    const std::uint64_t playedEnd = loadU32(loop + SMPL_LOOP_END);
    // An end below the start stays so, one frame on.
    setLoop(data, kind, type == 2 ? "backward" : "of an unknown kind", start, playedEnd + 1, frames);
}

// The position of the marker of that id, or none.
std::optional<std::uint32_t> markerPosition(platform::InputFile& file, const FoundChunk& mark, std::uint16_t id) {
    const std::uint64_t end = mark.body + mark.size;
    const auto count = loadU16BE(bytesAt<2>(file, mark.body, mark.size).data());
    std::uint64_t position = mark.body + 2;
    for (std::uint16_t k = 0; k < count && position + MARKER_HEADER_SIZE < end; ++k) {
        const auto marker = bytesAt<MARKER_HEADER_SIZE + 1>(file, position);
        if (loadU16BE(marker.data()) == id) return loadU32BE(marker.data() + 2);
        const std::uint64_t nameBytes = 1u + marker[MARKER_HEADER_SIZE];
        position += MARKER_HEADER_SIZE + nameBytes + (nameBytes & 1u);
    }
    return std::nullopt;
}

void readInst(platform::InputFile& file, const FoundChunk& inst, const FoundChunk& mark, std::uint64_t frames,
              SamplerData& data) {
    if (inst.size < INST_BYTES) return;
    const auto body = bytesAt<INST_BYTES>(file, inst.body, inst.size);
    data.detune = static_cast<std::int8_t>(body[INST_DETUNE]);
    // Played at the base note, the sound is raised by the detune.
    setNote(data, body[INST_BASE_NOTE], -data.detune / 100.0);
    const std::uint16_t mode = loadU16BE(body.data() + INST_SUSTAIN_MODE);
    if (mode == 0) return;
    const auto begin = mark.found ? markerPosition(file, mark, loadU16BE(body.data() + INST_SUSTAIN_BEGIN)) : std::nullopt;
    const auto end = mark.found ? markerPosition(file, mark, loadU16BE(body.data() + INST_SUSTAIN_END)) : std::nullopt;
    if (!begin || !end) {
        data.loopLeftOut = "a marker of it is missing";
        return;
    }
    const LoopKind kind = mode == 1 ? LoopKind::Forward : mode == 2 ? LoopKind::PingPong : LoopKind::None;
    setLoop(data, kind, "of an unknown kind", *begin, *end, frames);
}

}  // namespace

void readSamplerData(platform::InputFile& file, std::uint64_t frames, SamplerData& data) {
    data = SamplerData{};
    const auto form = bytesAt<FIRST_CHUNK>(file, 0);
    if (hasTag(form.data(), "RIFF") && hasTag(form.data() + 8, "WAVE")) {
        const auto [smpl] = findChunks<1>(file, FIRST_CHUNK, ChunkSizes::LittleEndian, {{"smpl"}});
        if (smpl.found) readSmpl(file, heldPart(file, smpl), frames, data);
    } else if (hasTag(form.data(), "FORM") && (hasTag(form.data() + 8, "AIFF") || hasTag(form.data() + 8, "AIFC"))) {
        const auto [inst, mark] = findChunks<2>(file, FIRST_CHUNK, ChunkSizes::BigEndian, {{"INST", "MARK"}});
        if (inst.found) readInst(file, heldPart(file, inst), heldPart(file, mark), frames, data);
    }
}

}  // namespace prepare
