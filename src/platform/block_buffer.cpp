/*
 * Lends all callers one static buffer, so a new block overwrites the last.
 */
#include "krivelan.h"

std::array<std::uint8_t, BLOCK_BYTES_MAX>& blockBuffer() {
    static std::array<std::uint8_t, BLOCK_BYTES_MAX> buffer;
    return buffer;
}
