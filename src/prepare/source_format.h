// How the samples of a file that the converter refuses lie in it, as every
// reader of its format takes them: what the preparing stage decodes.
#pragma once

#include <cstdint>

#include "krivelan.h"

namespace prepare {

enum class Container : std::uint8_t { Wav, Aiff, Aifc };
enum class Encoding : std::uint8_t { Pcm, Float, ALaw, MuLaw };

struct SourceFormat {
    Container container = Container::Wav;
    Encoding encoding = Encoding::Pcm;
    bool bigEndian = false;
    bool unsignedBytes = false;     // 8-bit PCM stored unsigned, silent at 128 (WAV)
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;         // as the header declares them
    std::uint16_t sampleBytes = 0;  // bytes of one sample of one channel
    std::uint32_t sampleRate = 0;   // whole Hz as the converter reads them; 0 for none
    std::uint64_t dataStart = 0;    // the first frame's offset
    std::uint64_t frames = 0;       // whole frames the file holds there
    bool extensible = false;        // WAV's extensible format header
    bool wrongLength = false;       // a WAV file's RIFF size that is not its length less 8
};

// A file's name for what is not decoded, or why its samples are not: a
// fixed text, or one with a number in it ("36-bit samples cannot be decoded").
using RefusalText = FixedText<64>;
inline constexpr std::string_view NO_CHANNELS = "a file without channels cannot be decoded";
inline constexpr std::string_view TOO_LONG = "too long for one XI sample";

inline std::uint64_t frameBytes(const SourceFormat& format) {
    return static_cast<std::uint64_t>(format.sampleBytes) * format.channels;
}

// Mono 8- or 16-bit PCM: the values pass as they are, only their bytes may be
// turned around (big-endian words, signed bytes); an 8-bit file stays 8-bit.
// An AIFC type of wider samples ('in24' declaring 8 bits) is decoded instead.
inline bool keepsSamples(const SourceFormat& format) {
    return format.encoding == Encoding::Pcm && format.channels == 1 && (format.bits == 8 || format.bits == 16) &&
           format.sampleBytes * 8u == format.bits;
}

// Bytes of one sample of the converter's copy: 1 for kept 8-bit data, else 2.
inline std::uint32_t copySampleBytes(const SourceFormat& format) {
    return keepsSamples(format) && format.bits == 8 ? 1 : 2;
}

}  // namespace prepare
