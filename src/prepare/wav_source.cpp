/*
 * Sorts a WAV file into one of the four Reading outcomes and works out the sample layout of a file
 * the converter's checks refuse. readWavSource runs those checks on a job of its own, maps the
 * format tag to an encoding, derives the sample size and then locates the data. The walk to the
 * data starts from the fmtSize that checkRiffTags stores, and the format fields come from
 * checkFormat, so both must run first.
 */
#include "prepare/wav_source.h"

#include <array>
#include <cstring>
#include <optional>

#include "little_endian.h"
#include "prepare/converter_copy.h"
#include "prepare/sample_decoding.h"
#include "prepare/texts.h"
#include "wav/wav_reader.h"

namespace prepare {
namespace {

constexpr std::uint16_t FORMAT_PCM = 1;
constexpr std::uint16_t FORMAT_FLOAT = 3;
constexpr std::uint16_t FORMAT_ALAW = 6;
constexpr std::uint16_t FORMAT_MULAW = 7;
constexpr std::uint16_t FORMAT_EXTENSIBLE = 0xFFFE;

// The extensible format's sub-format: a GUID whose first two bytes are the
// format tag it stands for, followed by the same 14 bytes in every one that
// stands for a tag.
constexpr std::uint64_t SUB_FORMAT_OFFSET = 44;
constexpr std::uint32_t EXTENSIBLE_FORMAT_SIZE = 40;
constexpr std::array<std::uint8_t, 14> GUID_TAIL = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                     0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The formats most often met among those that are not decoded.
struct FormatName {
    std::uint16_t tag;
    std::string_view name;
};
constexpr FormatName UNDECODED_FORMATS[] = {
    {0x0002, "ADPCM"}, {0x0011, "ADPCM"}, {0x0031, "GSM 6.10"}, {0x0055, "MP3"},
};

// The tag an extensible header's sub-format stands for, or none.
std::optional<std::uint16_t> subFormatTag(platform::InputFile& input, std::uint32_t fmtSize) {
    std::array<std::uint8_t, 16> guid{};
    platform::seekInput(input, SUB_FORMAT_OFFSET);
    platform::readInput(input, guid.data(), guid.size());
    // The format body starts at offset 20, so 40 bytes reach offset 60, just where the GUID ends.
    // In a shorter chunk these bytes would belong to something else. A file that ends inside the
    // GUID leaves its last byte zero, which fails the comparison.
    const bool standard = fmtSize >= EXTENSIBLE_FORMAT_SIZE && std::memcmp(guid.data() + 2, GUID_TAIL.data(), 14) == 0;
    if (!standard) return std::nullopt;
    return loadU16(guid.data());
}

std::optional<Encoding> encodingOf(std::uint16_t tag) {
    switch (tag) {
        case FORMAT_PCM: return Encoding::Pcm;
        case FORMAT_FLOAT: return Encoding::Float;
        case FORMAT_ALAW: return Encoding::ALaw;
        case FORMAT_MULAW: return Encoding::MuLaw;
        default: return std::nullopt;
    }
}

// The tag is missing only for an extensible header, as a plain header's tag is passed on whatever
// its value.
void refuseFormat(RefusalText& refusal, std::optional<std::uint16_t> tag) {
    if (!tag) {
        refusal.assign("an unknown extensible format cannot be decoded");
        return;
    }
    for (const FormatName& known : UNDECODED_FORMATS) {
        if (known.tag == *tag) {
            refusal.assign(known.name);
            refusal.append(" cannot be decoded");
            return;
        }
    }
    refusal.assign("format 0x");
    appendNumber(refusal, *tag, 16, 4);
    refusal.append(" cannot be decoded");
}

// Rounds up to whole bytes: 12 bits take (12 + 7) / 8 = 2, 24 bits take 3. A-law and mu-law take
// one byte whatever the header declares.
std::uint16_t sampleBytesOf(Encoding encoding, std::uint16_t bits) {
    if (encoding == Encoding::ALaw || encoding == Encoding::MuLaw) return 1;
    return static_cast<std::uint16_t>((bits + 7u) / 8u);
}

// Why samples of that encoding and size cannot be decoded, or nothing.
bool refuseSamples(RefusalText& refusal, const SourceFormat& format) {
    // Tested on the bits because rounding hides them: 4-bit PCM would also come out as one byte
    // per sample.
    const bool pcmBitsKnown = format.encoding != Encoding::Pcm || (format.bits >= 8 && format.bits <= 32);
    if (!pcmBitsKnown || !canDecode(format.encoding, format.sampleBytes)) {
        refuseSampleSize(refusal, format.bits, format.encoding == Encoding::Float ? " float" : "");
        return true;
    }
    // Without channels frameBytes is 0, and readWavSource later divides by it.
    if (format.channels == 0) {
        refusal.assign(NO_CHANNELS);
        return true;
    }
    return false;
}

}  // namespace

void refuseSampleSize(RefusalText& refusal, std::uint16_t bits, std::string_view kind) {
    refusal.assign("");
    appendNumber(refusal, bits);
    refusal.append("-bit");
    refusal.append(kind);
    refusal.append(" samples cannot be decoded");
}

Reading readWavSource(platform::InputFile& input, SourceFormat& format, RefusalText& refusal) {
    ConversionJob job;
    if (checkRiffTags(job, input) == WavCheck::NotWave) return Reading::OtherKind;
    const bool lengthRight = checkFileLength(job, input) == WavCheck::Accepted;
    // checkFormat stands left of the && so that it runs even when the length is wrong: it fills
    // the fields of job.wav read below. Taken leaves format and refusal untouched, and no data
    // chunk has been looked for by then.
    if (checkFormat(job, input) == WavCheck::Accepted && lengthRight) return Reading::Taken;

    const WavInfo& wav = job.wav;
    format = SourceFormat{};
    format.extensible = wav.formatTag == FORMAT_EXTENSIBLE;
    const std::optional<std::uint16_t> tag =
        format.extensible ? subFormatTag(input, wav.fmtSize) : std::optional<std::uint16_t>{wav.formatTag};
    const std::optional<Encoding> encoding = tag ? encodingOf(*tag) : std::nullopt;
    if (!encoding) {
        refuseFormat(refusal, tag);
        return Reading::Undecodable;
    }
    format.encoding = *encoding;
    format.channels = wav.channels;
    format.bits = wav.bitsPerSample;
    format.sampleBytes = sampleBytesOf(format.encoding, format.bits);
    format.unsignedBytes = format.encoding == Encoding::Pcm && format.sampleBytes == 1;
    format.sampleRate = static_cast<std::uint32_t>(wav.sampleRate);
    format.wrongLength = !lengthRight;
    if (refuseSamples(refusal, format)) return Reading::Undecodable;
    // Readers guess at such files: 24-bit samples in 32 bits, or a wrong alignment.
    if (format.encoding == Encoding::Pcm && !format.extensible && format.bits == 24 &&
        wav.blockAlign == 4u * format.channels) {
        // In stereo, a blockAlign of 8 lands here, while packed 3-byte samples would give 6.
        refusal.assign("24-bit samples in 32-bit frames are ambiguous");
        return Reading::Undecodable;
    }
    // The walk is bounded by the real length, since riffSize may be the very field that was wrong.
    // It fills job.wav, which wav refers to.
    if (!locateDataChunk(job, input, platform::inputLength(input))) {
        refusal.assign(NO_DATA_CHUNK);
        return Reading::Undecodable;
    }
    format.dataStart = wav.dataStart;
    // Division drops an incomplete last frame: 10 bytes of 16-bit stereo give 10 / 4 = 2 frames.
    // dataSize is already cut to what the file holds.
    format.frames = static_cast<std::uint64_t>(wav.dataSize) / frameBytes(format);
    if (!copyFits(format)) {
        refusal.assign(TOO_LONG);
        return Reading::Undecodable;
    }
    return Reading::Decodable;
}

}  // namespace prepare
