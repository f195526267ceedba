// AIFF and AIFC files made to measure, for the tests of the preparing stage
// and the fuzz seeds: a FORM of chunks, the common chunk (COMM) and the sound
// data chunk (SSND) built from a layout, big-endian as the format is.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/wav_builder.h"

struct AiffLayout {
    std::string compression;  // empty: an AIFF file; else an AIFC file of this compression type
    std::string compressionName = "made to measure";  // AIFC: the type's name, as writers give one
    std::uint16_t channels = 1;
    std::uint16_t sampleSize = 16;
    double sampleRate = 44100;
    std::optional<std::array<std::uint8_t, 10>> rateField;  // the raw 80-bit rate, instead of sampleRate
    std::optional<std::uint32_t> framesField;  // default: the whole frames in data
    std::uint32_t dataOffset = 0;              // SSND's offset: filler bytes ahead of the first frame
    Bytes data;
    std::vector<Chunk> chunksBefore;  // between COMM and SSND
    std::vector<Chunk> chunksAfter;
    bool soundDataFirst = false;      // SSND ahead of COMM
    bool padOddChunks = true;         // the pad byte behind odd-sized chunks
};

// The layout of a file of that compression type ("" for AIFF), channels
// and sample size around data, else the defaults.
AiffLayout aiffLayout(std::string compression, std::uint16_t channels, std::uint16_t sampleSize, Bytes data);

// Bytes of one sample of one channel as a reader takes them from the layout.
std::uint32_t aiffSampleBytes(const AiffLayout& layout);
// The common chunk and the sound data chunk of the layout.
Chunk aiffCommon(const AiffLayout& layout);
Chunk aiffSoundData(const AiffLayout& layout);
// FORM, the form type ("AIFF" or "AIFC"), then the chunks; the FORM size
// counts what follows it.
Bytes formFile(const std::string& formType, const std::vector<Chunk>& chunks, bool padOddChunks = true);
// The whole file: FVER first in an AIFC file, COMM, chunksBefore, SSND,
// chunksAfter.
Bytes buildAiff(const AiffLayout& layout);

// The instrument chunk (INST): the base note (MIDI), the detune in cents
// (the sound is raised by it when played), key and velocity ranges, the
// gain, and the sustain and release loops, each a play mode (0 none, 1
// forward, 2 forward and backward) between two markers named by their ids.
struct AiffLoop {
    std::uint16_t playMode = 0;
    std::uint16_t beginMarker = 0;
    std::uint16_t endMarker = 0;
};
struct InstFields {
    std::uint8_t baseNote = 60;
    std::int8_t detune = 0;
    AiffLoop sustain{};
    AiffLoop release{};
};
Chunk instChunk(const InstFields& fields);
// The marker chunk (MARK): markers with an id, a position between frames (0
// ahead of the first) and a name, a count byte and that many characters
// padded to an even length.
struct AiffMarker {
    std::uint16_t id = 0;
    std::uint32_t position = 0;
    std::string name{};
};
Chunk markChunk(const std::vector<AiffMarker>& markers);

// A rate as the 80-bit extended float of the common chunk (0 for 0).
std::array<std::uint8_t, 10> extendedRate(double rate);

void appendU16BE(Bytes& bytes, std::uint32_t value);
void appendU32BE(Bytes& bytes, std::uint32_t value);
