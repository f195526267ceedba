#include "prepare/chunk_walk.h"

#include <cstring>

#include "big_endian.h"
#include "little_endian.h"

namespace prepare {

// Positions grow by at least 8 bytes a step, so the walk ends for every
// input; it stops once every id has its chunk.
void walkChunks(platform::InputFile& input, std::uint64_t first, ChunkSizes sizes, bool padded, const char* const* ids,
                FoundChunk* found, std::size_t count) {
    constexpr std::size_t HEADER_SIZE = 8;
    const std::uint64_t end = platform::inputLength(input);
    std::size_t missing = count;
    for (std::uint64_t position = first; missing > 0 && position + HEADER_SIZE <= end;) {
        const auto header = bytesAt<HEADER_SIZE>(input, position);
        const std::uint32_t size =
            sizes == ChunkSizes::BigEndian ? loadU32BE(header.data() + 4) : loadU32(header.data() + 4);
        for (std::size_t k = 0; k < count; ++k) {
            if (!found[k].found && std::memcmp(header.data(), ids[k], 4) == 0) {
                found[k] = {true, position + HEADER_SIZE, size};
                --missing;
            }
        }
        position += HEADER_SIZE + size + (padded ? (size & 1u) : 0u);
    }
}

}  // namespace prepare
