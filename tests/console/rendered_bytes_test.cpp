// The collector between the renderings and stdout: whatever the pieces'
// lengths, the bytes arrive whole and in order, across every point where the
// collection is full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "console/rendered_bytes.h"
#include "support/captured_rendering.h"

TEST(RenderedBytes, PiecesOfAnyLengthArriveWholeAndInOrder) {
    // Short pieces past the collection's 4096 bytes twice over, then pieces
    // as long as the collection and longer, behind collected bytes or not.
    std::vector<std::size_t> lengths(3000, 3);
    lengths.insert(lengths.end(), {4096, 1, 4095, 4097, 2, 10000, 4096, 5});
    std::string bytes;
    support::captureRenderedBytes(&bytes);
    std::string expected;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::string piece(lengths[i], static_cast<char>('a' + i % 26));
        console::emitBytes(piece);
        expected += piece;
    }
    console::flushBytes();
    support::captureRenderedBytes(nullptr);
    ASSERT_EQ(bytes.size(), expected.size());
    const auto difference = std::mismatch(bytes.begin(), bytes.end(), expected.begin()).first;
    EXPECT_EQ(difference, bytes.end()) << "the bytes differ from byte " << difference - bytes.begin() << " on";
}
