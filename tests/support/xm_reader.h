// XM modules and XI files read back field by field, as the formats' layout
// tables describe them (not as the bank writes them), so that a test can
// compare each instrument of a module with the XI file it came from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/wav_builder.h"

// The fields that an XM instrument and an XI file share, in their order.
struct InstrumentFields {
    std::array<std::uint8_t, 96> keymap{};
    std::array<std::uint16_t, 24> volumeEnvelope{};  // x and y of 12 points
    std::array<std::uint16_t, 24> panningEnvelope{};
    std::uint8_t volumePoints = 0;
    std::uint8_t panningPoints = 0;
    std::uint8_t volumeSustain = 0;
    std::uint8_t volumeLoopStart = 0;
    std::uint8_t volumeLoopEnd = 0;
    std::uint8_t panningSustain = 0;
    std::uint8_t panningLoopStart = 0;
    std::uint8_t panningLoopEnd = 0;
    std::uint8_t volumeType = 0;
    std::uint8_t panningType = 0;
    std::uint8_t vibratoType = 0;
    std::uint8_t vibratoSweep = 0;
    std::uint8_t vibratoDepth = 0;
    std::uint8_t vibratoRate = 0;
    std::uint16_t fadeout = 0;
    std::array<std::uint8_t, 22> reserved{};
    std::uint16_t sampleCount = 0;
    bool operator==(const InstrumentFields&) const = default;
};

struct SampleFields {
    std::uint32_t length = 0;  // bytes
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    std::uint8_t volume = 0;
    std::int8_t finetune = 0;
    std::uint8_t type = 0;
    std::uint8_t panning = 0;
    std::int8_t relativeNote = 0;
    std::uint8_t reserved = 0;
    std::string name;  // all 22 bytes
    bool operator==(const SampleFields&) const = default;
};

struct XiRead {
    std::string signature;  // 21 bytes
    std::string name;       // 22 bytes
    std::uint8_t separator = 0;
    std::string trackerName;  // 20 bytes
    std::uint16_t version = 0;
    InstrumentFields fields;
    SampleFields sample;  // the first sample's header
    Bytes data;           // and its data: the sample length's bytes behind the headers
    // Every sample's header and data, in order (an instrument of several
    // samples: the headers one after the other, then the data).
    std::vector<SampleFields> samples;
    std::vector<Bytes> sampleData;
    std::size_t end = 0;  // where the last sample's data end
};

struct XmPattern {
    std::uint32_t headerLength = 0;
    std::uint8_t packing = 0;
    std::uint16_t rows = 0;
    Bytes packed;
    std::size_t start = 0;  // where its header starts in the module
    std::size_t end = 0;    // where its packed data end
};

struct XmInstrument {
    std::uint32_t headerLength = 0;
    std::string name;  // all 22 bytes
    std::uint8_t type = 0;
    std::uint16_t sampleCount = 0;
    std::uint32_t sampleHeaderLength = 0;
    InstrumentFields fields;
    std::vector<SampleFields> samples;
    std::vector<Bytes> data;  // each sample's bytes
};

struct XmModule {
    std::string idText;  // 17 bytes
    std::string name;    // 20 bytes
    std::uint8_t separator = 0;
    std::string trackerName;  // 20 bytes
    std::uint16_t version = 0;
    std::uint32_t headerSize = 0;
    std::uint16_t songLength = 0;
    std::uint16_t restartPosition = 0;
    std::uint16_t channels = 0;
    std::uint16_t patternCount = 0;
    std::uint16_t instrumentCount = 0;
    std::uint16_t flags = 0;
    std::uint16_t speed = 0;
    std::uint16_t bpm = 0;
    std::array<std::uint8_t, 256> orders{};
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
    std::size_t end = 0;  // where the last instrument's data end
};

// Both throw std::runtime_error when the bytes end before what the fields
// announce.
XiRead readXi(const Bytes& bytes);
XmModule readXmModule(const Bytes& bytes);

// A name field as text: up to its first zero byte.
std::string fieldText(const std::string& field);
