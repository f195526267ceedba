// Every kind of file the stage decodes, its copy read through the platform's
// input calls and compared sample for sample with libsndfile's reading of
// the original: the same numbers exactly, not within a step.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "little_endian.h"
#include "prepare_fixture.h"
#include "wav/wav_reader.h"

namespace {

using prepare::Prepared;

// One input file with what its copy must turn out to be. The builder functions below fill lists of
// these, and checkDecoding prepares each file, reads the copy back and compares the description,
// the header and the samples. The samples are not stored here: they come from libsndfile at run
// time, so a case holds only what libsndfile cannot tell. An empty keptData skips the byte
// comparison, and an empty reference means that libsndfile reads the file itself.
struct DecodingCase {
    std::string name;
    Bytes file;
    std::string change;
    std::uint32_t rate = 44100;
    // Mixed, converted and decoded copies are 16-bit; only a kept 8-bit file needs another value
    // here.
    std::uint16_t copyBits = 16;
    Bytes keptData{};   // a kept file's copy holds exactly these data bytes
    Bytes reference{};  // what libsndfile reads instead of the file (one it does not read as it is)
};

// Odd on purpose of the checks below: mono 8-bit data then takes 301 bytes, so a kept copy needs a
// pad byte, while 16-bit data takes 602 and needs none.
constexpr std::size_t FRAMES = 301;

Bytes wavFile(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, Bytes data, std::int32_t rate = 44100) {
    WavLayout layout = formatLayout(tag, channels, bits, std::move(data));
    layout.sampleRate = rate;
    return buildWav(layout);
}

// Sample widths are rounded up to whole bytes, as the files store them: 9 and 12 bits take 2
// bytes, 17 and 20 take 3. Six channels of 20 bits thus give 301 * 6 * 3 = 5418 bytes. The seed
// comes before the frame count, so a call that sets the count must give a seed too.
Bytes pcmNoise(std::uint16_t channels, std::uint16_t bits, std::uint32_t seed = 11, std::size_t frames = FRAMES) {
    return noiseBytes(frames * channels * ((bits + 7u) / 8u), seed);
}

// The width is in bytes (4 or 8), not in bits as for pcmNoise. WAV cases take the little-endian
// default; the AIFC float cases ask for big-endian.
Bytes floatNoise(std::uint16_t channels, std::size_t width, bool bigEndian = false) {
    return floatBytes(FRAMES * channels, width, bigEndian, 5);
}

std::vector<DecodingCase> wavCases() {
    std::vector<DecodingCase> cases;
    // The rate goes both into the file and into the expected header, so the two cannot drift
    // apart. copyBits and keptData stay at their defaults, which makes this helper fit only files
    // whose copy is newly made 16-bit data.
    const auto coded = [&](std::string name, std::uint16_t tag, std::uint16_t channels, std::uint16_t bits,
                           Bytes data, std::string change, std::int32_t rate = 44100) {
        cases.push_back({.name = std::move(name),
                         .file = wavFile(tag, channels, bits, std::move(data), rate),
                         .change = std::move(change),
                         .rate = static_cast<std::uint32_t>(rate)});
    };
    const auto pcm = [&](std::uint16_t channels, std::uint16_t bits, std::string change) {
        coded(std::to_string(channels) + " channels, " + std::to_string(bits) + "-bit PCM", 1, channels, bits,
              pcmNoise(channels, bits), std::move(change));
    };
    // The expected texts follow a pattern: a PCM sample size is named unless it is 16 bits, more
    // than one channel makes the action "mixed to mono", and a single channel is "converted" (PCM
    // and float) or "decoded" (A-law and µ-law).
    pcm(2, 16, "stereo: mixed to mono 16-bit");
    pcm(2, 8, "stereo, 8-bit: mixed to mono 16-bit");
    pcm(3, 24, "3 channels, 24-bit: mixed to mono 16-bit");
    pcm(4, 8, "4 channels, 8-bit: mixed to mono 16-bit");
    pcm(5, 32, "5 channels, 32-bit: mixed to mono 16-bit");
    pcm(6, 20, "6 channels, 20-bit: mixed to mono 16-bit");
    pcm(7, 16, "7 channels: mixed to mono 16-bit");
    pcm(8, 12, "8 channels, 12-bit: mixed to mono 16-bit");
    // Nine bits are just past a byte, so each sample takes two; 17 bits below take three in the
    // same way. A width computed as bits / 8 without rounding up would misread both.
    pcm(1, 9, "9-bit: converted to 16-bit");
    pcm(2, 17, "stereo, 17-bit: mixed to mono 16-bit");
    pcm(1, 12, "12-bit: converted to 16-bit");
    pcm(1, 20, "20-bit: converted to 16-bit");
    pcm(1, 24, "24-bit: converted to 16-bit");
    pcm(1, 32, "32-bit: converted to 16-bit");
    coded("float 32-bit", 3, 1, 32, floatNoise(1, 4), "32-bit float: converted to 16-bit");
    coded("float 32-bit stereo", 3, 2, 32, floatNoise(2, 4), "stereo, 32-bit float: mixed to mono 16-bit", 48000);
    coded("float 64-bit", 3, 1, 64, floatNoise(1, 8), "64-bit float: converted to 16-bit", 8000);
    coded("float 64-bit, 5 channels", 3, 5, 64, floatNoise(5, 8), "5 channels, 64-bit float: mixed to mono 16-bit");
    coded("A-law", 6, 1, 8, noiseBytes(FRAMES, 3), "A-law: decoded to 16-bit");
    coded("A-law, 3 channels", 6, 3, 8, noiseBytes(3 * FRAMES, 4), "3 channels, A-law: mixed to mono 16-bit");
    // The data still has one byte per sample, 301 for 301 frames, although the header declares 16
    // bits. The expected text is the one of the 8-bit file: the declared size does not show in it.
    coded("A-law declaring 16 bits", 6, 1, 16, noiseBytes(FRAMES, 7), "A-law: decoded to 16-bit");
    coded("µ-law", 7, 1, 8, noiseBytes(FRAMES, 5), "µ-law: decoded to 16-bit");
    coded("µ-law stereo", 7, 2, 8, noiseBytes(2 * FRAMES, 6), "stereo, µ-law: mixed to mono 16-bit", 22050);

    // The layout starts out as plain PCM and the real encoding goes into the subformat. The data
    // is copied into the layout, not moved, because a kept case needs it again as keptData. A
    // validBits of 0 leaves the default of Extensible in place.
    const auto extensible = [&](std::string name, std::uint16_t subFormat, std::uint16_t channels,
                                std::uint16_t bits, Bytes data, std::string change, std::uint16_t validBits = 0) {
        WavLayout layout = formatLayout(1, channels, bits, data);
        layout.extensible = Extensible{.subFormat = subFormat};
        if (validBits != 0) layout.extensible->validBits = validBits;
        // Only mono PCM of 8 or 16 bits passes through with its data bytes unchanged. Mono 8-bit
        // gives copyBits 8 and 301 kept bytes; stereo 24-bit gives copyBits 16 and no kept bytes,
        // so only its samples are compared.
        const bool kept = subFormat == 1 && channels == 1 && (bits == 8 || bits == 16);
        cases.push_back({.name = "extensible " + name,
                         .file = buildWav(layout),
                         .change = std::move(change),
                         .copyBits = static_cast<std::uint16_t>(kept ? bits : 16),
                         .keptData = kept ? data : Bytes{}});
    };
    extensible("PCM 16-bit", 1, 1, 16, pcmNoise(1, 16), "extensible header: header rewritten");
    extensible("PCM 8-bit", 1, 1, 8, pcmNoise(1, 8), "extensible header: header rewritten");
    extensible("PCM 24-bit stereo", 1, 2, 24, pcmNoise(2, 24), "stereo, 24-bit, extensible header: mixed to mono 16-bit");
    // 20 valid bits in a 24-bit container: the text names the container's 24 bits, and the data is
    // laid out in 3-byte samples.
    extensible("PCM 20 of 24 bits", 1, 1, 24, pcmNoise(1, 24), "24-bit, extensible header: converted to 16-bit", 20);
    extensible("float 32-bit", 3, 1, 32, floatNoise(1, 4), "32-bit float, extensible header: converted to 16-bit");
    extensible("float 64-bit stereo", 3, 2, 64, floatNoise(2, 8),
               "stereo, 64-bit float, extensible header: mixed to mono 16-bit");
    extensible("A-law", 6, 1, 8, noiseBytes(FRAMES, 8), "A-law, extensible header: decoded to 16-bit");
    extensible("µ-law", 7, 2, 8, noiseBytes(2 * FRAMES, 9), "stereo, µ-law, extensible header: mixed to mono 16-bit");
    return cases;
}

// This pair of overloads lets addPaddedAndNot serve both layout types with one template.
Bytes built(const WavLayout& layout) { return buildWav(layout); }
Bytes built(const AiffLayout& layout) { return buildAiff(layout); }

// A file of odd-sized chunks with their pad bytes and one without them,
// which libsndfile reads as the padded one.
template <typename Layout>
void addPaddedAndNot(std::vector<DecodingCase>& cases, const std::string& name, Layout layout,
                     const std::string& change) {
    // The layout is a copy of the caller's, so switching the padding here leaves the caller's own
    // untouched for its next case. Both files must give the same change text, and the unpadded one
    // is held against libsndfile's reading of the padded one: missing pad bytes may alter neither
    // the samples nor the description.
    layout.padOddChunks = true;
    const Bytes padded = built(layout);
    cases.push_back({.name = name + ", padded", .file = padded, .change = change});
    layout.padOddChunks = false;
    cases.push_back({.name = name + ", without pad bytes", .file = built(layout), .change = change, .reference = padded});
}

// Files whose header lengths are wrong, and odd chunks with and without
// their pad byte.
std::vector<DecodingCase> wavLayoutCases() {
    std::vector<DecodingCase> cases;
    const Bytes mono16 = pcmNoise(1, 16, 21);
    WavLayout layout;
    layout.data = mono16;
    // The right RIFF size is the file's length less the 8 bytes of tag and size field. It is
    // measured on a file built before the field is set, then made 100 too large.
    layout.riffSizeField = static_cast<std::uint32_t>(buildWav(layout).size() - 8 + 100);
    const std::string corrected = "wrong length in header: data length corrected";
    cases.push_back({.name = "RIFF size too long", .file = buildWav(layout), .change = corrected, .keptData = mono16});
    // 36 is the 44-byte header less its first 8 bytes, so this RIFF size leaves out the whole of
    // the sample data, which the copy must hold nevertheless.
    layout.riffSizeField = 36;
    cases.push_back({.name = "RIFF size too short", .file = buildWav(layout), .change = corrected, .keptData = mono16});

    // Cut within a sample: the data chunk and the RIFF size announce more.
    Bytes truncated = wav16(std::vector<int>(FRAMES, 0));
    // 201 bytes are 100 whole samples and half of another. They go behind the header of a
    // 301-sample file, whose sizes still announce 602 data bytes. The copy must end at the last
    // whole sample, hence the 200 kept bytes.
    const Bytes mono16Cut(mono16.begin(), mono16.begin() + 201);
    truncated.resize(44);
    truncated.insert(truncated.end(), mono16Cut.begin(), mono16Cut.end());
    cases.push_back({.name = "16-bit, truncated in a sample",
                     .file = truncated,
                     .change = corrected,
                     .keptData = Bytes(mono16.begin(), mono16.begin() + 200)});

    WavLayout odd8;
    odd8.bitsPerSample = 8;
    // 77 frames of one byte make the data chunk odd. The pad byte belongs to the RIFF size but not
    // to the data size, so the kept data is 77 bytes and the copy 44 + 77 + 1 = 122.
    odd8.data = pcmNoise(1, 8, 22, 77);
    odd8.riffSizeField = static_cast<std::uint32_t>(buildWav(odd8).size() - 8 - 1);  // misses the pad byte
    cases.push_back({.name = "8-bit, odd data, RIFF size without the pad",
                     .file = buildWav(odd8),
                     .change = corrected,
                     .copyBits = 8,
                     .keptData = odd8.data});

    WavLayout stereoShort;
    stereoShort.channels = 2;
    stereoShort.data = pcmNoise(2, 16, 23);
    // 301 frames of 4 bytes are 1204; 1201 remain, which is 300 whole frames and one byte. The
    // data size then announces 2201. That alone is not part of the expected text; the next case,
    // with a wrong RIFF size as well, is described as having a wrong length.
    stereoShort.data.resize(stereoShort.data.size() - 3);  // the last frame cut
    stereoShort.dataSizeField = static_cast<std::uint32_t>(stereoShort.data.size() + 1000);
    cases.push_back({.name = "stereo, data chunk beyond the file",
                     .file = buildWav(stereoShort),
                     .change = "stereo: mixed to mono 16-bit"});
    stereoShort.riffSizeField = 1000000;
    cases.push_back({.name = "stereo, RIFF size beyond the file",
                     .file = buildWav(stereoShort),
                     .change = "stereo, wrong length in header: mixed to mono 16-bit"});

    // In the pcmNoise call 24 is the seed and 5 the frame count. The chunks ahead of the data hold
    // 5 and 3 bytes, so without pad bytes the data chunk starts two bytes earlier than with them.
    WavLayout chunky = formatLayout(1, 3, 8, pcmNoise(3, 8, 24, 5));  // 15 bytes
    chunky.chunksBefore = {{"LIST", Bytes(5, 'a')}, {"junk", Bytes(3, 'b')}};
    chunky.chunksAfter = {{"LIST", Bytes(7, 'c')}};
    addPaddedAndNot(cases, "odd chunks around odd data", chunky, "3 channels, 8-bit: mixed to mono 16-bit");
    WavLayout oddFormat = formatLayout(1, 2, 16, pcmNoise(2, 16, 25));
    // With 17 bytes the format chunk itself is odd, so finding the data chunk depends on noticing
    // whether a pad byte follows it.
    oddFormat.fmtSize = 17;
    addPaddedAndNot(cases, "odd format chunk", oddFormat, "stereo: mixed to mono 16-bit");
    return cases;
}

// A block alignment that contradicts the channels and bits: the samples
// are read by those, as libsndfile reads them.
std::vector<DecodingCase> blockAlignCases() {
    std::vector<DecodingCase> cases;
    // The data is always packed by channels and bits; only the header's alignment is replaced.
    // Float files get real float values rather than random bytes, with the width turned from bits
    // into the bytes floatNoise wants.
    const auto aligned = [&](std::string name, std::uint16_t tag, std::uint16_t channels, std::uint16_t bits,
                             std::uint16_t blockAlign, std::string change, bool extensible = false) {
        WavLayout layout =
            formatLayout(tag, channels, bits, tag == 3 ? floatNoise(channels, bits / 8u) : pcmNoise(channels, bits, 27));
        layout.blockAlign = blockAlign;
        if (extensible) layout.extensible = Extensible{.subFormat = tag};
        cases.push_back({.name = std::move(name), .file = buildWav(layout), .change = std::move(change)});
    };
    aligned("stereo 16-bit aligned to 1", 1, 2, 16, 1, "stereo: mixed to mono 16-bit");
    aligned("stereo 16-bit aligned to 6", 1, 2, 16, 6, "stereo: mixed to mono 16-bit");
    aligned("stereo 16-bit aligned to 65535", 1, 2, 16, 65535, "stereo: mixed to mono 16-bit");
    aligned("3 channels 24-bit aligned to 8", 1, 3, 24, 8, "3 channels, 24-bit: mixed to mono 16-bit");
    // An alignment of 0 cannot serve as a frame size at all: dividing the data length by it has no
    // result. The frame must come from channels and bits, here 3 bytes.
    aligned("mono 24-bit aligned to 0", 1, 1, 24, 0, "24-bit: converted to 16-bit");
    // An alignment of 8 suggests 24-bit samples in 4-byte containers, but the data is packed in
    // 6-byte frames: 1806 bytes are 301 frames by channels and bits, and only 225 by the
    // alignment.
    aligned("extensible 24-bit stereo in 32-bit frames", 1, 2, 24, 8,
            "stereo, 24-bit, extensible header: mixed to mono 16-bit", true);
    aligned("A-law stereo aligned to 4", 6, 2, 8, 4, "stereo, A-law: mixed to mono 16-bit");
    aligned("float stereo aligned to 3", 3, 2, 32, 3, "stereo, 32-bit float: mixed to mono 16-bit");
    return cases;
}

// Turns big-endian 16-bit samples into the little-endian ones of a WAV file: 12 34 becomes 34 12.
// A last odd byte stays where it is, and empty input gives empty output.
Bytes swappedWords(const Bytes& bytes) {
    Bytes swapped = bytes;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

// AIFF stores 8-bit samples signed, WAV unsigned with silence at 128. Flipping the top bit
// converts between them: 0x00 becomes 0x80, and 0xFF (-1) becomes 0x7F (127).
Bytes flippedBytes(const Bytes& bytes) {
    Bytes flipped = bytes;
    for (std::uint8_t& byte : flipped) byte ^= 0x80;
    return flipped;
}

std::vector<DecodingCase> aiffCases() {
    std::vector<DecodingCase> cases;
    const auto aiff = [&](std::string name, std::string compression, std::uint16_t channels,
                          std::uint16_t sampleSize, Bytes data, std::string change, std::uint32_t rate = 44100) {
        AiffLayout layout = aiffLayout(std::move(compression), channels, sampleSize, std::move(data));
        layout.sampleRate = rate;
        cases.push_back({.name = std::move(name), .file = buildAiff(layout), .change = std::move(change), .rate = rate});
    };
    // For mono files of 8 or 16 bits, whose samples keep their size. The caller gives the expected
    // bytes in WAV form, so the change of byte order or sign is checked apart from libsndfile's
    // reading.
    const auto kept = [&](std::string name, std::string compression, std::uint16_t sampleSize, Bytes data,
                          Bytes keptData, std::string change) {
        cases.push_back({.name = std::move(name),
                         .file = buildAiff(aiffLayout(std::move(compression), 1, sampleSize, std::move(data))),
                         .change = std::move(change),
                         .copyBits = sampleSize,
                         .keptData = std::move(keptData)});
    };
    const Bytes mono16 = pcmNoise(1, 16, 31);
    const Bytes mono8 = pcmNoise(1, 8, 32);
    kept("AIFF 16-bit", "", 16, mono16, swappedWords(mono16), "AIFF: read as WAV");
    kept("AIFF 8-bit", "", 8, mono8, flippedBytes(mono8), "AIFF: read as WAV");
    kept("AIFC NONE 16-bit", "NONE", 16, mono16, swappedWords(mono16), "AIFC: read as WAV");
    kept("AIFC twos 8-bit", "twos", 8, mono8, flippedBytes(mono8), "AIFC: read as WAV");
    // sowt data is little-endian already, so the same bytes are expected back, unlike the NONE
    // case above.
    kept("AIFC sowt 16-bit", "sowt", 16, mono16, mono16, "AIFC: read as WAV");
    aiff("AIFF 24-bit", "", 1, 24, pcmNoise(1, 24), "AIFF, 24-bit: converted to 16-bit", 22050);
    aiff("AIFF 32-bit stereo", "", 2, 32, pcmNoise(2, 32), "AIFF, stereo, 32-bit: mixed to mono 16-bit");
    aiff("AIFF 8-bit stereo", "", 2, 8, pcmNoise(2, 8), "AIFF, stereo, 8-bit: mixed to mono 16-bit");
    aiff("AIFF 16-bit, 6 channels", "", 6, 16, pcmNoise(6, 16), "AIFF, 6 channels: mixed to mono 16-bit", 96000);
    aiff("AIFF 12-bit", "", 1, 12, pcmNoise(1, 12), "AIFF, 12-bit: converted to 16-bit");
    aiff("AIFF 9-bit", "", 1, 9, pcmNoise(1, 9), "AIFF, 9-bit: converted to 16-bit");
    aiff("AIFF 17-bit stereo", "", 2, 17, pcmNoise(2, 17), "AIFF, stereo, 17-bit: mixed to mono 16-bit");
    aiff("AIFC NONE stereo", "NONE", 2, 16, pcmNoise(2, 16), "AIFC, stereo: mixed to mono 16-bit");
    aiff("AIFC twos 24-bit", "twos", 1, 24, pcmNoise(1, 24), "AIFC, 24-bit: converted to 16-bit");
    aiff("AIFC sowt 24-bit stereo", "sowt", 2, 24, pcmNoise(2, 24), "AIFC, stereo, 24-bit: mixed to mono 16-bit");
    aiff("AIFC sowt 32-bit", "sowt", 1, 32, pcmNoise(1, 32), "AIFC, 32-bit: converted to 16-bit");
    aiff("AIFC in24", "in24", 1, 24, pcmNoise(1, 24), "AIFC, 24-bit: converted to 16-bit", 8000);
    aiff("AIFC in32, 3 channels", "in32", 3, 32, pcmNoise(3, 32), "AIFC, 3 channels, 32-bit: mixed to mono 16-bit");
    // The type's own width counts, not the sample size (libsndfile reads
    // those as 8- and 16-bit samples, so it reads the same type declaring its width).
    const auto declaring = [&](std::string compression, std::uint16_t declared, std::uint16_t width,
                               std::string change) {
        // The data is sized by the type's width, not by the declared size: in24 declaring 8 bits
        // still has 903 bytes for 301 samples. The change text goes by the declared size instead,
        // so in32 declaring 16 bits names no size.
        const AiffLayout layout = aiffLayout(compression, 1, declared, pcmNoise(1, width));
        AiffLayout reference = layout;
        reference.sampleSize = width;
        cases.push_back({.name = "AIFC " + compression + " declaring " + std::to_string(declared) + " bits",
                         .file = buildAiff(layout),
                         .change = std::move(change),
                         .reference = buildAiff(reference)});
    };
    declaring("in24", 8, 24, "AIFC, 8-bit: converted to 16-bit");
    declaring("in32", 16, 32, "AIFC: converted to 16-bit");
    aiff("AIFC fl32", "fl32", 1, 32, floatNoise(1, 4, true), "AIFC, 32-bit float: converted to 16-bit");
    aiff("AIFC FL32 stereo", "FL32", 2, 32, floatNoise(2, 4, true), "AIFC, stereo, 32-bit float: mixed to mono 16-bit");
    aiff("AIFC fl64", "fl64", 1, 64, floatNoise(1, 8, true), "AIFC, 64-bit float: converted to 16-bit");
    aiff("AIFC FL64, 4 channels", "FL64", 4, 64, floatNoise(4, 8, true),
         "AIFC, 4 channels, 64-bit float: mixed to mono 16-bit");
    // The sample size of 16 describes the decoded samples; the stored ones take one byte each, so
    // 301 bytes are 301 mono frames.
    aiff("AIFC alaw", "alaw", 1, 16, noiseBytes(FRAMES, 33), "AIFC, A-law: decoded to 16-bit");
    aiff("AIFC ALAW stereo", "ALAW", 2, 16, noiseBytes(2 * FRAMES, 34), "AIFC, stereo, A-law: mixed to mono 16-bit");
    aiff("AIFC ulaw", "ulaw", 1, 16, noiseBytes(FRAMES, 35), "AIFC, µ-law: decoded to 16-bit");
    aiff("AIFC ULAW, 3 channels", "ULAW", 3, 16, noiseBytes(3 * FRAMES, 36),
         "AIFC, 3 channels, µ-law: mixed to mono 16-bit");
    return cases;
}

// Odd-sized chunks with and without their pad byte, the sound data ahead of
// the common chunk, an offset ahead of the first frame, and frame counts
// that disagree with the sound data.
std::vector<DecodingCase> aiffLayoutCases() {
    std::vector<DecodingCase> cases;
    AiffLayout layout = aiffLayout("", 3, 8, pcmNoise(3, 8, 41, 7));  // 21 bytes
    layout.chunksBefore = {{"NAME", Bytes(5, 'n')}, {"ANNO", Bytes(1, 'a')}};
    layout.chunksAfter = {{"MARK", Bytes(3, 0)}};
    const std::string mixed3 = "AIFF, 3 channels, 8-bit: mixed to mono 16-bit";
    addPaddedAndNot(cases, "AIFF odd chunks around odd data", layout, mixed3);
    // With the sound data first, a reader meets the frames before it knows their channels and
    // sample size, and has to come back to them once the common chunk is read.
    layout.soundDataFirst = true;
    addPaddedAndNot(cases, "AIFF sound data first", layout, mixed3);
    AiffLayout offset = aiffLayout("sowt", 2, 16, pcmNoise(2, 16, 42));
    // Six bytes are one and a half of the 4-byte frames. Ignoring the offset would therefore not
    // just add frames but pair the right channel of one frame with the left of the next.
    offset.dataOffset = 6;
    cases.push_back({.name = "AIFC sound data behind an offset",
                     .file = buildAiff(offset),
                     .change = "AIFC, stereo: mixed to mono 16-bit"});

    AiffLayout truncated = aiffLayout("", 2, 24, pcmNoise(2, 24, 43));
    // 5000 frames of 6 bytes would need 30000 bytes where 1806 exist, so the data and not the
    // count sets the length. The text expected does not mention the mismatch.
    truncated.framesField = 5000;
    const std::string mixed = "AIFF, stereo, 24-bit: mixed to mono 16-bit";
    cases.push_back({.name = "AIFF frames beyond the sound data", .file = buildAiff(truncated), .change = mixed});
    Bytes cut = buildAiff(truncated);
    cut.resize(cut.size() - 4);  // within the last frame; the chunk sizes announce it
    cases.push_back({.name = "AIFF truncated in a frame", .file = cut, .change = mixed});

    // Here the count is the smaller number and wins: of 301 frames only the first 100 may reach
    // the copy. The reference is a file cut to those 100 frames (600 bytes), with no explicit
    // count of its own.
    AiffLayout fewer = truncated;
    fewer.framesField = 100;
    AiffLayout fewerReference = truncated;
    fewerReference.framesField.reset();
    fewerReference.data.resize(100 * 6);
    cases.push_back({.name = "AIFF fewer frames than the sound data",
                     .file = buildAiff(fewer),
                     .change = mixed,
                     .reference = buildAiff(fewerReference)});

    AiffLayout fractional = aiffLayout("", 2, 16, pcmNoise(2, 16, 44));
    // AIFF stores its rate as a floating-point number, WAV as an integer, so the fraction has to
    // go: 22050.4 becomes 22050.
    fractional.sampleRate = 22050.4;
    cases.push_back({.name = "AIFF fractional rate",
                     .file = buildAiff(fractional),
                     .change = "AIFF, stereo: mixed to mono 16-bit",
                     .rate = 22050});
    return cases;
}

// Checks the 44-byte header field by field. The pad byte counts in the file length and the RIFF
// size but not in the data size: 301 samples of 8 bits give a file of 346 bytes, a RIFF size of
// 338 and a data size of 301. The first check guards the reads at fixed offsets behind it.
void expectCopyHeader(const Bytes& copy, std::uint32_t rate, std::uint16_t bits, std::size_t samples) {
    ASSERT_GE(copy.size(), 44u);
    const std::uint32_t width = bits / 8u;
    const std::size_t dataBytes = samples * width;
    EXPECT_EQ(copy.size(), 44 + dataBytes + dataBytes % 2);
    EXPECT_EQ(std::string(copy.begin(), copy.begin() + 4), "RIFF");
    EXPECT_EQ(loadU32(&copy[4]), copy.size() - 8);
    EXPECT_EQ(std::string(copy.begin() + 8, copy.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(loadU32(&copy[16]), 16u);
    EXPECT_EQ(loadU16(&copy[20]), 1u) << "PCM";
    EXPECT_EQ(loadU16(&copy[22]), 1u) << "mono";
    EXPECT_EQ(loadU32(&copy[24]), rate);
    EXPECT_EQ(loadU32(&copy[28]), rate * width);
    EXPECT_EQ(loadU16(&copy[32]), width);
    EXPECT_EQ(loadU16(&copy[34]), bits);
    EXPECT_EQ(std::string(copy.begin() + 36, copy.begin() + 40), "data");
    EXPECT_EQ(loadU32(&copy[40]), dataBytes);
    if (dataBytes % 2 == 1) {
        EXPECT_EQ(copy.back(), 0) << "pad byte";
    }
}

// The converter's own checks take the copy as it is, with all its data.
void expectConverterTakes(platform::InputFile& copy, std::size_t dataBytes) {
    // One job goes through both checks in turn, tags first and then the header, which leaves the
    // data's place in job.wav. The size expected there excludes the pad byte.
    ConversionJob job;
    ASSERT_EQ(checkRiffTags(job, copy), WavCheck::Accepted);
    ASSERT_EQ(readWavHeader(job, copy), WavCheck::Accepted) << job.errorMessage;
    EXPECT_EQ(job.wav.dataStart, 44u);
    EXPECT_EQ(job.wav.dataSize, static_cast<std::int64_t>(dataBytes));
}

// Runs the cases in order. A failed ASSERT in this function ends it, so the cases behind it do not
// run, while a failed EXPECT lets the rest go on.
void checkDecoding(const std::vector<DecodingCase>& cases) {
    for (const DecodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SoundReading expected = readWithLibsndfile(c.reference.empty() ? c.file : c.reference);
        ASSERT_TRUE(expected.opened) << "libsndfile reads the file";
        // Without this, a file from which both sides read nothing would pass as equal.
        ASSERT_GT(expected.samples.size(), 0u);
        PreparedBytes prepared(c.file);
        ASSERT_EQ(prepared.outcome, Prepared::Changed) << prepared.preparation.refusal.view();
        EXPECT_EQ(prepared.preparation.change.view(), c.change);
        const Bytes copy = readWhole(prepared.copy);
        EXPECT_EQ(copy.size(), platform::inputLength(prepared.copy));
        // Asked only after readWhole, since a failure shows in the flag once the reading has
        // happened.
        EXPECT_FALSE(prepared.copy.readFailed);
        expectCopyHeader(copy, c.rate, c.copyBits, expected.samples.size());
        EXPECT_EQ(copySamples(copy), expected.samples);
        // Compares the raw bytes behind the header as well, over the length of keptData only, so
        // that a pad byte after odd data is left out.
        if (!c.keptData.empty()) {
            EXPECT_EQ(Bytes(copy.begin() + 44, copy.begin() + 44 + static_cast<std::ptrdiff_t>(c.keptData.size())),
                      c.keptData);
        }
        expectConverterTakes(prepared.copy, expected.samples.size() * c.copyBits / 8);
    }
}

TEST(Decoding, WavFilesOfEveryEncodingAndChannelCount) { checkDecoding(wavCases()); }

TEST(Decoding, WavFilesWithWrongLengthsAndOddChunks) { checkDecoding(wavLayoutCases()); }

TEST(Decoding, BlockAlignmentsThatContradictTheFormat) { checkDecoding(blockAlignCases()); }

TEST(Decoding, AiffAndAifcFilesOfEveryCompression) { checkDecoding(aiffCases()); }

TEST(Decoding, AiffFilesWithOddChunksAndDisagreeingCounts) { checkDecoding(aiffLayoutCases()); }

}  // namespace
#endif
