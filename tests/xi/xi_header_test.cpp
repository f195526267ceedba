/*
 * Builds XI files in memory and compares their headers byte for byte with tables of expected
 * fields. Each case describes its input as an XiSource, xiFile or writtenBy turns it into bytes,
 * and expectHeader checks those against the fixed instrument part plus a sample part made from
 * SampleFields. Offsets count from the start of the file; the sample part begins at 298. A header
 * is built first and finished second on the same job, which carries the state from one step to the
 * other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xi/xi_fixture.h"

namespace {

// One run of expected bytes at an absolute file offset. The run must end within XI_HEADER_SIZE,
// because expectHeader reads the file and marks its coverage there without a further bounds check.
struct Field {
    const char* name;
    std::size_t offset;
    Bytes bytes;
};

Bytes text(std::string_view characters) { return Bytes(characters.begin(), characters.end()); }

// Each value becomes two bytes, low byte first, so {0, 64} stands for 00 00 40 00.
Bytes words(std::initializer_list<std::uint32_t> values) {
    Bytes bytes;
    for (const std::uint32_t value : values) appendU16(bytes, value);
    return bytes;
}

Bytes u32(std::uint32_t value) {
    Bytes bytes;
    appendU32(bytes, value);
    return bytes;
}

// Every byte of the instrument part that is not zero; it is the same in
// every file.
const std::vector<Field>& instrumentFields() {
    // A gap between entries is itself an expectation: offsets 21 to 42, between signature and
    // separator, must be zero because no entry names them. The static storage keeps the returned
    // reference valid after the call.
    static const std::vector<Field> fields = {
        {"signature", 0, text("Extended Instrument: ")},
        {"separator", 43, {0x1A}},
        {"tracker name", 44, text("KRIVELAN            ")},
        {"version", 64, {0x02, 0x01}},
        {"volume envelope", 162, words({0, 64, 5, 16, 14, 13, 25, 7, 40, 6, 102, 0,  //
                                        60, 0, 70, 0, 80, 0, 90, 0, 100, 0, 110, 0})},
        {"volume points", 258, {6}},
        {"volume envelope type", 266, {3}},
        {"fadeout", 272, {0x05, 0x01}},
        {"samples", 296, {0x01, 0x00}},
    };
    return fields;
}

// The 22 bytes of the sample name field holding the given text.
Bytes sampleName(std::string_view kept) {
    // The leading space takes one of the 21 bytes ahead of the closing zero, which leaves 20 for
    // the text. A longer text would be cut by the resize below, so callers pass what should remain
    // of a name, not the name as found.
    std::string name = " ";
    name += kept;
    Bytes field = text(name);
    field.resize(21, ' ');
    field.push_back(0);
    return field;
}

// Lengths and loop points are in bytes, also for 16-bit data. Finetune and relative note are
// signed values written as raw bytes: 0xF3 is -13 and 0xE5 is -27. The type adds 16 for 16-bit
// data to 1 for a forward or 2 for a ping-pong loop, so 18 is a 16-bit ping-pong loop. loopStart
// comes last so that cases starting at 0 can omit it.
struct SampleFields {
    std::uint32_t length;
    std::uint32_t loopLength;
    std::uint8_t finetune;
    std::uint8_t type;
    std::uint8_t relativeNote;
    std::string_view name;
    std::uint32_t loopStart = 0;
};

std::vector<Field> sampleFields(const SampleFields& expected) {
    return {
        {"sample length", 298, u32(expected.length)},
        {"loop start", 302, u32(expected.loopStart)},
        {"loop length", 306, u32(expected.loopLength)},
        {"volume", 310, {64}},
        {"finetune", 311, {expected.finetune}},
        {"type", 312, {expected.type}},
        {"panning", 313, {128}},
        {"relative note", 314, {expected.relativeNote}},
        {"byte after the relative note", 315, {11}},
        {"sample name", 316, sampleName(expected.name)},
    };
}

// Checks each field, then that every byte no field covers is zero.
void expectHeader(const Bytes& file, const std::vector<Field>& sampleHeader) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next check.
    ASSERT_GE(file.size(), XI_HEADER_SIZE);
    std::vector<bool> covered(XI_HEADER_SIZE, false);
    // Pointers let both tables be walked without copying them.
    for (const auto* fields : {&instrumentFields(), &sampleHeader}) {
        for (const Field& field : *fields) {
            const auto start = file.begin() + static_cast<std::ptrdiff_t>(field.offset);
            const Bytes actual(start, start + static_cast<std::ptrdiff_t>(field.bytes.size()));
            EXPECT_EQ(actual, field.bytes) << field.name << " at " << field.offset;
            for (std::size_t i = 0; i < field.bytes.size(); ++i) covered[field.offset + i] = true;
        }
    }
    for (std::size_t offset = 0; offset < XI_HEADER_SIZE; ++offset) {
        if (!covered[offset]) {
            EXPECT_EQ(file[offset], 0) << "offset " << offset;
        }
    }
}

struct HeaderCase {
    const char* name;
    XiSource source;
    SampleFields expected;
};

TEST(XiHeader, HoldsEveryFieldAtItsOffset) {
    // Halving the rate from 44100 to 22050 lowers the relative note by an octave, 0x11 to 0x05 (17
    // to 5), and leaves the finetune at 0xE5.
    const HeaderCase cases[] = {
        {"8-bit, 300 bytes cut",
         {.bitsPerSample = 8, .data = Bytes(10000, 128), .cutBytes = 300, .crossingFound = true, .sampleRate = 8000,
          .name = "PIANO.WAV"},
         {9700, 0, 0x1E, 0, 0xF3, "PIANO.WAV"}},
        {"16-bit, same rate and cut: lengths count bytes",
         {.bitsPerSample = 16, .data = Bytes(10000, 0), .cutBytes = 300, .crossingFound = true, .sampleRate = 8000,
          .name = "PIANO.WAV"},
         {9700, 0, 0x1E, 16, 0xF3, "PIANO.WAV"}},
        {"16-bit loop: one frame of 20002 bytes dropped by loop detection",
         {.bitsPerSample = 16, .data = Bytes(20002, 0x40), .loopDetected = true, .dataSize = 20000,
          .sampleRate = 44100, .name = "STRINGS.WAV"},
         {20000, 20000, 0xE5, 17, 0x11, "STRINGS.WAV"}},
        {"8-bit loop",
         {.bitsPerSample = 8, .data = Bytes(101, 200), .loopDetected = true, .dataSize = 100, .sampleRate = 22050,
          .name = "LOOP.WAV"},
         {100, 100, 0xE5, 1, 0x05, "LOOP.WAV"}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = xiFile(c.source);
        expectHeader(file, sampleFields(c.expected));
        // Ties the announced length to the data really written: 10000 bytes less 300 cut must
        // leave 9700 behind the header.
        EXPECT_EQ(file.size(), XI_HEADER_SIZE + c.expected.length);
    }
}

// A stored loop's points count bytes from the cut, which the trim stopped
// at the loop's start at the latest and behind which it left out the frames
// after the loop's end; idiot mode keeps every frame.
TEST(XiHeader, StoredLoopsStartFromTheCutAndKeepTheirKind) {
    // Loop points are given in frames of the uncut data and expected in bytes behind the cut. In
    // the 16-bit ping-pong case 18 cut bytes are 9 frames, so the start is (20 - 9) * 2 = 22, the
    // loop length (30 - 20) * 2 = 20, and both add up to the 42 bytes kept.
    const HeaderCase cases[] = {
        {"16-bit forward, cut at its start",
         {.bitsPerSample = 16, .data = Bytes(80, 0), .cutBytes = 10, .crossingFound = true, .dataSize = 60,
          .name = "PAD.WAV", .storedLoop = {LoopKind::Forward, 5, 30}},
         {50, 50, 0xE5, 17, 0x11, "PAD.WAV", 0}},
        {"16-bit ping-pong, cut ahead of it",
         {.bitsPerSample = 16, .data = Bytes(80, 0), .cutBytes = 18, .crossingFound = true, .dataSize = 60,
          .name = "PAD.WAV", .storedLoop = {LoopKind::PingPong, 20, 30}},
         {42, 20, 0xE5, 18, 0x11, "PAD.WAV", 22}},
        {"8-bit forward of one frame",
         {.bitsPerSample = 8, .data = Bytes(40, 128), .cutBytes = 3, .crossingFound = true, .dataSize = 26,
          .name = "PAD.WAV", .storedLoop = {LoopKind::Forward, 25, 26}},
         {23, 1, 0xE5, 1, 0x11, "PAD.WAV", 22}},
        {"8-bit ping-pong in idiot mode",
         {.bitsPerSample = 8, .data = Bytes(40, 128), .crossingFound = true, .idiotMode = true, .name = "PAD.WAV",
          .storedLoop = {LoopKind::PingPong, 3, 25}},
         {40, 22, 0xE5, 2, 0x11, "PAD.WAV", 3}},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = xiFile(c.source);
        expectHeader(file, sampleFields(c.expected));
        EXPECT_EQ(file.size(), XI_HEADER_SIZE + c.expected.length);
    }
}

TEST(XiHeader, SampleNameKeepsTwentyBytesOfWholeCharacters) {
    struct NameCase {
        std::string found;
        std::string kept;
    };
    // The limit counts bytes, not characters: 19 letters and a two-byte character make 21 and lose
    // the character, while 17 letters and a three-byte one make exactly 20 and stay.
    const NameCase cases[] = {
        {"PIANO", "PIANO"},
        {"ABCDEFGH.WAV", "ABCDEFGH.WAV"},
        {"ABCDEFGHIJKLMNOP.WAV", "ABCDEFGHIJKLMNOP.WAV"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY.WAV", "ABCDEFGHIJKLMNOPQRST"},
        // A two-byte character across the 20-byte limit is left out whole.
        {"ABCDEFGHIJKLMNOPQRS\xC3\x89X.WAV", "ABCDEFGHIJKLMNOPQRS"},
        // So is a four-byte one that would lose three of its bytes.
        {"ABCDEFGHIJKLMNOPQR\xF0\x9F\x98\x80.WAV", "ABCDEFGHIJKLMNOPQR"},
        // A three-byte character that ends at the limit stays.
        {"ABCDEFGHIJKLMNOPQ\xE2\x82\xAC.WAV", "ABCDEFGHIJKLMNOPQ\xE2\x82\xAC"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.found);
        const Bytes file = xiFile({.data = Bytes(4, 128), .name = c.found});
        // The 22 bytes from 316 are the whole name field, so the padding and the closing zero are
        // compared too.
        EXPECT_EQ(Bytes(file.begin() + 316, file.begin() + 338), sampleName(c.kept));
    }
}

// The driver reuses one job for the whole run; nothing of one file's header
// may reach the next, even if the job were not cleared in between.
TEST(XiHeader, NextFileKeepsNothingOfThePreviousHeader) {
    // The first file has a loop, 16-bit data and a longer name than the second, so leftovers would
    // show in the loop length, the type or the padding of the name.
    const XiSource first{.bitsPerSample = 16, .data = Bytes(2002, 0x40), .loopDetected = true, .dataSize = 2000,
                         .sampleRate = 96000, .name = "VERYLONGNAME.WAV"};
    const XiSource second{.bitsPerSample = 8, .data = Bytes(500, 128), .cutBytes = 20, .crossingFound = true,
                          .sampleRate = 8363, .name = "A.WAV"};
    ConversionJob job = jobFor(first);
    buildXiHeader(job);
    // The lambda refers to the job itself, so this header has to be written before the job takes
    // on the second file's values.
    const Bytes firstHeader = writtenBy([&](platform::OutputFile& output) { finishXiHeader(job, output); });

    const ConversionJob fresh = jobFor(second);
    // Only these members are replaced; whatever else the first build left in the job is still
    // there when the second header is built.
    job.foundName = fresh.foundName;
    job.wav = fresh.wav;
    job.loopDetected = false;
    job.cutBytes = fresh.cutBytes;
    buildXiHeader(job);
    const Bytes secondHeader = writtenBy([&](platform::OutputFile& output) { finishXiHeader(job, output); });

    // 500 bytes less 20 cut give 480, and a rate of 8363 gives relative note -12 (0xF4) with no
    // finetune.
    expectHeader(secondHeader, sampleFields({480, 0, 0x00, 0, 0xF4, "A.WAV"}));
    // Everything ahead of the sample part must be identical, although rate, width, loop and name
    // all differ.
    EXPECT_EQ(Bytes(secondHeader.begin(), secondHeader.begin() + 298),
              Bytes(firstHeader.begin(), firstHeader.begin() + 298));
}

}  // namespace
