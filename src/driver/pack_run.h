// krivelan-pack: the converter's run, with the preparing stage in front of
// every match, so that WAV files the converter refuses for their format and
// AIFF files are converted as well.
#pragma once

#include <string>
#include <vector>

// Runs krivelan-pack on the arguments behind the program name. Returns the
// exit status: 0 when every match was converted or refused for what it
// holds (or the help screen or version was asked for), 1 when a file could
// not be read or written or nothing matched, 2 for a wrong argument.
int runPack(const std::vector<std::string>& arguments);
