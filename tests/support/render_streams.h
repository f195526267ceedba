// Streams of renderer operations with what each rendering must make of them:
// the terminal's bytes, a pipe's text, and the console API's calls (each
// rendering's test checks its own column).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "renderer.h"

namespace render_streams {

// One operation of the stream; the fields it does not use stay empty.
struct Op {
    // The kind decides which fields play reads: Colour takes its index from first, Move its column
    // from first and its row from second, both counted from 1, and Put takes text.
    enum Kind { Clear, Colour, Move, Put, EndRow, Finish } kind;
    int first = 0;
    int second = 0;
    // A view that owns nothing: the literals in STREAMS last for the whole program, but text put
    // from a temporary string would dangle.
    std::u32string_view text = {};
};

inline Op clear() { return {Op::Clear}; }
inline Op colour(int index) { return {Op::Colour, index}; }
inline Op move(int column, int row) { return {Op::Move, column, row}; }
inline Op put(std::u32string_view text) { return {Op::Put, 0, 0, text}; }
inline Op endRow() { return {Op::EndRow}; }
inline Op finish() { return {Op::Finish}; }

// Drives any renderer through a stream, so that one list of operations serves the three
// renderings.
inline void play(const console::Renderer& renderer, const std::vector<Op>& ops) {
    // The expected values depend on this 20 x 3 window: a clear blanks 20 cells in three rows, and
    // move(20, 3) reaches its last cell.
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
    // Some streams have no Finish, so the flush comes from here. It is not expected to end an open
    // row: a Put with neither EndRow nor Finish behind it leaves plain empty.
    renderer.flush();
}

struct Stream {
    const char* what;
    std::vector<Op> ops;
    std::string terminal;
    std::string plain;
    std::vector<std::string> consoleApi;
};

// In consoleApi the window starts at cell 2,10, so move(5, 2) becomes cursor 6,11, and attributes
// are hexadecimal with background 1: colour 12 gives 1C. Characters outside ASCII are listed as
// UTF-16 units, two for the emoji. In plain, a row is put together by column: PIANO ends in column
// 9, Z stands in 10, and seven blanks lead to the arrow in 18.
inline const Stream STREAMS[] = {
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
    {"every PC colour, each its own code",
     {colour(0), colour(1), colour(2), colour(3), colour(4), colour(5), colour(6), colour(7), colour(8), colour(9),
      colour(10), colour(11), colour(12), colour(13), colour(14), colour(15)},
     "\x1b[30m\x1b[34m\x1b[32m\x1b[36m\x1b[31m\x1b[35m\x1b[33m\x1b[37m"
     "\x1b[90m\x1b[94m\x1b[92m\x1b[96m\x1b[91m\x1b[95m\x1b[93m\x1b[97m",
     "",
     {"attributes 10", "attributes 11", "attributes 12", "attributes 13", "attributes 14", "attributes 15",
      "attributes 16", "attributes 17", "attributes 18", "attributes 19", "attributes 1A", "attributes 1B",
      "attributes 1C", "attributes 1D", "attributes 1E", "attributes 1F"}},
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

}  // namespace render_streams
