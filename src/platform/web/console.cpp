// The console of the web edition: an 80 x 25 grid in the page, told the
// console grid's operations as they happen. Nothing goes out as bytes.
#include "platform/platform.h"
#include "platform/web/host.h"
#include "platform/web/layer.h"

namespace platform {
namespace {

void putCharacters(std::u32string_view characters) {
    hostConsolePutCharacters(characters.data(), static_cast<int>(characters.size()));
}

constexpr console::Renderer PAGE_GRID = {hostConsoleBegin,  hostConsoleClear,  hostConsoleSetColour, hostConsoleMoveTo,
                                         putCharacters,     hostConsoleEndRow, hostConsoleFlush,     hostConsoleFinish};

}  // namespace

// The size of a PC text screen; rows that scroll out stay visible above it.
StdoutScreen prepareStdout() { return {&PAGE_GRID, false, 80, 25}; }

// The page shows each file's record beside the grid.
const FileSink* systemFileSink() { return &web::PAGE_RESULTS; }

// The page grid is the only rendering here, so no bytes are ever written.
void writeStdout(std::string_view) {}

}  // namespace platform
