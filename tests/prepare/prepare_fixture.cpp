/*
 * Decodes sound files held in memory with libsndfile and hands back what it finds, as 16-bit mono
 * samples or as instrument data. Both public functions go through withLibsndfile, which opens the
 * bytes over callbacks sharing one MemoryFile position, passes the open sound to a callable and
 * closes it afterwards. None of it is built on Windows.
 */
#ifndef _WIN32
#include "prepare_fixture.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// libsndfile's virtual I/O over a file in memory.
struct MemoryFile {
    const Bytes* bytes;
    sf_count_t position = 0;
};

MemoryFile& memoryOf(void* user) { return *static_cast<MemoryFile*>(user); }

sf_count_t memoryLength(void* user) { return static_cast<sf_count_t>(memoryOf(user).bytes->size()); }

sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    MemoryFile& file = memoryOf(user);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file.position : memoryLength(user);
    // Kept within the file, so memoryRead never computes a negative count; at the end it returns
    // 0.
    file.position = std::clamp<sf_count_t>(base + offset, 0, memoryLength(user));
    return file.position;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user) {
    MemoryFile& file = memoryOf(user);
    const sf_count_t taken = std::min(count, memoryLength(user) - file.position);
    std::memcpy(out, file.bytes->data() + file.position, static_cast<std::size_t>(taken));
    file.position += taken;
    return taken;
}

sf_count_t memoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t memoryTell(void* user) { return memoryOf(user).position; }

// Full scale is 32768, so 0.5 gives 16384 and -1.0 gives -32768, while 1.0 is clamped to 32767.
// NaN is caught first because converting it to int is undefined.
int sixteenBits(double mean) {
    if (std::isnan(mean)) return 0;
    return static_cast<int>(std::clamp(std::rint(mean * 32768.0), -32768.0, 32767.0));
}

SF_VIRTUAL_IO MEMORY_IO = {memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};

// Hands bytes, opened by libsndfile, and its record of them to use; false
// when libsndfile does not open them.
template <typename Use>
bool withLibsndfile(const Bytes& bytes, Use use) {
    // Lives on this stack frame and only points to the bytes, so the sound must not be used after
    // the call.
    MemoryFile file{&bytes};
    SF_INFO info{};
    SNDFILE* sound = sf_open_virtual(&MEMORY_IO, SFM_READ, &info, &file);
    if (sound == nullptr) return false;
    use(sound, info);
    sf_close(sound);
    return true;
}

void readSamples(SNDFILE* sound, const SF_INFO& info, SoundReading& reading) {
    reading.channels = info.channels;
    reading.sampleRate = info.samplerate;
    constexpr sf_count_t BLOCK_FRAMES = 4096;
    const auto channels = static_cast<std::size_t>(info.channels);
    std::vector<double> block(static_cast<std::size_t>(BLOCK_FRAMES) * channels);
    // The count is in frames, not single values, hence a block of frames times channels. Each
    // frame is averaged to mono: 0.5 and -0.25 give 0.125, stored as 4096.
    for (sf_count_t got; (got = sf_readf_double(sound, block.data(), BLOCK_FRAMES)) > 0;) {
        for (std::size_t frame = 0; frame < static_cast<std::size_t>(got); ++frame) {
            double sum = 0;
            for (std::size_t channel = 0; channel < channels; ++channel) sum += block[frame * channels + channel];
            reading.samples.push_back(sixteenBits(sum / info.channels));
        }
    }
}

}  // namespace

SoundReading readWithLibsndfile(const Bytes& bytes) {
    SoundReading reading;
    reading.opened =
        withLibsndfile(bytes, [&](SNDFILE* sound, const SF_INFO& info) { readSamples(sound, info, reading); });
    return reading;
}

SoundInstrument instrumentWithLibsndfile(const Bytes& bytes) {
    SoundInstrument instrument;
    withLibsndfile(bytes, [&](SNDFILE* sound, const SF_INFO&) {
        SF_INSTRUMENT read{};
        if (sf_command(sound, SFC_GET_INSTRUMENT, &read, sizeof read) == SF_TRUE) {
            // Only the first loop is handed on, though the count covers all. Without instrument
            // data the result keeps its defaults.
            instrument = {true, read.basenote, read.detune, read.loop_count, read.loops[0].mode, read.loops[0].start,
                          read.loops[0].end};
        }
    });
    return instrument;
}
#endif
