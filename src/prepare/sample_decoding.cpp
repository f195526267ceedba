/*
 * Turns raw interleaved frames into the copy's samples. mixerFor picks one instance of mixFrames
 * for the encoding, width and byte order, so the choice is made once per block and not per sample.
 * Each instance uses a reader type whose value() gives a double in 16-bit steps, and toSixteenBits
 * rounds and clips the mean of the channels. Samples kept at 8 bits bypass all this through
 * copyBytes8.
 */
#include "prepare/sample_decoding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "little_endian.h"

namespace prepare {
namespace {

// The N bytes of a sample as an unsigned number, whichever way they lie.
template <std::size_t N, bool BigEndian>
std::uint64_t loadBytes(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < N; ++i) {
        // The most significant byte is taken first: little-endian 34 12 is read from its end and
        // gives 0x1234.
        const std::size_t at = BigEndian ? i : N - 1 - i;
        value = (value << 8) | bytes[at];
    }
    return value;
}

// The bits of word read as a floating-point number (std::bit_cast, which
// Emscripten's libc++ lacks).
template <typename Float, typename Word>
Float bitsAs(Word word) {
    static_assert(sizeof(Float) == sizeof(Word));
    Float value;
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// The G.711 expansions to 16 bits, as the standard's reference decoder and
// sound libraries give them.
constexpr std::int16_t aLawValue(std::uint8_t byte) {
    // The XOR undoes the inversion of every other bit in stored A-law bytes. 0xD5 becomes 0x80:
    // segment 0, sign bit set, value +8.
    const int code = byte ^ 0x55;
    const int segment = (code >> 4) & 7;
    // The 8 puts the value in the middle of its step; segments above 0 also have an implied
    // leading bit, 0x100.
    const int step = ((code & 0x0F) << 4) + (segment == 0 ? 8 : 0x108);
    const int magnitude = segment > 1 ? step << (segment - 1) : step;
    return static_cast<std::int16_t>((code & 0x80) != 0 ? magnitude : -magnitude);
}

constexpr std::int16_t muLawValue(std::uint8_t byte) {
    const int code = ~byte & 0xFF;
    // The bias 0x84 is added before the shift and taken off after it, so byte 0xFF gives 0 and
    // byte 0x00 gives -((252 << 7) - 132) = -32124.
    const int magnitude = ((((code & 0x0F) << 3) + 0x84) << ((code >> 4) & 7)) - 0x84;
    return static_cast<std::int16_t>((code & 0x80) != 0 ? -magnitude : magnitude);
}

template <std::int16_t (*Expand)(std::uint8_t)>
constexpr std::array<std::int16_t, 256> tableOf() {
    std::array<std::int16_t, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) table[byte] = Expand(static_cast<std::uint8_t>(byte));
    return table;
}
constexpr std::array<std::int16_t, 256> A_LAW = tableOf<aLawValue>();
constexpr std::array<std::int16_t, 256> MU_LAW = tableOf<muLawValue>();

// Readers of one sample, in steps of 16-bit full scale. Integers are taken
// as the top bits of a 32-bit word, so every width scales alike.
struct Unsigned8 {
    static constexpr std::size_t BYTES = 1;
    // Byte 128 is silence; 0 gives -32768 and 255 gives 32512.
    static double value(const std::uint8_t* bytes) { return (bytes[0] - 128) * 256.0; }
};

template <std::size_t N, bool BigEndian>
struct SignedInteger {
    static constexpr std::size_t BYTES = N;
    static double value(const std::uint8_t* bytes) {
        // Moving the sample to the top of the word puts its sign bit where the signed cast expects
        // it: 24-bit 0x800000 becomes 0x80000000, which is -32768 after the division.
        const auto word = static_cast<std::uint32_t>(loadBytes<N, BigEndian>(bytes) << (32 - 8 * N));
        return static_cast<std::int32_t>(word) / 65536.0;
    }
};

template <bool BigEndian>
struct Float32 {
    static constexpr std::size_t BYTES = 4;
    static double value(const std::uint8_t* bytes) {
        const auto word = static_cast<std::uint32_t>(loadBytes<4, BigEndian>(bytes));
        // Values beyond full scale pass through here and are clipped only after mixing, so 1.0
        // ends as 32767.
        return static_cast<double>(bitsAs<float>(word)) * 32768.0;
    }
};

template <bool BigEndian>
struct Float64 {
    static constexpr std::size_t BYTES = 8;
    static double value(const std::uint8_t* bytes) { return bitsAs<double>(loadBytes<8, BigEndian>(bytes)) * 32768.0; }
};

template <const std::array<std::int16_t, 256>& Table>
struct Companded {
    static constexpr std::size_t BYTES = 1;
    static double value(const std::uint8_t* bytes) { return Table[bytes[0]]; }
};

template <typename Reader>
void mixFrames(const std::uint8_t* raw, std::size_t frames, std::uint16_t channels, std::uint8_t* copy) {
    for (std::size_t frame = 0; frame < frames; ++frame) {
        double sum = 0;
        // raw runs on across channels and frames and is not set back, as the samples lie
        // interleaved.
        for (std::uint16_t channel = 0; channel < channels; ++channel, raw += Reader::BYTES) {
            sum += Reader::value(raw);
        }
        // The cast to unsigned keeps the two's complement bits, so -1 is stored as 0xFFFF.
        storeU16(copy + 2 * frame, static_cast<std::uint16_t>(toSixteenBits(sum / channels)));
    }
}

// Kept 8-bit samples: WAV's unsigned bytes as they are, AIFF's signed ones
// moved to the unsigned range.
void copyBytes8(const SourceFormat& format, const std::uint8_t* raw, std::size_t frames, std::uint8_t* copy) {
    // Flipping the top bit adds 128 modulo 256: signed 0 becomes 0x80 and -128 becomes 0. One byte
    // is read per frame, so the frames must be mono.
    const std::uint8_t flip = format.unsignedBytes ? 0x00 : 0x80;
    for (std::size_t frame = 0; frame < frames; ++frame) copy[frame] = static_cast<std::uint8_t>(raw[frame] ^ flip);
}

using Mixer = void (*)(const std::uint8_t*, std::size_t, std::uint16_t, std::uint8_t*);

template <bool BigEndian>
Mixer integerMixer(std::uint16_t sampleBytes) {
    switch (sampleBytes) {
        case 2: return mixFrames<SignedInteger<2, BigEndian>>;
        case 3: return mixFrames<SignedInteger<3, BigEndian>>;
        case 4: return mixFrames<SignedInteger<4, BigEndian>>;
        default: return nullptr;
    }
}

// Null means that the combination cannot be decoded; canDecode relies on that.
Mixer mixerFor(Encoding encoding, std::uint16_t sampleBytes, bool bigEndian, bool unsignedBytes) {
    switch (encoding) {
        case Encoding::Pcm:
            // A single byte has no byte order, so either argument would do.
            if (sampleBytes == 1) return unsignedBytes ? mixFrames<Unsigned8> : mixFrames<SignedInteger<1, false>>;
            return bigEndian ? integerMixer<true>(sampleBytes) : integerMixer<false>(sampleBytes);
        case Encoding::Float:
            if (sampleBytes == 4) return bigEndian ? mixFrames<Float32<true>> : mixFrames<Float32<false>>;
            if (sampleBytes == 8) return bigEndian ? mixFrames<Float64<true>> : mixFrames<Float64<false>>;
            return nullptr;
        case Encoding::ALaw: return sampleBytes == 1 ? mixFrames<Companded<A_LAW>> : nullptr;
        case Encoding::MuLaw: return sampleBytes == 1 ? mixFrames<Companded<MU_LAW>> : nullptr;
    }
    return nullptr;
}

}  // namespace

std::int16_t toSixteenBits(double value) {
    // Must come before the clamp, which lets a NaN through, and converting that to an integer is
    // undefined.
    if (std::isnan(value)) return 0;
    // The default rounding mode rounds to the nearest value, half to even.
    return static_cast<std::int16_t>(std::nearbyint(std::clamp(value, -32768.0, 32767.0)));
}

bool canDecode(Encoding encoding, std::uint16_t sampleBytes) {
    // The two flags are arbitrary: they select among mixers but do not decide whether there is
    // one.
    return mixerFor(encoding, sampleBytes, false, false) != nullptr;
}

void decodeFrames(const SourceFormat& format, const std::uint8_t* raw, std::size_t frames, std::uint8_t* copy) {
    if (copySampleBytes(format) == 1) {
        copyBytes8(format, raw, frames, copy);
        return;
    }
    mixerFor(format.encoding, format.sampleBytes, format.bigEndian, format.unsignedBytes)(raw, frames,
                                                                                         format.channels, copy);
}

}  // namespace prepare
