/*
 * Parses XI files and XM modules from a byte vector into plain structs. One Cursor is passed by
 * reference through the helpers, so each starts where the last one stopped, and the order of the
 * reads is the file layout itself. The XI path reads straight through, while the module path also
 * jumps by the header lengths stored in the file, so longer headers are stepped over. Every read
 * goes through Cursor::take, which throws when the bytes run out.
 */
#include "support/xm_reader.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Reads little-endian fields one after the other.
struct Cursor {
    // A reference, not a copy: the vector must outlive the cursor.
    const Bytes& bytes;
    std::size_t at = 0;

    const std::uint8_t* take(std::size_t count) {
        // Comparing count with the size first keeps the subtraction from wrapping below zero. With
        // 100 bytes and at = 98, a take of 4 throws because 98 > 96, and at stays where it was.
        if (count > bytes.size() || at > bytes.size() - count)
            throw std::runtime_error("the file ends at " + std::to_string(bytes.size()) + " within a field at " +
                                     std::to_string(at));
        const std::uint8_t* field = bytes.data() + at;
        at += count;
        return field;
    }
    std::uint8_t u8() { return *take(1); }
    std::int8_t s8() { return static_cast<std::int8_t>(*take(1)); }
    std::uint16_t u16() {
        const std::uint8_t* field = take(2);
        return static_cast<std::uint16_t>(field[0] | field[1] << 8);
    }
    std::uint32_t u32() {
        const std::uint8_t* field = take(4);
        // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would
        // be shifted into the sign bit.
        return static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
               static_cast<std::uint32_t>(field[2]) << 16 | static_cast<std::uint32_t>(field[3]) << 24;
    }
    std::string text(std::size_t count) {
        const std::uint8_t* field = take(count);
        return std::string(field, field + count);
    }
    Bytes raw(std::size_t count) {
        const std::uint8_t* field = take(count);
        return Bytes(field, field + count);
    }
    template <std::size_t N>
    void bytesInto(std::array<std::uint8_t, N>& to) {
        const std::uint8_t* field = take(N);
        std::copy(field, field + N, to.begin());
    }
    template <std::size_t N>
    void wordsInto(std::array<std::uint16_t, N>& to) {
        for (std::uint16_t& word : to) word = u16();
    }
};

// From the keymap to the reserved bytes; the sample count stands apart.
InstrumentFields readSharedFields(Cursor& in) {
    // Consumes 230 bytes: 96 of keymap, two envelopes of 48, 14 single bytes, the fadeout and 22
    // reserved. sampleCount stays 0 here, and both callers fill it in, since an XI file stores it
    // behind these fields and a module ahead of them.
    InstrumentFields fields;
    in.bytesInto(fields.keymap);
    in.wordsInto(fields.volumeEnvelope);
    in.wordsInto(fields.panningEnvelope);
    fields.volumePoints = in.u8();
    fields.panningPoints = in.u8();
    fields.volumeSustain = in.u8();
    fields.volumeLoopStart = in.u8();
    fields.volumeLoopEnd = in.u8();
    fields.panningSustain = in.u8();
    fields.panningLoopStart = in.u8();
    fields.panningLoopEnd = in.u8();
    fields.volumeType = in.u8();
    fields.panningType = in.u8();
    fields.vibratoType = in.u8();
    fields.vibratoSweep = in.u8();
    fields.vibratoDepth = in.u8();
    fields.vibratoRate = in.u8();
    fields.fadeout = in.u16();
    in.bytesInto(fields.reserved);
    return fields;
}

// Reads 40 bytes: three 4-byte numbers, six single bytes and the name.
SampleFields readSampleHeader(Cursor& in) {
    SampleFields sample;
    sample.length = in.u32();
    sample.loopStart = in.u32();
    sample.loopLength = in.u32();
    sample.volume = in.u8();
    sample.finetune = in.s8();
    sample.type = in.u8();
    sample.panning = in.u8();
    sample.relativeNote = in.s8();
    sample.reserved = in.u8();
    sample.name = in.text(22);
    return sample;
}

XmPattern readPattern(Cursor& in) {
    XmPattern pattern;
    pattern.start = in.at;
    pattern.headerLength = in.u32();
    pattern.packing = in.u8();
    pattern.rows = in.u16();
    const std::uint16_t packedSize = in.u16();
    // The fields above take 4 + 1 + 2 + 2 = 9 bytes, so a length of 9 skips nothing. A smaller
    // length wraps to a huge unsigned count, 8 giving 4294967295, and take throws for a file
    // shorter than that.
    in.take(pattern.headerLength - 9);  // a longer header's extra bytes
    pattern.packed = in.raw(packedSize);
    pattern.end = in.at;
    return pattern;
}

// The header length counts from its own field; a header of 29 bytes ends
// before the sample header size, and then no sample follows.
XmInstrument readInstrument(Cursor& in) {
    XmInstrument instrument;
    const std::size_t start = in.at;
    instrument.headerLength = in.u32();
    instrument.name = in.text(22);
    instrument.type = in.u8();
    instrument.sampleCount = in.u16();
    if (instrument.sampleCount > 0) {
        instrument.sampleHeaderLength = in.u32();
        instrument.fields = readSharedFields(in);
    }
    // Copied into the shared fields so that comparing them with those of an XI file covers the
    // count as well.
    instrument.fields.sampleCount = instrument.sampleCount;
    // Going back to the start and taking the stored length lands behind the header however many of
    // its bytes were read above, and still checks that the file holds them all.
    in.at = start;
    in.take(instrument.headerLength);
    for (std::uint16_t k = 0; k < instrument.sampleCount; ++k) {
        const std::size_t sampleStart = in.at;
        instrument.samples.push_back(readSampleHeader(in));
        // The same step for a sample header: its stored length, not the 40 bytes just read,
        // decides where the next one starts.
        in.at = sampleStart;
        in.take(instrument.sampleHeaderLength);
    }
    // Needs a loop of its own, because the data of the first sample begin behind the last sample
    // header.
    for (const SampleFields& sample : instrument.samples) instrument.data.push_back(in.raw(sample.length));
    return instrument;
}

}  // namespace

// Without a zero byte find returns npos, and substr then gives the whole field.
std::string fieldText(const std::string& field) { return field.substr(0, field.find('\0')); }

XiRead readXi(const Bytes& bytes) {
    Cursor in{bytes};
    XiRead xi;
    xi.signature = in.text(21);
    xi.name = in.text(22);
    xi.separator = in.u8();
    xi.trackerName = in.text(20);
    xi.version = in.u16();
    xi.fields = readSharedFields(in);
    xi.fields.sampleCount = in.u16();
    for (std::uint16_t k = 0; k < xi.fields.sampleCount; ++k) xi.samples.push_back(readSampleHeader(in));
    for (const SampleFields& sample : xi.samples) xi.sampleData.push_back(in.raw(sample.length));
    // The first sample is also kept apart for tests of single-sample files; with no samples,
    // sample and data keep their defaults.
    if (!xi.samples.empty()) {
        xi.sample = xi.samples[0];
        xi.data = xi.sampleData[0];
    }
    xi.end = in.at;
    return xi;
}

XmModule readXmModule(const Bytes& bytes) {
    Cursor in{bytes};
    XmModule module;
    module.idText = in.text(17);
    module.name = in.text(20);
    module.separator = in.u8();
    module.trackerName = in.text(20);
    module.version = in.u16();
    // The header size counts from its own field, so the position is noted before reading it. That
    // is byte 60; a size of 276 (4 + 8 * 2 + 256 orders) puts the first pattern at 336.
    const std::size_t headerStart = in.at;
    module.headerSize = in.u32();
    module.songLength = in.u16();
    module.restartPosition = in.u16();
    module.channels = in.u16();
    module.patternCount = in.u16();
    module.instrumentCount = in.u16();
    module.flags = in.u16();
    module.speed = in.u16();
    module.bpm = in.u16();
    in.bytesInto(module.orders);
    in.at = headerStart;
    in.take(module.headerSize);
    // Patterns and instruments are found by position alone, each starting where the one before
    // ended, so the patterns must be read first.
    for (std::uint16_t k = 0; k < module.patternCount; ++k) module.patterns.push_back(readPattern(in));
    for (std::uint16_t k = 0; k < module.instrumentCount; ++k) module.instruments.push_back(readInstrument(in));
    // Bytes left over are no error here; a caller can compare end with the file's size to find
    // them.
    module.end = in.at;
    return module;
}
