// Hostile files through krivelan-pack's whole pipeline, in memory: absurd
// channel counts and sample sizes, chunk sizes near 4 GiB, rates that are
// no numbers, files cut at every byte. Each gets a clear refusal or a clean
// conversion: no partial XI file, an XI file that announces exactly the
// data behind its header, no read of the file beyond its end, no read error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/renderers.h"
#include "driver/command_line.h"
#include "little_endian.h"
#include "prepare_fixture.h"
#include "support/failing_files.h"
#include "support/memory_pack.h"
#include "xi_layout.h"

namespace {

using prepare::Prepared;

class Hostile : public ::testing::Test {
protected:
    // GoogleTest runs this once before the suite's first test, not before each one, so all the
    // tests share this console.
    static void SetUpTestSuite() { console::initConsole(console::silentRenderer(), 80, 25); }
};

// What must hold for every file, whatever became of it.
void expectClean(MemoryPack& pack, const Settings& settings) {
    // Refused falls through into NotSound: neither may leave a report or an XI file, and a refusal
    // must also carry a text. Both return here, so the checks below the switch see only Changed
    // and AsIs.
    switch (pack.prepared) {
        case Prepared::Refused: EXPECT_GT(pack.preparation.refusal.length, 0u); [[fallthrough]];
        case Prepared::NotSound:
            EXPECT_FALSE(pack.result.reported);
            EXPECT_TRUE(pack.xi.empty());
            return;
        case Prepared::Changed:
            EXPECT_TRUE(pack.result.reported) << "the copy is a WAV file";
            EXPECT_NE(pack.result.outcome, FileOutcome::WavRefused) << "the converter takes every copy";
            EXPECT_FALSE(pack.copyReadPastFile);
            EXPECT_FALSE(pack.copy.readFailed);
            // The copy must deliver, byte for byte, the length it announces; a shorter read would
            // leave its sizes counting data that never come.
            EXPECT_EQ(readWhole(pack.copy).size(), platform::inputLength(pack.copy));
            break;
        case Prepared::AsIs: EXPECT_TRUE(pack.result.reported); break;
    }
    EXPECT_NE(pack.result.outcome, FileOutcome::CantRead);
    EXPECT_NE(pack.result.outcome, FileOutcome::CantWrite);
    // Compares two truths, so it fails both for a conversion without an XI file and for a failed
    // one that left bytes behind.
    EXPECT_EQ(madeXiFile(pack.result.outcome), !pack.xi.empty()) << "an XI file only for a conversion";
    if (!pack.xi.empty()) {
        // An assertion rather than an expectation, because the next line reads a header field that
        // a shorter file would not hold.
        ASSERT_GE(pack.xi.size(), XI_HEADER_SIZE);
        EXPECT_EQ(loadU32(pack.xi.data() + xi::SAMPLE_LENGTH), pack.xi.size() - XI_HEADER_SIZE);
    }
    EXPECT_TRUE(loopFitsSample(pack, settings));
    const prepare::SamplerData& stored = pack.sampler.stored;
    if (stored.hasNote) {
        EXPECT_LT(stored.note, 128);
    }
    // A loop that was left out, with its reason noted, must not also survive as a loop in the
    // stored data.
    if (!stored.loopLeftOut.empty()) {
        EXPECT_EQ(stored.loop.kind, LoopKind::None);
    }
}

Settings idiotMode() {
    Settings settings;
    settings.idiotMode = true;
    return settings;
}

// What files store for samplers is read too.
const PackOptions STORED{.storedData = true, .nameNotes = true};

// Packs bytes with the default trigger level and in idiot mode, checking
// both; returns what the default made of it.
MemoryPack& packBoth(const Bytes& bytes) {
    // Static, so the returned reference outlives the call, but every call overwrites the same
    // pack: use the result before packing the next file.
    static MemoryPack pack;
    platform::InputFile file;
    openMemoryInput(file, bytes);
    packInMemory(pack, file, idiotMode(), STORED);
    expectClean(pack, idiotMode());
    // The default settings go last because the caller gets whatever the pack holds then. The file
    // stays open through both checks, as expectClean still reads the copy, which draws on the
    // file.
    packInMemory(pack, file, Settings{}, STORED);
    expectClean(pack, Settings{});
    platform::closeInput(file);
    return pack;
}

// Little-endian, for WAV fields. There is no bounds check: at and the three bytes behind it must
// lie inside bytes.
void patchU32(Bytes& bytes, std::size_t at, std::uint32_t value) { storeU32(&bytes[at], value); }

// Big-endian, for AIFF fields: the shifts run 24, 16, 8, 0, so 0x80000000 is stored as 80 00 00
// 00.
void patchU32BE(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// Where a chunk's header starts in a RIFF or FORM file, found by its tag.
std::size_t chunkAt(const Bytes& file, const std::string& tag) {
    // The search starts behind the 12 bytes of the form's tag, size and type. A tag that is not
    // there yields the file's size, an offset that must not be patched, so ask only for chunks the
    // file has.
    const auto at = std::search(file.begin() + 12, file.end(), tag.begin(), tag.end());
    return static_cast<std::size_t>(at - file.begin());
}

// 64 frames of 4 bytes each, two channels of 16 bits.
Bytes loudStereo() { return buildWav(formatLayout(1, 2, 16, noiseBytes(4 * 64, 81))); }

// Always 64 frames of 16 bits, whatever the channel count: stereo takes 256 bytes, three channels
// 384. A caller that changes sampleSize has to replace the data as well.
AiffLayout loudAiff(std::uint16_t channels = 2) {
    return aiffLayout("", channels, 16, noiseBytes(2u * channels * 64, 82));
}

// The block align is set after the layout is made, so it can contradict the channels and bits. The
// data size is given in bytes because a frame of 0 channels or 0 bits has no size to multiply.
Bytes wavShaped(std::uint16_t channels, std::uint16_t bits, std::uint16_t blockAlign, std::size_t dataBytes) {
    WavLayout layout = formatLayout(1, channels, bits, noiseBytes(dataBytes, 83));
    layout.blockAlign = blockAlign;
    return buildWav(layout);
}

Bytes aiffShaped(std::uint16_t channels, std::uint16_t sampleSize, std::size_t dataBytes) {
    return buildAiff(aiffLayout("", channels, sampleSize, noiseBytes(dataBytes, 84)));
}

// A loop and root note stored behind the data, and ahead of it in AIFF.
Bytes storedLoopWav() {
    WavLayout layout = convertingLayout();
    // The pitch fraction counts in parts of 2^32 of a semitone, so 0xF0000000 is 15/16 of one
    // above note 67, almost note 68.
    layout.chunksAfter = {smplChunk({.unityNote = 67, .pitchFraction = 0xF0000000, .loops = {{1, 3, 25}}})};
    return buildWav(layout);
}

AiffLayout storedLoopAiff() {
    AiffLayout layout = loudAiff();
    // The sustain loop names markers 1 and 2 instead of frames, so it can be resolved only with
    // both chunks read. The markers stand at frames 2 and 60, inside the 64 that loudAiff makes.
    layout.chunksBefore = {markChunk({{1, 2, "a"}, {2, 60, "bc"}}), instChunk({.baseNote = 50, .detune = -7,
                                                                              .sustain = {1, 1, 2}})};
    return layout;
}

// An 8-bit mono file of 100 frames whose sound data chunk, last in the
// file, holds none of them, nor even its offset and block size.
Bytes emptySoundData() {
    AiffLayout layout = aiffLayout("", 1, 8, {});
    layout.framesField = 100;
    // Put together from chunks by hand, since buildAiff gives even an empty SSND chunk its 8 bytes
    // of offset and block size.
    return formFile("AIFF", {aiffCommon(layout), {"SSND", {}}});
}

TEST_F(Hostile, AbsurdChannelCountsAndSampleSizes) {
    // A frame of 65535 channels at 16 bits takes 131070 bytes, 0x1FFFE, which the 16-bit block
    // align field cannot hold; 0xFFFE is its low half. The data sizes of the 65535-channel files
    // make whole frames, three at 8 or 16 bits and two at 64. A block align of 1 for 4-byte frames
    // is no ground for refusal: that file is still copied.
    const struct {
        const char* name;
        Bytes file;
        Prepared prepared;
    } cases[] = {
        {"WAV of 0 channels", wavShaped(0, 16, 0, 64), Prepared::Refused},
        {"WAV of 65535 channels", wavShaped(65535, 16, 0xFFFE, 2 * 65535 * 3), Prepared::Changed},
        {"WAV of 65535 channels, 64-bit PCM", wavShaped(65535, 64, 0, 8 * 65535 * 2), Prepared::Refused},
        {"WAV of 0 bits", wavShaped(2, 0, 0, 64), Prepared::Refused},
        {"WAV of 7 bits", wavShaped(2, 7, 2, 64), Prepared::Refused},
        {"WAV aligned to 1", wavShaped(2, 16, 1, 64), Prepared::Changed},
        {"AIFF of 0 channels", aiffShaped(0, 16, 64), Prepared::Refused},
        {"AIFF of 65535 channels", aiffShaped(65535, 8, 65535 * 3), Prepared::Changed},
        {"AIFF of 0 bits", aiffShaped(1, 0, 64), Prepared::Refused},
        {"AIFF of 7 bits", aiffShaped(1, 7, 64), Prepared::Refused},
        {"AIFF 8-bit ending in an empty SSND chunk", emptySoundData(), Prepared::Changed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second packBoth runs only when the comparison fails, as GoogleTest evaluates the
        // streamed message just then; it packs the file again to show the refusal.
        EXPECT_EQ(packBoth(c.file).prepared, c.prepared) << packBoth(c.file).preparation.refusal.view();
    }
}

TEST_F(Hostile, ChunkSizesNearFourGibibytes) {
    std::vector<std::pair<std::string, Bytes>> cases;
    // Each case patches a fresh file, so just one size is wrong in it. The offsets used below, 4,
    // 16 and 40, are those of the RIFF, format and data sizes in a plain 44-byte header.
    const auto wavPatched = [&](std::string name, std::size_t at, std::uint32_t value) {
        Bytes file = loudStereo();
        patchU32(file, at, value);
        cases.emplace_back(std::move(name), file);
    };
    WavLayout listed;
    listed.channels = 2;
    // This chunk stands ahead of the data, so its size decides where a reader looks for the data
    // chunk.
    listed.chunksBefore = {{"LIST", Bytes(6, 'l')}};
    listed.data = noiseBytes(256, 85);
    const Bytes listedWav = buildWav(listed);
    // The sizes sit around the points where 32-bit sums go wrong. Adding a chunk header's 8 bytes
    // to 0xFFFFFFF7 gives 0xFFFFFFFF, which still fits, while 0xFFFFFFFE wraps to 6; a pad byte
    // added to the odd 0xFFFFFFFF wraps to 0. 0x7FFFFFFF and 0x80000000 lie on either side of the
    // signed limit.
    for (const std::uint32_t size : {0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFF7u, 0x80000000u, 0x7FFFFFFFu}) {
        const std::string suffix = " " + std::to_string(size);
        wavPatched("RIFF size" + suffix, 4, size);
        wavPatched("format chunk size" + suffix, 16, size);
        wavPatched("data chunk size" + suffix, 40, size);
        Bytes file = listedWav;
        patchU32(file, chunkAt(file, "LIST") + 4, size);
        cases.emplace_back("LIST chunk size" + suffix, file);
        for (const char* tag : {"COMM", "SSND", "FVER"}) {
            AiffLayout layout = loudAiff();
            // A compression type makes the file an AIFC, the form that has the FVER chunk patched
            // below.
            layout.compression = "sowt";
            Bytes aiff = buildAiff(layout);
            patchU32BE(aiff, chunkAt(aiff, tag) + 4, size);
            cases.emplace_back(std::string(tag) + " size" + suffix, aiff);
        }
        Bytes aiff = buildAiff(loudAiff());
        patchU32BE(aiff, 4, size);
        cases.emplace_back("FORM size" + suffix, aiff);
        // Skips the chunk's tag and size to reach the offset field. The FORM size patched above
        // stays in this file, so the offset case has both wrong; the frames case starts from a new
        // file.
        const std::size_t soundData = chunkAt(aiff, "SSND") + 8;
        patchU32BE(aiff, soundData, size);
        cases.emplace_back("SSND offset" + suffix, aiff);
        aiff = buildAiff(loudAiff());
        // The frame count lies behind the 8-byte chunk header and the 2-byte channel count.
        patchU32BE(aiff, chunkAt(aiff, "COMM") + 10, size);
        cases.emplace_back("COMM frames" + suffix, aiff);
        // Offsets from the chunk's tag: its size at 4, the loop count 28 bytes into the body, and
        // the first loop's start, 8 bytes into the loop record that follows the 36 fixed bytes.
        for (const std::size_t field : {std::size_t{4}, std::size_t{8 + 28}, std::size_t{8 + 36 + 8}}) {
            Bytes sampled = storedLoopWav();
            patchU32(sampled, chunkAt(sampled, "smpl") + field, size);
            cases.emplace_back("smpl size, loop count, loop start" + suffix, sampled);
        }
        for (const char* tag : {"INST", "MARK"}) {
            Bytes sustained = buildAiff(storedLoopAiff());
            patchU32BE(sustained, chunkAt(sustained, tag) + 4, size);
            cases.emplace_back(std::string(tag) + " size" + suffix, sustained);
            // The size patched above stays wrong too. The four bytes cover two 16-bit fields, so
            // 0x80000000 announces 32768 markers, the first with id 0, where two are stored.
            patchU32BE(sustained, chunkAt(sustained, "MARK") + 8, size);  // its count and first id
            cases.emplace_back(std::string(tag) + " size and marker count" + suffix, sustained);
        }
    }
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        // No outcome is expected by name: a file may be refused or converted, as long as the
        // checks in packBoth hold.
        packBoth(file);
    }
}

// A file of length bytes: its head, then zeros, as a sparse file reads.
// Files near 4 GiB without holding them.
std::size_t readSparse(const platform::InputFile& file, std::uint8_t* buffer, std::size_t count,
                       std::uint64_t offset) {
    // The handle carries the address of the head, which the file does not own, so the head must
    // outlive the open file.
    const Bytes& head = *reinterpret_cast<const Bytes*>(file.handle);
    // Must come before the subtraction below, which would wrap for an offset beyond the end.
    if (offset >= file.length) return 0;
    const auto done = static_cast<std::size_t>(std::min<std::uint64_t>(count, file.length - offset));
    // Zeros first, then the head over them. Reading 10 bytes at offset 40 of a 44-byte head gives
    // 4 bytes of the head and 6 zeros.
    std::memset(buffer, 0, done);
    if (offset < head.size()) {
        const auto inHead = static_cast<std::size_t>(std::min<std::uint64_t>(done, head.size() - offset));
        std::memcpy(buffer, head.data() + offset, inHead);
    }
    return done;
}

// Nothing to release: the head belongs to its SparseCase.
void closeSparse(const platform::InputFile&) {}

const platform::InputSource SPARSE_SOURCE = {readSparse, closeSparse};

struct SparseCase {
    std::string name;
    Bytes head;
    std::uint64_t length;
    std::uint64_t copyLength;  // 0: too long for a copy
};

// The largest copy a WAV file's 32-bit sizes can count is 4 GiB less 2
// bytes (its RIFF size must count the pad byte behind odd data).
constexpr std::uint64_t LARGEST_COPY = 0xFFFFFFFEu;

std::vector<SparseCase> sparseCases() {
    std::vector<SparseCase> cases;
    const auto wavCase = [&](std::string name, std::uint16_t tag, std::uint64_t dataBytes, std::uint64_t copyLength) {
        WavLayout layout;
        layout.formatTag = tag;
        layout.bitsPerSample = 8;
        layout.riffSizeField = 0;  // wrong, so that a mono 8-bit file is copied too
        Bytes head = wavHeader(layout, dataBytes);
        // Taken before the head is moved into the case, which leaves it without a dependable size.
        const std::uint64_t length = head.size() + dataBytes;
        cases.push_back({std::move(name), std::move(head), length, copyLength});
    };
    // An A-law byte becomes two: the copy's data are twice the file's.
    wavCase("A-law, the largest copy", 6, (LARGEST_COPY - 44) / 2, LARGEST_COPY);
    // 2147483626 bytes become 4294967252 of data; with the 44-byte header that is exactly 4 GiB,
    // two bytes over the largest copy.
    wavCase("A-law, a byte more", 6, (LARGEST_COPY - 44) / 2 + 1, 0);
    wavCase("kept 8-bit, the largest copy", 1, LARGEST_COPY - 44, LARGEST_COPY);
    // The data are 4294967251 bytes, so header and data come to 0xFFFFFFFF, and the pad byte
    // brings the copy to 4 GiB.
    wavCase("kept 8-bit, odd, a pad byte too many", 1, LARGEST_COPY - 44 + 1, 0);
    wavCase("kept 8-bit, the largest data chunk", 1, 0xFFFFFFFFu, 0);
    const auto aiffCase = [&](std::string name, std::string compression, std::uint32_t frames,
                              std::uint64_t copyLength) {
        AiffLayout layout;
        layout.compression = std::move(compression);
        layout.framesField = frames;
        Bytes head = buildAiff(layout);
        const std::size_t soundData = head.size() - 16;  // an empty SSND chunk comes last
        // Widened to 64 bits before multiplying, as twice a frame count can exceed 32 bits. The
        // factor is the bytes of a mono frame: one for A-law, two for 16-bit.
        const std::uint64_t dataBytes = std::uint64_t{frames} * (layout.compression == "alaw" ? 1 : 2);
        for (std::size_t i = 0; i < 4; ++i) {
            // The chunk size also counts the 8 bytes of offset and block size ahead of the
            // samples. Even 0xFFFFFFF0 frames of A-law give 0xFFFFFFF8, which still fits the
            // field.
            head[soundData + 4 + i] = static_cast<std::uint8_t>((dataBytes + 8) >> (24 - 8 * i));
        }
        for (std::size_t i = 0; i < 4; ++i) head[4 + i] = 0xFF;  // no FORM size is right here
        const std::uint64_t length = head.size() + dataBytes;
        cases.push_back({std::move(name), std::move(head), length, copyLength});
    };
    aiffCase("AIFF 16-bit, the largest copy", "", static_cast<std::uint32_t>((LARGEST_COPY - 44) / 2), LARGEST_COPY);
    // 16-bit samples keep their size in the copy, so one more frame adds 2 bytes and the copy
    // would reach 4 GiB.
    aiffCase("AIFF 16-bit, a frame more", "", static_cast<std::uint32_t>((LARGEST_COPY - 44) / 2 + 1), 0);
    aiffCase("AIFC alaw of 4 GiB", "alaw", 0xFFFFFFF0u, 0);
    return cases;
}

TEST_F(Hostile, CopiesUpToTheLargestThatWavSizesCount) {
    for (const SparseCase& c : sparseCases()) {
        SCOPED_TRACE(c.name);
        platform::InputFile file;
        // The handle points into the list of cases, which the range-based for keeps alive until
        // the loop ends.
        platform::openInputFrom(file, SPARSE_SOURCE, reinterpret_cast<std::intptr_t>(&c.head), c.length);
        prepare::Preparation preparation;
        platform::InputFile copy;
        // Only the preparation runs here, not the conversion, so the copy is probed at a few
        // places and never read through.
        const Prepared prepared = prepare::prepareFile(preparation, file, copy);
        if (c.copyLength == 0) {
            EXPECT_EQ(prepared, Prepared::Refused);
            EXPECT_EQ(preparation.refusal.view(), "too long for one XI sample");
        } else {
            ASSERT_EQ(prepared, Prepared::Changed) << preparation.refusal.view();
            EXPECT_EQ(platform::inputLength(copy), c.copyLength);
            const Bytes header = readInputAt(copy, 0, 44);
            ASSERT_EQ(header.size(), 44u);
            EXPECT_EQ(loadU32(&header[4]), c.copyLength - 8);
            EXPECT_EQ(loadU32(&header[40]), c.copyLength - 44);
            // Asks for 10 bytes starting 3 before the end, at an offset close to 4 GiB: just the 3
            // that exist may come back.
            EXPECT_EQ(readInputAt(copy, c.copyLength - 3, 10).size(), 3u) << "the copy's last bytes";
            EXPECT_FALSE(copy.readFailed);
        }
        platform::closeInput(copy);
        platform::closeInput(file);
    }
}

TEST_F(Hostile, RatesThatAreNoNumbersAreTheConvertersInvalidRate) {
    // The rate is an 80-bit extended float. With the exponent bits all set, a mantissa of only its
    // leading bit means infinity, and one more bit makes it no number. The negative rate has its
    // sign bit set and an exponent of 15, so its mantissa 0xAC44 reads as -44100.
    const std::uint8_t INFINITY_RATE[10] = {0x7F, 0xFF, 0x80};
    const std::uint8_t NAN_RATE[10] = {0x7F, 0xFF, 0xC0};
    const std::uint8_t NEGATIVE_RATE[10] = {0xC0, 0x0E, 0xAC, 0x44};
    for (const std::uint8_t* rate : {INFINITY_RATE, NAN_RATE, NEGATIVE_RATE}) {
        for (const std::string compression : {"", "fl32"}) {
            AiffLayout layout = loudAiff();
            layout.compression = compression;
            // The optional field must hold its array before the copy below can write through it.
            layout.rateField.emplace();
            std::copy(rate, rate + 10, layout.rateField->begin());
            SCOPED_TRACE(std::to_string(rate[0]) + " " + compression);
            const MemoryPack& pack = packBoth(buildAiff(layout));
            // The preparation does not judge the rate: it makes the copy, and the refusal comes
            // from the converter.
            EXPECT_EQ(pack.prepared, Prepared::Changed);
            EXPECT_EQ(pack.result.outcome, FileOutcome::InvalidRate);
        }
    }
    AiffLayout zero = loudAiff();
    zero.sampleRate = 0;
    EXPECT_EQ(packBoth(buildAiff(zero)).result.outcome, FileOutcome::InvalidRate);
    WavLayout stereoZero;
    stereoZero.channels = 2;
    stereoZero.sampleRate = 0;
    stereoZero.data = noiseBytes(256, 86);
    EXPECT_EQ(packBoth(buildWav(stereoZero)).result.outcome, FileOutcome::InvalidRate);
}

// A read of the file that fails while its copy is converted ends the copy's
// data there: the converter's read message, and no XI file.
TEST_F(Hostile, AReadOfTheFileThatFailsMidway) {
    const Bytes bytes = buildWav(formatLayout(1, 3, 24, noiseBytes(9 * 30000, 91)));
    for (const Settings& settings : {Settings{}, idiotMode()}) {
        // Frames are 9 bytes, so each failure falls on a frame boundary. It starts at 44, the
        // first data byte, and moves on by 26991 bytes up to 269954, ten frames before the end of
        // the 270044-byte file.
        for (std::uint64_t failFrom = 44; failFrom < bytes.size(); failFrom += 9 * 2999) {
            SCOPED_TRACE(failFrom);
            static MemoryPack pack;
            platform::InputFile file;
            openMemoryInput(file, bytes);
            const FailingReads failing(file, failFrom);
            packInMemory(pack, file, settings);
            EXPECT_EQ(pack.prepared, Prepared::Changed);
            // Here CantRead is the right outcome, which expectClean forbids, so this test makes
            // its own checks.
            EXPECT_EQ(pack.result.outcome, FileOutcome::CantRead);
            EXPECT_TRUE(pack.xi.empty());
            platform::closeInput(file);
        }
    }
}

// Every length from nothing to the whole file, of files with chunks of
// every kind around their data: the cuts fall at and within every chunk.
TEST_F(Hostile, FilesCutAtEveryByte) {
    WavLayout wav;
    wav.channels = 2;
    // Odd chunk sizes, here and in most files below, bring a pad byte, so cuts also fall between a
    // chunk's body and its padding.
    wav.chunksBefore = {{"LIST", Bytes(5, 'l')}};
    wav.data = noiseBytes(4 * 40, 87);
    wav.chunksAfter = {{"id3 ", Bytes(9, 'i')}};
    WavLayout extensible;
    extensible.bitsPerSample = 32;
    extensible.extensible = Extensible{.subFormat = 3};
    extensible.chunksBefore = {{"fact", Bytes(4, 0)}};
    extensible.data = floatBytes(30, 4, false, 88);
    WavLayout mono = convertingLayout();
    mono.chunksAfter = {{"LIST", Bytes(3, 'm')}};
    AiffLayout aifc = loudAiff();
    aifc.compression = "sowt";
    aifc.chunksBefore = {{"NAME", Bytes(5, 'n')}};
    AiffLayout aiff = loudAiff(3);
    aiff.sampleSize = 8;
    // Replaces the 16-bit data along with the sample size: 21 bytes are 7 frames of three 8-bit
    // channels, an odd size that needs padding.
    aiff.data = noiseBytes(21, 89);
    aiff.chunksAfter = {{"MARK", Bytes(3, 0)}};
    // With the sound data ahead of COMM, a cut can leave all the samples but lose the format that
    // describes them.
    aiff.soundDataFirst = true;
    AiffLayout doubles = loudAiff();
    doubles.compression = "fl64";
    doubles.sampleSize = 64;
    doubles.data = floatBytes(2 * 20, 8, true, 90);
    const std::pair<const char*, Bytes> files[] = {
        {"WAV stereo", buildWav(wav)},
        {"WAV extensible float", buildWav(extensible)},
        {"WAV mono 16-bit", buildWav(mono)},
        {"AIFC sowt", buildAiff(aifc)},
        {"AIFF 8-bit, sound data first", buildAiff(aiff)},
        {"AIFC fl64", buildAiff(doubles)},
        {"WAV mono 16-bit, a stored loop behind the data", storedLoopWav()},
        {"AIFF, a stored loop ahead of the data", buildAiff(storedLoopAiff())},
    };
    for (const auto& [name, whole] : files) {
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(length));
            // Exactly as long as the cut, so that a sanitizer sees any read beyond it.
            const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
            packBoth(cut);
            // Stops at the first cut that fails; neighbouring lengths would likely repeat the same
            // failure many times over.
            if (HasFailure()) return;
        }
    }
}

}  // namespace
