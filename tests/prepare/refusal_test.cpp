// What the stage does not decode keeps a refusal that names its cause; what
// the converter takes or refuses by itself passes as it is; what is no sound
// file is skipped. Also the 80-bit rates of AIFF files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "prepare/aiff_source.h"
#include "prepare_fixture.h"
#include "wav/wav_reader.h"

namespace {

using prepare::Prepared;

// Channels and bits go into the header as given, including values that describe no real frame,
// such as 0 channels or 0 bits. The 64 noise bytes are the same for every format and on every run,
// since the seed is fixed.
Bytes wavOf(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits) {
    return buildWav(formatLayout(tag, channels, bits, noiseBytes(64, 71)));
}

// Callers name only the fields of the sub-format they change: {.subFormat = 0x0002} gives an
// extensible ADPCM header, {} one with the defaults.
Bytes extensibleOf(Extensible extensible, std::uint16_t bits = 16) {
    WavLayout layout = formatLayout(1, 1, bits, noiseBytes(64, 72));
    layout.extensible = extensible;
    return buildWav(layout);
}

// An extensible header cut to the plain format chunk's 18 bytes: no GUID.
Bytes extensibleWithoutGuid() {
    // 0xFFFE is the tag that marks an extensible header. The GUID takes bytes 24 to 39 of such a
    // chunk, so a chunk of 18 bytes ends before it.
    WavLayout layout = formatLayout(0xFFFE, 1, 16, noiseBytes(64, 73));
    layout.fmtSize = 18;
    return buildWav(layout);
}

// A whole extensible header whose chunk size leaves (some of) its GUID
// out: what stands there is no part of the format.
Bytes extensibleSized(std::uint8_t fmtSize) {
    // Byte 16 is the low byte of the format chunk's size: 12 bytes of RIFF header and 4 of the tag
    // come before it. The file keeps its length, so only the declared size changes: 24 ends right
    // before the GUID, 39 leaves out its last byte.
    Bytes file = extensibleOf({});
    file[16] = fmtSize;
    return file;
}

Bytes withBlockAlign(std::uint16_t channels, std::uint16_t bits, std::uint16_t blockAlign) {
    // The data is ten frames of the block alignment asked for. With 2 channels, 24 bits and 8
    // bytes, a frame has 4 bytes for each 3-byte sample, and the header does not say which of the
    // 4 is the spare one.
    WavLayout layout = formatLayout(1, channels, bits, noiseBytes(blockAlign * 10u, 74));
    layout.blockAlign = blockAlign;
    return buildWav(layout);
}

// The data chunk's tag spoilt: the walk finds none.
Bytes withoutDataChunk(Bytes file) {
    // The search goes byte by byte from behind the RIFF header, and the first match is taken. Only
    // the last letter of the tag changes ("dat?"); size and contents stay, so the chunk can still
    // be stepped over like one of an unknown kind.
    for (std::size_t at = 12; at + 4 <= file.size(); ++at) {
        if (std::string(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at) + 4) == "data") {
            file[at + 3] = '?';
            break;
        }
    }
    return file;
}

// An empty compression gives a plain AIFF form, a four-character one an AIFC form.
Bytes aiffOf(std::string compression, std::uint16_t channels = 1, std::uint16_t sampleSize = 16) {
    return buildAiff(aiffLayout(std::move(compression), channels, sampleSize, noiseBytes(64, 75)));
}

// An AIFF file of the chunks whose tags are kept.
Bytes aiffWithout(const std::string& tag) {
    const AiffLayout layout = aiffLayout("", 1, 16, noiseBytes(64, 76));
    std::vector<Chunk> chunks;
    // NAME stays whichever tag is dropped, so the file is still a form with chunks to walk over
    // and not an empty one.
    for (const Chunk& chunk : {aiffCommon(layout), aiffSoundData(layout), Chunk{"NAME", Bytes(3, 'x')}}) {
        if (chunk.id != tag) chunks.push_back(chunk);
    }
    return formFile("AIFF", chunks);
}

// An AIFF file that ends within the header of its chunk of that tag, the
// tag and two bytes of its size in the file.
Bytes aiffEndingInHeaderOf(const std::string& tag) {
    Bytes file = aiffOf("");
    // The search starts behind the 12 bytes of the FORM header. The tag must be in the file,
    // because the cut is counted from where it is found: 4 bytes of tag and 2 of the 4 size bytes
    // stay. Everything behind goes too, so a cut at an early chunk also removes the later ones.
    const auto at = std::search(file.begin() + 12, file.end(), tag.begin(), tag.end());
    file.erase(at + 6, file.end());
    return file;
}

// The refusal is compared as a whole text, so a change of wording in the stage has to be made here
// as well.
struct RefusalCase {
    const char* name;
    Bytes file;
    std::string refusal;
};

TEST(Refusals, EachUndecodableKindNamesItsCause) {
    // The rows also fix which cause is named when several apply. MP3 and GSM files with 0 bits are
    // refused for their tag, not their sample size. An extensible header is refused by its
    // sub-format's tag, never by 0xFFFE. A file without COMM and SSND is refused for COMM. Tags
    // are printed as four upper-case hex digits, and unprintable characters of an AIFC type become
    // question marks: 0x1F, space, tilde, 0x7F reads '? ~?'.
    const RefusalCase cases[] = {
        {"ADPCM 0x0002", wavOf(0x0002, 1, 4), "ADPCM cannot be decoded"},
        {"IMA ADPCM 0x0011", wavOf(0x0011, 2, 4), "ADPCM cannot be decoded"},
        {"GSM 6.10", wavOf(0x0031, 1, 0), "GSM 6.10 cannot be decoded"},
        {"MP3", wavOf(0x0055, 2, 0), "MP3 cannot be decoded"},
        {"another tag", wavOf(0x0040, 1, 16), "format 0x0040 cannot be decoded"},
        {"a tag with letters", wavOf(0xABCD, 1, 16), "format 0xABCD cannot be decoded"},
        {"tag 0", wavOf(0, 1, 16), "format 0x0000 cannot be decoded"},
        {"an unknown extensible sub-format", extensibleOf({.standardGuid = false}),
         "an unknown extensible format cannot be decoded"},
        {"an extensible header without its GUID", extensibleWithoutGuid(),
         "an unknown extensible format cannot be decoded"},
        {"an extensible header sized without its GUID", extensibleSized(24),
         "an unknown extensible format cannot be decoded"},
        {"an extensible header sized a byte short", extensibleSized(39),
         "an unknown extensible format cannot be decoded"},
        {"extensible ADPCM", extensibleOf({.subFormat = 0x0002}), "ADPCM cannot be decoded"},
        {"extensible of another tag", extensibleOf({.subFormat = 0x0040}), "format 0x0040 cannot be decoded"},
        {"extensible 36-bit", extensibleOf({}, 36), "36-bit samples cannot be decoded"},
        {"36-bit, 3 channels", wavOf(1, 3, 36), "36-bit samples cannot be decoded"},
        {"PCM 7-bit", wavOf(1, 1, 7), "7-bit samples cannot be decoded"},
        {"PCM 0-bit", wavOf(1, 2, 0), "0-bit samples cannot be decoded"},
        {"PCM 33-bit", wavOf(1, 1, 33), "33-bit samples cannot be decoded"},
        {"float 16-bit", wavOf(3, 1, 16), "16-bit float samples cannot be decoded"},
        {"float 24-bit", wavOf(3, 2, 24), "24-bit float samples cannot be decoded"},
        {"extensible float 16-bit", extensibleOf({.subFormat = 3}, 16), "16-bit float samples cannot be decoded"},
        {"no channels", wavOf(1, 0, 16), "a file without channels cannot be decoded"},
        {"float without channels", wavOf(3, 0, 32), "a file without channels cannot be decoded"},
        {"stereo without a data chunk", withoutDataChunk(wavOf(1, 2, 16)), std::string(NO_DATA_CHUNK)},
        {"A-law without a data chunk", withoutDataChunk(wavOf(6, 1, 8)), std::string(NO_DATA_CHUNK)},
        {"24-bit samples in 32-bit frames", withBlockAlign(2, 24, 8), "24-bit samples in 32-bit frames are ambiguous"},
        {"mono 24-bit samples in 32 bits", withBlockAlign(1, 24, 4), "24-bit samples in 32-bit frames are ambiguous"},
        {"AIFC ima4", aiffOf("ima4"), "AIFC compression 'ima4' cannot be decoded"},
        {"AIFC of unprintable type", aiffOf(std::string("\x1F ~\x7F", 4)), "AIFC compression '? ~?' cannot be decoded"},
        {"AIFC of a type like a known one", aiffOf("sowe"), "AIFC compression 'sowe' cannot be decoded"},
        {"AIFF 36-bit, 3 channels", aiffOf("", 3, 36), "36-bit samples cannot be decoded"},
        {"AIFF 0-bit", aiffOf("", 1, 0), "0-bit samples cannot be decoded"},
        {"AIFF 33-bit", aiffOf("", 1, 33), "33-bit samples cannot be decoded"},
        {"AIFC twos 7-bit", aiffOf("twos", 1, 7), "7-bit samples cannot be decoded"},
        {"AIFF without channels", aiffOf("", 0, 16), "a file without channels cannot be decoded"},
        {"AIFC fl32 without channels", aiffOf("fl32", 0, 32), "a file without channels cannot be decoded"},
        {"AIFF without COMM", aiffWithout("COMM"), "no COMM chunk found"},
        {"AIFF without SSND", aiffWithout("SSND"), "no SSND chunk found"},
        {"AIFF ending in the SSND header", aiffEndingInHeaderOf("SSND"), "no SSND chunk found"},
        {"AIFF ending in the COMM header", aiffEndingInHeaderOf("COMM"), "no COMM chunk found"},
        {"AIFC of neither", formFile("AIFC", {{"FVER", Bytes(4, 0)}}), "no COMM chunk found"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The constructor opens the file and runs the stage, so the outcome is there at once; the
        // destructor closes both inputs at the end of each turn.
        PreparedBytes prepared(c.file);
        EXPECT_EQ(prepared.outcome, Prepared::Refused);
        EXPECT_EQ(prepared.preparation.refusal.view(), c.refusal);
        EXPECT_EQ(prepared.copy.source, nullptr) << "no copy is open";
    }
}

// Mono 8- and 16-bit PCM with a right header is the converter's to take or
// refuse, also when it refuses it for what it holds.
TEST(Refusals, TheConvertersOwnFilesPassAsTheyAre) {
    // Each layout starts from a file the converter takes and departs from it in one respect, so a
    // case that fails points at its cause.
    WavLayout rateZero = convertingLayout();
    rateZero.sampleRate = 0;
    WavLayout oddChunk = convertingLayout();
    oddChunk.chunksBefore = {{"LIST", Bytes(3, 'l')}};
    oddChunk.padOddChunks = false;
    WavLayout longFormat = convertingLayout();
    longFormat.fmtSize = 18;
    WavLayout blockAlign = convertingLayout();
    blockAlign.blockAlign = 4;
    // The missing data chunk shows where the line is drawn: in a stereo or A-law file the stage
    // refuses it, in a mono 8- or 16-bit file it leaves the matter to the converter. Likewise a
    // block alignment of 4, where mono 16-bit frames have 2 bytes, causes no refusal here.
    const std::pair<const char*, Bytes> cases[] = {
        {"mono 16-bit", convertingWav()},
        {"mono 8-bit", wav8({128, 200, 30, 128})},
        {"mono 16-bit without a data chunk", withoutDataChunk(convertingWav())},
        {"mono 8-bit without a data chunk", withoutDataChunk(wav8({1, 2, 3}))},
        {"rate 0", buildWav(rateZero)},
        {"an odd chunk without its pad", buildWav(oddChunk)},
        {"a format chunk of 18 bytes", buildWav(longFormat)},
        {"a block alignment the converter ignores", buildWav(blockAlign)},
        {"no samples", wav16({})},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        PreparedBytes prepared(file);
        EXPECT_EQ(prepared.outcome, Prepared::AsIs);
        EXPECT_EQ(prepared.copy.source, nullptr) << "no copy is open";
    }
}

TEST(Refusals, FilesOfNoSoundKindAreSkipped) {
    Bytes riffWithoutFormat = convertingWav();
    // Byte 12 begins the first chunk's tag. Tags are compared with their case, so "Fmt " is not
    // the format chunk.
    riffWithoutFormat[12] = 'F';  // "Fmt "
    Bytes otherRiff = convertingWav();
    otherRiff[8] = 'A';  // "AAVE"
    Bytes otherForm = aiffOf("");
    otherForm[8] = '8';  // "8IFF"
    // The short rows end where a header would go on: "FORM alone" has no size or form type, "RIFF
    // alone" is a whole header with no chunk behind it.
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", {}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"RIFF WAVE without fmt first", riffWithoutFormat},
        {"RIFF of another kind", otherRiff},
        {"FORM of another kind", otherForm},
        {"FORM alone", Bytes{'F', 'O', 'R', 'M'}},
        {"RIFF alone", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        PreparedBytes prepared(file);
        EXPECT_EQ(prepared.outcome, Prepared::NotSound);
    }
}

// krivelan-pack prepares file after file with one preparation: each gets
// its own change or refusal, nothing of the one before.
TEST(Refusals, OnePreparationServesFileAfterFile) {
    // Being static, it keeps its state through the whole loop and takes no room on the stack.
    static prepare::Preparation preparation;
    // The order matters: the rows pass from change to change, from change to refusal, from refusal
    // to change and from refusal to refusal, so a text left over from the file before would show
    // up in each direction.
    const struct {
        Bytes file;
        Prepared outcome;
        std::string_view text;
    } files[] = {
        {wavOf(1, 2, 16), Prepared::Changed, "stereo: mixed to mono 16-bit"},
        {aiffOf("ulaw"), Prepared::Changed, "AIFC, µ-law: decoded to 16-bit"},
        {aiffOf("ima4"), Prepared::Refused, "AIFC compression 'ima4' cannot be decoded"},
        {wavOf(3, 1, 32), Prepared::Changed, "32-bit float: converted to 16-bit"},
        {wavOf(0x55, 1, 0), Prepared::Refused, "MP3 cannot be decoded"},
        {wavOf(1, 2, 7), Prepared::Refused, "7-bit samples cannot be decoded"},
        {aiffOf("", 1, 40), Prepared::Refused, "40-bit samples cannot be decoded"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.text);
        // Both inputs are new for each file; only the preparation carries over.
        platform::InputFile file;
        openMemoryInput(file, f.file);
        platform::InputFile copy;
        EXPECT_EQ(prepare::prepareFile(preparation, file, copy), f.outcome);
        // Which text is read depends on the expected outcome. If the outcome itself is wrong, this
        // line may fail too, so look at the one above first.
        EXPECT_EQ(f.outcome == Prepared::Changed ? preparation.change.view() : preparation.refusal.view(), f.text);
        platform::closeInput(copy);
        platform::closeInput(file);
    }
}

// Lays out an 80-bit float as AIFF stores it, the high byte first: sign and 15-bit exponent in two
// bytes, then the 64-bit mantissa. The shift runs from 56 for the first mantissa byte to 0 for the
// last. It builds bit patterns that extendedRate, which starts from a number, is not used for
// here.
std::array<std::uint8_t, 10> extended(std::uint16_t signAndExponent, std::uint64_t mantissa) {
    std::array<std::uint8_t, 10> bytes{};
    bytes[0] = static_cast<std::uint8_t>(signAndExponent >> 8);
    bytes[1] = static_cast<std::uint8_t>(signAndExponent);
    for (std::size_t i = 0; i < 8; ++i) bytes[2 + i] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
    return bytes;
}

TEST(Refusals, RatesFromTheExtendedFloat) {
    // Unlike a double, the 80-bit format stores the leading 1 of the mantissa as a bit of its own.
    // An infinity has just this bit set under the highest exponent; a further bit makes it not a
    // number.
    const std::uint64_t INTEGER_BIT = 0x8000000000000000u;
    // A rate of 0 stands for none. Halves round up, and the limit applies after rounding: 2^31 -
    // 0.5 would become 2^31, one more than the highest rate, and gives 0. The unnormalised row has
    // its mantissa one place lower than usual and its exponent one higher: 44100 * 2^47 * 2^(16 -
    // 63) is 44100 again.
    const struct {
        const char* name;
        std::array<std::uint8_t, 10> bytes;
        std::uint32_t rate;
    } cases[] = {
        {"44100", extendedRate(44100), 44100},
        {"8000", extendedRate(8000), 8000},
        {"1", extendedRate(1), 1},
        {"22050.4 rounds down", extendedRate(22050.4), 22050},
        {"22050.5 rounds up", extendedRate(22050.5), 22051},
        {"22050.5 less 2^-20 rounds down", extendedRate(22050.5 - 1.0 / 1048576), 22050},
        {"0.5 is 1", extendedRate(0.5), 1},
        {"0.49 is none", extendedRate(0.49), 0},
        {"0", extendedRate(0), 0},
        {"negative", extendedRate(-44100), 0},
        {"negative zero", extended(0x8000, 0), 0},
        {"2^31 - 1", extendedRate(2147483647.0), 2147483647},
        {"2^31 - 0.5", extendedRate(2147483647.5), 0},
        {"2^32", extendedRate(4294967296.0), 0},
        {"the largest finite", extended(0x7FFE, ~std::uint64_t{0}), 0},
        {"infinity", extended(0x7FFF, INTEGER_BIT), 0},
        {"negative infinity", extended(0xFFFF, INTEGER_BIT), 0},
        {"not a number", extended(0x7FFF, INTEGER_BIT | 1), 0},
        {"denormal", extended(0x0000, 1), 0},
        {"unnormalised 44100", extended(16383 + 16, std::uint64_t{44100} << 47), 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prepare::rateFromExtended(c.bytes.data()), c.rate);
    }
}

}  // namespace
