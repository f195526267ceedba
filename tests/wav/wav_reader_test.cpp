/*
 * Tests how the WAV reader sorts files into accepted, rejected with a message, and not a WAV at
 * all, and where it finds the data chunk. Each test builds its bytes in memory, bends them where
 * needed, opens them as an input, and runs the tag check and then, if that accepts, the header
 * reading. Two tables send many layouts down this path; the other tests look at single fields, a
 * failing read and walks over very large files. Some fill the shared block buffer beforehand, so
 * that leftover bytes in it would show.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "support/failing_files.h"
#include "support/memory_files.h"
#include "support/wav_builder.h"
#include "wav/wav_reader.h"

namespace {

// Compared with the job's message character by character, so a change of wording in the reader has
// to be made here too.
constexpr std::string_view WRONG_SIZE = "wrong filesize in header";
constexpr std::string_view ONLY_PCM = "only uncompressed WAV's supported";
constexpr std::string_view ONLY_8_16 = "only 8 and 16 bit-WAV's supported";
constexpr std::string_view ONLY_MONO = "only mono-WAV's supported";
constexpr std::string_view NO_DATA = "no data chunk found - drop me a mail please";

// The message is a view taken from a job that ends inside readFrom, so the text it points at has
// to outlive that job.
struct Reading {
    WavCheck check = WavCheck::NotWave;
    std::string_view message;
    WavInfo wav;
};

// The two calls as the driver makes them: the tags, then the rest.
Reading readFrom(platform::InputFile& input) {
    ConversionJob job;
    Reading reading;
    reading.check = checkRiffTags(job, input);
    // A file refused by its tags goes no further: its check stays NotWave and the table expects no
    // message.
    if (reading.check == WavCheck::Accepted) reading.check = readWavHeader(job, input);
    reading.message = job.errorMessage;
    reading.wav = job.wav;
    return reading;
}

Reading readWav(const Bytes& bytes) {
    platform::InputFile input;
    openMemoryInput(input, bytes);
    const Reading reading = readFrom(input);
    platform::closeInput(input);
    return reading;
}

// The 16 data bytes are an even count, so no pad byte is added, and 0x11 cannot be mistaken for a
// chunk id or for zeros.
WavLayout pcm(std::uint16_t formatTag, std::uint16_t channels, std::uint16_t bits) {
    WavLayout shape;
    shape.formatTag = formatTag;
    shape.channels = channels;
    shape.bitsPerSample = bits;
    shape.data = Bytes(16, 0x11);
    return shape;
}

// The base of most cases, 60 bytes long: form type at 8, format chunk at 12 with its size at 16
// and its fields from 20, data chunk at 36, samples from 44. The offsets patched in this file rely
// on this layout.
WavLayout mono16() { return pcm(1, 1, 16); }

void setRiffSize(Bytes& bytes, std::uint32_t riffSize) {
    for (std::size_t i = 0; i < 4; ++i) bytes[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
}

// Overwrites four bytes in place, so the file keeps its length and its RIFF size still fits.
void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Works on a copy. The text must fit behind the offset, because the bytes do not grow.
Bytes patched(Bytes bytes, std::size_t offset, const std::string& text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

// The first length bytes of a file, with the RIFF size made to fit them.
Bytes cutTo(Bytes bytes, std::size_t length) {
    bytes.resize(length);
    // A file shorter than 8 bytes has no complete size field to set.
    if (length >= 8) setRiffSize(bytes, static_cast<std::uint32_t>(length - 8));
    return bytes;
}

// The adjustment is a plain function pointer, so the lambdas in the tables cannot capture
// anything.
Bytes wavWith(WavLayout shape, void (*adjust)(WavLayout&)) {
    adjust(shape);
    return buildWav(shape);
}

// An information chunk between the form type and the format chunk.
Bytes infoChunkFirst() {
    const Bytes wav = buildWav(mono16());
    Bytes bytes(wav.begin(), wav.begin() + 12);
    appendText(bytes, "LIST");
    appendU32(bytes, 4);
    appendText(bytes, "INFO");
    bytes.insert(bytes.end(), wav.begin() + 12, wav.end());
    // The file grew from 60 to 72 bytes. With the size set to 64, the chunk in the wrong place is
    // all that tells it from an accepted file.
    setRiffSize(bytes, static_cast<std::uint32_t>(bytes.size() - 8));
    return bytes;
}

// A chunk whose size 0xFFFFFFFF (plus pad byte) would wrap a 32-bit position
// back onto the data chunk behind it.
Bytes wrappingStep() {
    WavLayout shape = mono16();
    shape.chunksBefore = {{"JUNK", {}}};
    Bytes bytes = buildWav(shape);
    // The empty chunk's size field is at 40 and its body would start at 44. 44 + 0xFFFFFFFF + 1 is
    // 44 again in 32 bits, exactly where the data header stands.
    putU32(bytes, 40, 0xFFFFFFFF);
    return bytes;
}

Bytes fmtSizeBeyondFile() {
    Bytes bytes = buildWav(mono16());
    // The format fields from offset 20 stay correct, so the file passes the format checks and is
    // refused only for want of a data chunk.
    putU32(bytes, 16, 0xFFFFFFFF);
    return bytes;
}

struct Refusal {
    const char* name;
    Bytes bytes;
    WavCheck check;
    std::string_view message;  // empty for NotWave and Accepted
};

}  // namespace

// Cases with more than one flaw pin the order of the checks: 4-bit ADPCM stereo must complain
// about the channels, 32-bit float mono about the bits, and the format tag is named only when both
// of these fit. In the 14-byte format chunk the bits at offset 34 are the letters "da", read as
// 0x6164 = 24932.
TEST(WavReader, OutcomeAndMessage) {
    // The row with the data header at the RIFF size has an empty chunk at 36 and the data header
    // at 44, in a file of 52 bytes whose RIFF size is 44. The walk is expected to stop there,
    // while the same empty data chunk standing first, at 36, is accepted in the next test.
    const Refusal cases[] = {
        {"16-bit mono", buildWav(mono16()), WavCheck::Accepted, ""},
        {"8-bit mono", buildWav(pcm(1, 1, 8)), WavCheck::Accepted, ""},
        {"lower-case riff", patched(buildWav(mono16()), 0, "riff"), WavCheck::NotWave, ""},
        {"big-endian RIFX", patched(buildWav(mono16()), 0, "RIFX"), WavCheck::NotWave, ""},
        {"another form type", patched(buildWav(mono16()), 8, "AVI "), WavCheck::NotWave, ""},
        {"info chunk ahead of fmt", infoChunkFirst(), WavCheck::NotWave, ""},
        {"empty file", Bytes{}, WavCheck::NotWave, ""},
        {"15 bytes: the blank of fmt missing", cutTo(buildWav(mono16()), 15), WavCheck::NotWave, ""},
        {"one byte appended", [] { Bytes b = buildWav(mono16()); b.push_back(0); return b; }(), WavCheck::Rejected,
         WRONG_SIZE},
        {"RIFF size counting the whole file",
         [] { Bytes b = buildWav(mono16()); setRiffSize(b, static_cast<std::uint32_t>(b.size())); return b; }(),
         WavCheck::Rejected, WRONG_SIZE},
        {"PCM 16-bit stereo", buildWav(pcm(1, 2, 16)), WavCheck::Rejected, ONLY_MONO},
        {"PCM 24-bit mono", buildWav(pcm(1, 1, 24)), WavCheck::Rejected, ONLY_8_16},
        {"A-law 8-bit mono", buildWav(pcm(6, 1, 8)), WavCheck::Rejected, ONLY_PCM},
        {"float 32-bit mono", buildWav(pcm(3, 1, 32)), WavCheck::Rejected, ONLY_8_16},
        {"4-bit ADPCM stereo", buildWav(pcm(2, 2, 4)), WavCheck::Rejected, ONLY_MONO},
        {"20-byte file: zero format block", cutTo(buildWav(mono16()), 20), WavCheck::Rejected, ONLY_MONO},
        {"format chunk of 14 bytes: bits read from the next id",
         wavWith(mono16(), [](WavLayout& s) { s.fmtSize = 14; }), WavCheck::Rejected, ONLY_8_16},
        {"36-byte file: header and format only", cutTo(buildWav(mono16()), 36), WavCheck::Rejected, NO_DATA},
        {"upper-case DATA only", patched(buildWav(mono16()), 36, "DATA"), WavCheck::Rejected, NO_DATA},
        {"data header at the RIFF size behind a chunk",
         wavWith(mono16(), [](WavLayout& s) { s.chunksBefore = {{"JUNK", {}}}; s.data = {}; }), WavCheck::Rejected,
         NO_DATA},
        {"step that would wrap 32 bits", wrappingStep(), WavCheck::Rejected, NO_DATA},
        {"format chunk size beyond the file", fmtSizeBeyondFile(), WavCheck::Rejected, NO_DATA},
    };
    for (const Refusal& row : cases) {
        // Names the row in a failure message; the expectations below let the remaining rows run.
        SCOPED_TRACE(row.name);
        const Reading reading = readWav(row.bytes);
        EXPECT_EQ(reading.check, row.check);
        EXPECT_EQ(reading.message, row.message);
    }
}

namespace {

// dataStart is the first byte behind the data header. dataSize is what the file really holds of
// the chunk: a declared 1000 in the 60-byte file gives 60 - 44 = 16.
struct Layout {
    const char* name;
    Bytes bytes;
    std::uint64_t dataStart;
    std::int64_t dataSize;
};

// The chunk at 36 ends at 49. With the pad byte the data header stands at 50, without it at 49,
// and the reader has to find both.
Bytes oddChunk(bool padded) {
    WavLayout shape = mono16();
    shape.chunksBefore = {{"JUNK", Bytes(5, 0x20)}};
    shape.data = Bytes(16, 0x20);
    shape.padOddChunks = padded;
    return buildWav(shape);
}

// The format body runs from 20 to 37, so the data header stands at 38 with the pad byte and at 37
// without.
Bytes oddFormatChunk(bool padded) {
    WavLayout shape = mono16();
    shape.fmtSize = 17;
    shape.padOddChunks = padded;
    return buildWav(shape);
}

// The data chunk behind a chunk of bodySize bytes: its header stands at
// 44 + bodySize, where the chunk walk's first window of 40000 bytes from
// offset 36 ends at 40036.
Bytes dataBehindJunk(std::size_t bodySize) {
    // A body of 39984 bytes puts the data header at 40028, so that it ends flush with the window;
    // 39992 puts it at 40036, the first byte behind. The two sizes between them make it straddle
    // the end. Keep the sizes even, or a pad byte shifts these positions.
    WavLayout shape = mono16();
    shape.chunksBefore = {{"JUNK", Bytes(bodySize, 0)}};
    return buildWav(shape);
}

}  // namespace

TEST(WavReader, LocatesTheDataChunk) {
    const Layout cases[] = {
        {"format chunk of 16", buildWav(mono16()), 44, 16},
        {"format chunk of 18", wavWith(mono16(), [](WavLayout& s) { s.fmtSize = 18; }), 46, 16},
        {"odd format chunk with pad byte", oddFormatChunk(true), 46, 16},
        {"odd format chunk without pad byte", oddFormatChunk(false), 45, 16},
        {"fact, LIST and cue stepped over",
         wavWith(mono16(),
                 [](WavLayout& s) {
                     // With their headers these take 12, 34 and 36 bytes, so the data header
                     // stands at 118 and its body at 126.
                     s.chunksBefore = {{"fact", Bytes(4, 1)}, {"LIST", Bytes(26, 2)}, {"cue ", Bytes(28, 3)}};
                 }),
         36 + 12 + 34 + 36 + 8, 16},
        // 74 bytes: a 5-byte chunk and its pad byte at 36, the data chunk at 50.
        {"odd chunk with pad byte", oddChunk(true), 58, 16},
        {"odd chunk without pad byte", oddChunk(false), 57, 16},
        {"behind a 70000-byte LIST",
         wavWith(mono16(), [](WavLayout& s) { s.chunksBefore = {{"LIST", Bytes(70000, 0)}}; }), 36 + 8 + 70000 + 8,
         16},
        {"upper-case DATA stepped over",
         wavWith(mono16(), [](WavLayout& s) { s.chunksBefore = {{"DATA", Bytes(6, 0)}}; }), 58, 16},
        {"declared size beyond the file",
         wavWith(mono16(), [](WavLayout& s) { s.dataSizeField = 1000; }), 44, 16},
        {"declared size 0xFFFFFFFF", wavWith(mono16(), [](WavLayout& s) { s.dataSizeField = 0xFFFFFFFF; }), 44, 16},
        {"another chunk behind the data chunk",
         wavWith(mono16(), [](WavLayout& s) { s.chunksAfter = {{"LIST", Bytes(10, 0)}}; }), 44, 16},
        {"empty data chunk ending the file", wavWith(mono16(), [](WavLayout& s) { s.data = {}; }), 44, 0},
        {"data header ending with the walk's window", dataBehindJunk(39984), 40036, 16},
        {"data header across the window's end, 2 bytes in it", dataBehindJunk(39986), 40038, 16},
        {"data header across the window's end, 6 bytes in it", dataBehindJunk(39990), 40042, 16},
        {"data header right behind the window", dataBehindJunk(39992), 40044, 16},
    };
    for (const Layout& row : cases) {
        SCOPED_TRACE(row.name);
        const Reading reading = readWav(row.bytes);
        // The positions mean nothing for a refused file, so this ends the whole test and not just
        // the row.
        ASSERT_EQ(reading.check, WavCheck::Accepted);
        EXPECT_EQ(reading.wav.dataStart, row.dataStart);
        EXPECT_EQ(reading.wav.dataSize, row.dataSize);
    }
    // Checks the builder itself: 12 + 24 + 14 + 24 = 74, which the expected start of 58 with 16
    // data bytes rests on.
    EXPECT_EQ(oddChunk(true).size(), 74u);
}

TEST(WavReader, FormatFieldsComeFromOffset20WhateverTheChunkSize) {
    WavLayout shape = pcm(1, 1, 8);
    shape.fmtSize = 18;
    shape.sampleRate = 22050;
    // An 8-bit mono file would have 1 here. The odd value shows that the block align and the byte
    // rate, 22050 x 3 = 66150, are taken from the file and not worked out from the other fields.
    shape.blockAlign = 3;
    const Bytes bytes = buildWav(shape);
    const Reading reading = readWav(bytes);
    ASSERT_EQ(reading.check, WavCheck::Accepted);
    EXPECT_EQ(reading.wav.riffSize, static_cast<std::int32_t>(bytes.size() - 8));
    EXPECT_EQ(reading.wav.fmtSize, 18u);
    EXPECT_EQ(reading.wav.formatTag, 1);
    EXPECT_EQ(reading.wav.channels, 1);
    EXPECT_EQ(reading.wav.sampleRate, 22050);
    EXPECT_EQ(reading.wav.byteRate, 22050u * 3);
    EXPECT_EQ(reading.wav.blockAlign, 3);
    EXPECT_EQ(reading.wav.bitsPerSample, 8);
}

TEST(WavReader, BytesAFailedReadLeavesOutCountAsZero) {
    const Bytes bytes = buildWav(mono16());
    // Leftover 0xFF bytes taken as the size would read as 0xFFFFFFFF and be cut to the 16 bytes
    // present, so the expected 0 tells the two outcomes apart.
    blockBuffer().fill(0xFF);  // what an earlier file might have left there
    platform::InputFile input;
    openMemoryInput(input, bytes);
    const FailingReads failing(input, 40);  // the data chunk's id arrives, its size does not
    const Reading reading = readFrom(input);
    platform::closeInput(input);
    ASSERT_EQ(reading.check, WavCheck::Accepted);
    EXPECT_EQ(reading.wav.dataStart, 44u);
    EXPECT_EQ(reading.wav.dataSize, 0);
}

TEST(WavReader, ZeroRegionIsWalkedThroughTheBlockBuffer) {
    // 64 MiB of zeros behind the format chunk: eight million 8-byte steps.
    Bytes bytes = cutTo(buildWav(mono16()), 36);
    // A zero header has size 0, so each step is just the 8 bytes of the header itself.
    bytes.resize(36 + (std::size_t{64} << 20), 0);
    // cutTo set the size for 36 bytes; left at 28, the file would be refused for its size before
    // the walk began.
    setRiffSize(bytes, static_cast<std::uint32_t>(bytes.size() - 8));
    // No byte of the file region walked is 0xAA, so any part of the buffer that the walk did not
    // fill would still show it.
    blockBuffer().fill(0xAA);
    const Reading reading = readWav(bytes);
    EXPECT_EQ(reading.check, WavCheck::Rejected);
    EXPECT_EQ(reading.message, NO_DATA);
    // The headers came through the buffer in whole windows, not one by one.
    EXPECT_TRUE(std::all_of(blockBuffer().begin(), blockBuffer().end(), [](std::uint8_t b) { return b == 0; }));
}

#ifndef _WIN32
TEST(WavReader, RiffSizeAbove2GiBStillBoundsTheWalk) {
    // A file of 0xFFFFFFF8 bytes: RIFF size 0xFFFFFFF0 (negative as a signed
    // field), a LIST chunk over nearly all of it, the data chunk at the end.
    // Untouched pages of the mapping cost no memory.
    constexpr std::size_t length = 0xFFFFFFF8;
    void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // Address space may be short on the machine running the test, which says nothing about the
    // reader.
    if (mapping == MAP_FAILED) GTEST_SKIP() << "no room for a 4 GiB mapping";
    auto* file = static_cast<std::uint8_t*>(mapping);
    Bytes head = cutTo(buildWav(mono16()), 36);
    setRiffSize(head, static_cast<std::uint32_t>(length - 8));
    appendText(head, "LIST");
    // The body starts at 44 and ends at 44 + length - 60 = length - 16, exactly where the data
    // header is placed below.
    appendU32(head, static_cast<std::uint32_t>(length - 60));
    std::memcpy(file, head.data(), head.size());
    Bytes tail;
    appendText(tail, "data");
    appendU32(tail, 8);
    // The 8-byte header leaves the last 8 bytes of the mapping as the data. It starts at
    // 0xFFFFFFE8, still below the RIFF size of 0xFFFFFFF0; read as signed, that size would be -16
    // and end the walk at once.
    std::memcpy(file + length - 16, tail.data(), tail.size());

    platform::InputFile input;
    // The span does not own the mapping, so the input is closed before the memory is released.
    openMemoryInput(input, std::span<const std::uint8_t>(file, length));
    const Reading reading = readFrom(input);
    platform::closeInput(input);
    // Released ahead of the checks, because a failing ASSERT leaves the test at once and would
    // keep the mapping.
    munmap(mapping, length);
    ASSERT_EQ(reading.check, WavCheck::Accepted);
    EXPECT_EQ(reading.wav.dataStart, length - 8);
    EXPECT_EQ(reading.wav.dataSize, 8);
}
#endif
