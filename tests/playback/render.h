// Renders XM modules with real tracker engines and measures the result.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

inline constexpr int RENDER_RATE = 48000;

struct Engine {
    const char* program;  // also the name of its Debian package
    // Arguments that render module to a mono 16-bit WAV file at RENDER_RATE,
    // resampling without interpolation.
    std::vector<std::string> (*arguments)(const std::string& module, const std::string& wav);
    // Arguments that load module without playing it and print what it
    // holds, the names of its instruments among it.
    std::vector<std::string> (*infoArguments)(const std::string& module);
};

extern const Engine XMP;
extern const Engine OPENMPT;

// The rendered signal, one value per frame of the first channel, in -1..1.
// Throws with the engine's own output when it fails or is not installed.
std::vector<double> renderModule(const Engine& engine, const std::filesystem::path& module);
// What the engine prints about module; throws as renderModule does.
std::string moduleInfo(const Engine& engine, const std::filesystem::path& module);

// Frequency of a steady tone between two times: the rising zero crossings,
// placed between frames by linear interpolation, fitted to a straight line
// of crossing time over cycle number. 0 when fewer than 3 crossings.
double toneFrequency(const std::vector<double>& signal, double fromSeconds, double toSeconds);
double rmsLevel(const std::vector<double>& signal, double fromSeconds, double toSeconds);
double centsBetween(double frequency, double reference);
