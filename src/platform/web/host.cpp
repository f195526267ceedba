// The web layer's only way out of the program. Texts and bytes cross as a
// pointer and a length; the host takes them as byte arrays.
#include "platform/web/host.h"

#include <emscripten.h>

EM_JS(int, hostFileCount, (), { return Module.host.fileCount(); });
EM_JS(int, hostFilePath, (int index, char* buffer, int capacity),
      { return Module.host.filePath(index, HEAPU8.subarray(buffer, buffer + capacity)); });
EM_JS(double, hostFileSize, (int index), { return Module.host.fileSize(index); });
EM_JS(int, hostFindFile, (const char* path, int length),
      { return Module.host.findFile(HEAPU8.slice(path, path + length)); });
EM_JS(int, hostIsFolder, (const char* name, int length),
      { return Module.host.isFolder(HEAPU8.slice(name, name + length)) ? 1 : 0; });
// Reading waits for the browser: the program is suspended meanwhile. An
// asynchronous import takes a name of its own, so hostRead passes it on, and
// hostPlaceOutput likewise.
EM_ASYNC_JS(int, readAsynchronously, (int index, double offset, std::uint8_t* buffer, int count),
            { return await Module.host.read(index, offset, HEAPU8.subarray(buffer, buffer + count)); });
EM_JS(int, readAtOnce, (int index, double offset, std::uint8_t* buffer, int count),
      { return Module.host.readAtOnce(index, offset, HEAPU8.subarray(buffer, buffer + count)); });
// A read at hand (a small file's bytes have arrived) costs no suspension.
int hostRead(int index, double offset, std::uint8_t* buffer, int count) {
    const int filled = readAtOnce(index, offset, buffer, count);
    return filled >= 0 ? filled : readAsynchronously(index, offset, buffer, count);
}
EM_JS(void, hostOpenInput, (int index), { Module.host.openInput(index); });
EM_JS(void, hostCloseInput, (int index), { Module.host.closeInput(index); });
EM_JS(void, hostMatchesListed, (int count, double bytes), { Module.host.matchesListed(count, bytes); });
EM_JS(int, hostBeginOutput, (), { return Module.host.beginOutput(); });
EM_JS(int, hostWriteOutput, (int output, const std::uint8_t* bytes, int count),
      { return Module.host.writeOutput(output, HEAPU8.subarray(bytes, bytes + count)) ? 1 : 0; });
// Placing a large file waits for the browser to say whether it could keep
// it; a small one the host keeps itself costs no suspension.
EM_ASYNC_JS(int, placeAsynchronously, (int output, const char* name, int length),
            { return await Module.host.placeOutput(output, HEAPU8.slice(name, name + length)) ? 1 : 0; });
EM_JS(int, placeAtOnce, (int output, const char* name, int length),
      { return Module.host.placeAtOnce(output, HEAPU8.slice(name, name + length)); });
int hostPlaceOutput(int output, const char* name, int length) {
    const int placed = placeAtOnce(output, name, length);
    return placed >= 0 ? placed : placeAsynchronously(output, name, length);
}
EM_JS(void, hostDropOutput, (int output), { Module.host.dropOutput(output); });
EM_JS(void, hostRemoveOutput, (const char* name, int length),
      { Module.host.removeOutput(HEAPU8.slice(name, name + length)); });
EM_JS(void, hostFileFinished, (const std::uint8_t* record), { Module.host.fileFinished(HEAPU8, record); });
EM_JS(void, hostCopyPiece, (const std::uint8_t* bytes, int count),
      { Module.host.copyPiece(HEAPU8.subarray(bytes, bytes + count)); });
EM_JS(void, hostConsoleBegin, (int columns, int rows), { Module.host.console.begin(columns, rows); });
EM_JS(void, hostConsoleClear, (), { Module.host.console.clear(); });
EM_JS(void, hostConsoleSetColour, (int colour), { Module.host.console.setColour(colour); });
EM_JS(void, hostConsoleMoveTo, (int column, int row), { Module.host.console.moveTo(column, row); });
EM_JS(void, hostConsolePutCharacters, (const char32_t* characters, int count),
      { Module.host.console.putCharacters(HEAPU32.slice(characters >> 2, (characters >> 2) + count)); });
EM_JS(void, hostConsoleEndRow, (), { Module.host.console.endRow(); });
EM_JS(void, hostConsoleFlush, (), { Module.host.console.flush(); });
EM_JS(void, hostConsoleFinish, (), { Module.host.console.finish(); });
