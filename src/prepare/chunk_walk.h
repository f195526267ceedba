// The chunks of a RIFF or AIFF file, found by a walk from the first chunk
// to the file's end: each an id and the size of the body behind it,
// little-endian in RIFF, big-endian in AIFF, padded to an even size (a pad
// byte that some writers leave out, for which a second walk goes without).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace prepare {

struct FoundChunk {
    bool found = false;
    std::uint64_t body = 0;
    std::uint32_t size = 0;
};

// Reads count bytes (at most N) at offset; what the file does not deliver
// counts as zero.
template <std::size_t N>
std::array<std::uint8_t, N> bytesAt(platform::InputFile& input, std::uint64_t offset, std::size_t count = N) {
    std::array<std::uint8_t, N> bytes{};
    platform::seekInput(input, offset);
    platform::readInput(input, bytes.data(), count < N ? count : N);
    return bytes;
}

enum class ChunkSizes : std::uint8_t { LittleEndian, BigEndian };

// The first chunk of each id in ids, from offset first on; a walk with pad
// bytes first and, when it misses one of them, one without.
template <std::size_t N>
std::array<FoundChunk, N> findChunks(platform::InputFile& input, std::uint64_t first, ChunkSizes sizes,
                                     const std::array<const char*, N>& ids);

// One walk, for findChunks: fills found[k] for ids[k].
void walkChunks(platform::InputFile& input, std::uint64_t first, ChunkSizes sizes, bool padded, const char* const* ids,
                FoundChunk* found, std::size_t count);

template <std::size_t N>
std::array<FoundChunk, N> findChunks(platform::InputFile& input, std::uint64_t first, ChunkSizes sizes,
                                     const std::array<const char*, N>& ids) {
    std::array<FoundChunk, N> found{};
    walkChunks(input, first, sizes, true, ids.data(), found.data(), N);
    for (const FoundChunk& chunk : found) {
        if (!chunk.found) {
            found = {};
            walkChunks(input, first, sizes, false, ids.data(), found.data(), N);
            break;
        }
    }
    return found;
}

}  // namespace prepare
