// krivelan-pack --instruments: the run's walk, in which files whose names
// differ only in their note make one instrument of up to 16 samples
// ("Piano_C4.wav", "Piano_F#4.wav" make PIANO.XI), and the others are
// converted on their own.
#pragma once

#include "driver/pack_file.h"
#include "platform/platform.h"

// Takes every match of search, from its first one, in name order: an
// instrument's files where the first of them comes, in note order, each
// with its line, then the instrument's line. Returns whether every file
// could be opened and read and every XI file written.
bool packWithInstruments(platform::DirectorySearch& search, const PackRun& run, OutputName& removed);
