// The console-API rendering of Windows consoles that take no escape
// sequences, through a recording stand-in for the console: the calls it makes
// for the streams every rendering is checked on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows/console_api_renderer.h"
#include "support/render_streams.h"

namespace {

using namespace render_streams;

// A console whose visible window of 20 x 3 cells stands at row 10 of a
// buffer 30 cells wide, as after some scrolling; each call is logged.
constexpr platform::ConsoleWindow SCROLLED_WINDOW{2, 10, 20, 3, 30, 100};
platform::ConsoleWindow window = SCROLLED_WINDOW;
std::vector<std::string> calls;

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

constexpr platform::ConsoleCalls RECORDER = {
    [] { return window; },
    [](std::uint16_t attributes) { calls.push_back("attributes " + hex(attributes)); },
    [](int x, int y) { calls.push_back("cursor " + std::to_string(x) + "," + std::to_string(y)); },
    [](std::u16string_view text) {
        std::string shown;
        for (char16_t unit : text) shown += unit < 0x80 ? std::string(1, static_cast<char>(unit)) : "<" + hex(unit) + ">";
        calls.push_back("write " + shown);
    },
    [](int x, int y, int count, std::uint16_t attributes) {
        calls.push_back("blank " + std::to_string(count) + " at " + std::to_string(x) + "," + std::to_string(y) +
                        " in " + hex(attributes));
    },
};

// Started on a console showing yellow on blue (0x1E): colours change the
// foreground only, and the end gives the start's attributes back.
std::vector<std::string> callsOf(const std::vector<Op>& ops) {
    calls.clear();
    play(platform::consoleApiRenderer(RECORDER, 0x1E), ops);
    return calls;
}

TEST(ConsoleApiRenderer, RendersTheStreams) {
    window = SCROLLED_WINDOW;
    for (const Stream& stream : STREAMS) {
        SCOPED_TRACE(stream.what);
        EXPECT_EQ(callsOf(stream.ops), stream.consoleApi);
    }
}

// A window in the buffer's bottom right corner: its last cell is the
// buffer's last column and row.
TEST(ConsoleApiRenderer, MovesReachTheBuffersLastColumnAndRow) {
    window = {10, 97, 20, 3, 30, 100};
    EXPECT_EQ(callsOf({move(20, 3), move(1, 1), move(20, 1), move(1, 3)}),
              (std::vector<std::string>{"cursor 29,99", "cursor 10,97", "cursor 29,97", "cursor 10,99"}));
    window = SCROLLED_WINDOW;
}

// A console call takes a bounded piece of text; a long run arrives whole.
TEST(ConsoleApiRenderer, WritesLongRunsInPieces) {
    const std::u32string run(300, U'😀');
    callsOf({put(run)});
    std::string written;
    for (const std::string& call : calls) {
        ASSERT_EQ(call.rfind("write ", 0), 0u) << call;
        written += call.substr(6);
    }
    std::string expected;
    for (int i = 0; i < 300; ++i) expected += "<D83D><DE00>";
    EXPECT_EQ(written, expected);
    EXPECT_GT(calls.size(), 1u);
}

}  // namespace
