// The terminal and the plain rendering, each on its own, given the same
// streams of operations: what the terminal gets as bytes, what a pipe gets as
// text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/renderers.h"
#include "support/captured_rendering.h"
#include "support/render_streams.h"

namespace {

using namespace render_streams;

std::string bytesOf(const console::Renderer& renderer, const std::vector<Op>& ops) {
    std::string bytes;
    support::captureRenderedBytes(&bytes);
    play(renderer, ops);
    support::captureRenderedBytes(nullptr);
    return bytes;
}

TEST(Renderers, EachRendersTheStreamsOnItsOwn) {
    for (const Stream& stream : STREAMS) {
        SCOPED_TRACE(stream.what);
        EXPECT_EQ(bytesOf(console::terminalRenderer(), stream.ops), stream.terminal);
        EXPECT_EQ(bytesOf(console::plainRenderer(), stream.ops), stream.plain);
        EXPECT_EQ(bytesOf(console::silentRenderer(), stream.ops), "");
    }
}

}  // namespace
