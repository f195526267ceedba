// The calls that the web edition's worker answers (platform/web/worker/
// host.js): the files the user picked, the XI files held for saving, and the
// page's console grid. Only the web layer calls them; host.cpp hands each
// one to the host object that the worker gives the module (Module.host).
#pragma once

#include <cstdint>

extern "C" {

// The picked files, by index: those of the picked folder itself, not of its
// subfolders, each by its name as UTF-8.
int hostFileCount();
// Writes the name into buffer; returns its length, or -1 when it does not fit.
int hostFilePath(int index, char* buffer, int capacity);
double hostFileSize(int index);
// The index of the picked file of that name, or -1.
int hostFindFile(const char* path, int length);
// 1 when the picked folder holds a subfolder of that name.
int hostIsFolder(const char* name, int length);
// A picked file opened and closed: a small one is read whole meanwhile, and
// the small files picked after it are asked for ahead.
void hostOpenInput(int index);
void hostCloseInput(int index);
// Reads up to count bytes at offset; returns how many arrived. The program
// waits for them unless they are at hand (the browser reads files only
// asynchronously without leaving each piece behind as garbage).
int hostRead(int index, double offset, std::uint8_t* buffer, int count);
// How many files the search matched and their bytes, for the page's progress.
void hostMatchesListed(int count, double bytes);

// An XI file being made: begun, written in pieces (1: taken), then held under
// its name (1: done; it replaces one held under that name before; 0: the
// browser had no room to keep it) or dropped.
int hostBeginOutput();
int hostWriteOutput(int output, const std::uint8_t* bytes, int count);
int hostPlaceOutput(int output, const char* name, int length);
void hostDropOutput(int output);
// Lets go of an XI file held under that name earlier in the run.
void hostRemoveOutput(const char* name, int length);

// A file whose report line is finished, for the page's results list: its
// record (FileRecord) as the block that file_records.cpp lays out and
// worker/file_record.js decodes, valid while the call lasts. When the file
// was converted from a changed copy, the copy's bytes came just before,
// through hostCopyPiece.
void hostFileFinished(const std::uint8_t* record);
// The next piece of the changed copy of the file whose record follows; the
// host copies the bytes.
void hostCopyPiece(const std::uint8_t* bytes, int count);

// The page's console grid, told the operations of the console's renderer
// (include/renderer.h) under their names there.
void hostConsoleBegin(int columns, int rows);
void hostConsoleClear();
void hostConsoleSetColour(int colour);
void hostConsoleMoveTo(int column, int row);
void hostConsolePutCharacters(const char32_t* characters, int count);
void hostConsoleEndRow();
void hostConsoleFlush();
void hostConsoleFinish();
}
