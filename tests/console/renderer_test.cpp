// Each rendering on its own, given the same streams of operations: what the
// terminal gets as bytes, what a pipe gets as text, and which calls the
// console API rendering makes (through a recording stand-in for a console).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/inspection.h"
#include "console/renderer.h"
#include "console/renderers.h"
#include "platform/console_api_renderer.h"

namespace {

// One operation of the stream; the fields it does not use stay empty.
struct Op {
    enum Kind { Clear, Colour, Move, Put, EndRow, Finish } kind;
    int first = 0;
    int second = 0;
    std::u32string_view text = {};
};

Op clear() { return {Op::Clear}; }
Op colour(int index) { return {Op::Colour, index}; }
Op move(int column, int row) { return {Op::Move, column, row}; }
Op put(std::u32string_view text) { return {Op::Put, 0, 0, text}; }
Op endRow() { return {Op::EndRow}; }
Op finish() { return {Op::Finish}; }

void play(const console::Renderer& renderer, const std::vector<Op>& ops) {
    renderer.begin(20, 3);
    for (const Op& op : ops) {
        switch (op.kind) {
            case Op::Clear: renderer.clear(); break;
            case Op::Colour: renderer.setColour(op.first); break;
            case Op::Move: renderer.moveTo(op.first, op.second); break;
            case Op::Put: renderer.putCharacters(op.text); break;
            case Op::EndRow: renderer.endRow(); break;
            case Op::Finish: renderer.finish(); break;
        }
    }
    renderer.flush();
}

std::string bytesOf(const console::Renderer& renderer, const std::vector<Op>& ops) {
    std::string bytes;
    console::captureRenderedBytes(&bytes);
    play(renderer, ops);
    console::captureRenderedBytes(nullptr);
    return bytes;
}

// A console whose visible window of 20 x 3 cells stands at row 10 of a
// buffer 30 cells wide, as after some scrolling; each call is logged.
std::vector<std::string> calls;

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

constexpr platform::ConsoleCalls RECORDER = {
    [] { return platform::ConsoleWindow{2, 10, 20, 3, 30, 100}; },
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

struct Stream {
    const char* what;
    std::vector<Op> ops;
    std::string terminal;
    std::string plain;
    std::vector<std::string> consoleApi;
};

const Stream STREAMS[] = {
    {"clear in the start colour",
     {clear()},
     "\x1b[2J\x1b[H",
     "",
     {"blank 20 at 2,10 in 1E", "blank 20 at 2,11 in 1E", "blank 20 at 2,12 in 1E", "cursor 2,10"}},
    {"colours by PC index",
     {colour(12), put(U"AB"), colour(7), put(U"c"), colour(0), colour(15), endRow()},
     "\x1b[91mAB\x1b[37mc\x1b[30m\x1b[97m\r\n",
     "ABc\n",
     {"attributes 1C", "write AB", "attributes 17", "write c", "attributes 10", "attributes 1F", "write \r\n"}},
    {"moves within the window",
     {move(5, 2), put(U"x"), move(1, 1), move(20, 3)},
     "\x1b[2;5Hx\x1b[1;1H\x1b[3;20H",
     "",
     {"cursor 6,11", "write x", "cursor 2,10", "cursor 21,12"}},
    {"a row written out of order, trailing blanks dropped",
     {put(U"    PIANO"), move(18, 1), put(U"──→"), move(10, 1), put(U"Z  "), endRow(), put(U"   "), endRow()},
     "    PIANO\x1b[1;18H──→\x1b[1;10HZ  \r\n   \r\n",
     "    PIANOZ       ──→\n\n",
     {"write     PIANO", "cursor 19,10", "write <2500><2500><2192>", "cursor 11,10", "write Z  ", "write \r\n",
      "write    ", "write \r\n"}},
    {"characters beyond the basic plane",
     {put(U"é😀")},
     "é😀",
     "",
     {"write <E9><D83D><DE00>"}},
    {"a row still open at the end is printed",
     {colour(12), put(U"last"), finish()},
     "\x1b[91mlast\x1b[0m",
     "last\n",
     {"attributes 1C", "write last", "attributes 1E"}},
    {"a blank open row at the end prints nothing",
     {put(U"x"), endRow(), put(U"  "), finish()},
     "x\r\n  \x1b[0m",
     "x\n",
     {"write x", "write \r\n", "write   ", "attributes 1E"}},
    {"clear drops the open row",
     {put(U"gone"), clear(), put(U"kept"), endRow()},
     "gone\x1b[2J\x1b[Hkept\r\n",
     "kept\n",
     {"write gone", "blank 20 at 2,10 in 1E", "blank 20 at 2,11 in 1E", "blank 20 at 2,12 in 1E", "cursor 2,10",
      "write kept", "write \r\n"}},
};

TEST(Renderers, EachRendersTheStreamsOnItsOwn) {
    for (const Stream& stream : STREAMS) {
        SCOPED_TRACE(stream.what);
        EXPECT_EQ(bytesOf(console::terminalRenderer(), stream.ops), stream.terminal);
        EXPECT_EQ(bytesOf(console::plainRenderer(), stream.ops), stream.plain);
        EXPECT_EQ(callsOf(stream.ops), stream.consoleApi);
        EXPECT_EQ(bytesOf(console::silentRenderer(), stream.ops), "");
    }
}

// A console call takes a bounded piece of text; a long run arrives whole.
TEST(Renderers, ConsoleApiWritesLongRunsInPieces) {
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
