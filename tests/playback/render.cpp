/*
 * Runs a tracker engine as a child process on a module, then turns the WAV file it leaves into
 * numbers a test can compare. An Engine supplies the program name and the functions that build its
 * command lines; renderModule and moduleInfo pass these to runEngine, which waits for the program
 * to end and throws on any nonzero status. The log and WAV files go into the module's own folder,
 * so it must be writable. The measuring functions are separate and pure: they take the signal and
 * a time window in seconds, which is clamped to the signal's length.
 */
#include "playback/render.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

const std::string RATE = std::to_string(RENDER_RATE);

std::vector<std::string> xmpArguments(const std::string& module, const std::string& wav) {
    // --norc keeps a user's own xmp configuration from changing the result.
    return {"--nocmd", "--norc", "--mono", "--interpolation", "nearest", "--frequency", RATE,
            "--driver", "wav", "--output-file", wav, module};
}

std::vector<std::string> openmptArguments(const std::string& module, const std::string& wav) {
    // The -- ends the options, so a module path that begins with a dash is still read as a file.
    return {"--batch", "--quiet", "--samplerate", RATE, "--channels", "1", "--no-float", "--filter", "1",
            "--ramping", "0", "--dither", "0", "--force", "--output", wav, "--", module};
}

std::vector<std::string> xmpInfoArguments(const std::string& module) {
    return {"--nocmd", "--norc", "--load-only", "--verbose", module};
}

// With no song message to show, openmpt123 lists the instrument names.
std::vector<std::string> openmptInfoArguments(const std::string& module) {
    return {"--info", "--message", "--", module};
}

// A file that cannot be opened yields an empty string, so building an error message from a log
// never fails on a missing one.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs program with its output going to log; returns its exit status, 127
// when it cannot be started.
int runProgram(const std::string& program, const std::vector<std::string>& arguments,
               const std::filesystem::path& log) {
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int input = open("/dev/null", O_RDONLY);
        const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 126 stays distinct from 127, so a log that cannot be opened is not reported as a missing
        // program.
        if (input < 0 || output < 0) _exit(126);
        dup2(input, 0);
        dup2(output, 1);
        dup2(output, 2);
        // execvp wants mutable char pointers, so the strings are copied. argv points into copies,
        // which must not change size after this.
        std::vector<std::string> copies = arguments;
        std::vector<char*> argv;
        std::string name = program;
        argv.push_back(name.data());
        for (std::string& argument : copies) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execvp(name.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal becomes a nonzero status too: signal 11 gives 139.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the engine; throws with its output when it fails or is not installed.
void runEngine(const Engine& engine, const std::vector<std::string>& arguments, const std::filesystem::path& log) {
    const int status = runProgram(engine.program, arguments, log);
    if (status == 127)
        throw std::runtime_error(std::string(engine.program) + " is not installed (Debian package " +
                                 engine.program + ")");
    if (status != 0)
        throw std::runtime_error(std::string(engine.program) + " failed with status " + std::to_string(status) +
                                 ":\n" + readText(log));
}

std::vector<double> readFirstChannel(const std::filesystem::path& wav) {
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
    if (file == nullptr) throw std::runtime_error("cannot read the rendered file " + wav.string());
    if (info.samplerate != RENDER_RATE) {
        sf_close(file);
        throw std::runtime_error("rendered at " + std::to_string(info.samplerate) + " Hz");
    }
    // Samples are interleaved, so the buffer needs frames times channels values; in a stereo file
    // the first channel of frame 3 is at index 6.
    std::vector<double> frames(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_double(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<double> signal;
    // Goes up to got, not info.frames, so a file that ends early adds no trailing zeros to the
    // signal.
    for (sf_count_t i = 0; i < got; ++i) signal.push_back(frames[static_cast<std::size_t>(i * info.channels)]);
    return signal;
}

// Frame range [from, to) of a time window, kept inside the signal.
std::pair<std::size_t, std::size_t> window(const std::vector<double>& signal, double fromSeconds,
                                           double toSeconds) {
    const auto frame = [&](double seconds) {
        // Negative times become frame 0 and late ones the signal's size: with 48000 frames, 0.5 to
        // 2 s gives [24000, 48000).
        return std::min(signal.size(), static_cast<std::size_t>(std::max(0.0, seconds) * RENDER_RATE));
    };
    return {frame(fromSeconds), frame(toSeconds)};
}

}  // namespace

const Engine XMP = {"xmp", xmpArguments, xmpInfoArguments};
const Engine OPENMPT = {"openmpt123", openmptArguments, openmptInfoArguments};

std::vector<double> renderModule(const Engine& engine, const std::filesystem::path& module) {
    const std::filesystem::path folder = module.parent_path();
    const std::filesystem::path wav = folder / (std::string(engine.program) + ".wav");
    const std::filesystem::path log = folder / (std::string(engine.program) + ".log");
    runEngine(engine, engine.arguments(module.string(), wav.string()), log);
    // A zero exit status alone does not prove that a file was written.
    if (!std::filesystem::exists(wav))
        throw std::runtime_error(std::string(engine.program) + " wrote no WAV file:\n" + readText(log));
    return readFirstChannel(wav);
}

std::string moduleInfo(const Engine& engine, const std::filesystem::path& module) {
    // A log name of its own keeps this from overwriting the log of a render in the same folder.
    const std::filesystem::path log = module.parent_path() / (std::string(engine.program) + "-info.log");
    runEngine(engine, engine.infoArguments(module.string()), log);
    return readText(log);
}

double toneFrequency(const std::vector<double>& signal, double fromSeconds, double toSeconds) {
    const auto [from, to] = window(signal, fromSeconds, toSeconds);
    std::vector<double> crossings;
    // Starts at 1 at the earliest, since each step reads the sample before it.
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
        const double before = signal[i - 1];
        const double after = signal[i];
        // The strict test on one side counts a sample of exactly 0 once and keeps the divisor
        // nonzero. With -0.2 at frame 9 and 0.6 at frame 10, the crossing is at 9 + 0.25 = 9.25.
        if (before < 0 && after >= 0) crossings.push_back(static_cast<double>(i - 1) + before / (before - after));
    }
    const std::size_t count = crossings.size();
    if (count < 3) return 0;
    // Least-squares slope of crossing position over cycle number: frames per cycle.
    const double meanIndex = static_cast<double>(count - 1) / 2;
    double meanPosition = 0;
    for (double position : crossings) meanPosition += position / static_cast<double>(count);
    double covariance = 0;
    double variance = 0;
    // Crossings at 10, 110 and 210 give covariance 200 and variance 2, so 100 frames per cycle, or
    // 480 Hz. Centring the index on its mean lets the slope come out as this plain quotient.
    for (std::size_t k = 0; k < count; ++k) {
        const double index = static_cast<double>(k) - meanIndex;
        covariance += index * (crossings[k] - meanPosition);
        variance += index * index;
    }
    return RENDER_RATE / (covariance / variance);
}

double rmsLevel(const std::vector<double>& signal, double fromSeconds, double toSeconds) {
    const auto [from, to] = window(signal, fromSeconds, toSeconds);
    // An empty or reversed window counts as silence; without this the unsigned difference below
    // would be zero or wrap around.
    if (to <= from) return 0;
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += signal[i] * signal[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Positive when frequency is the higher one: 880 against 440 gives 1200, an octave. A frequency of
// 0, which toneFrequency returns when it finds no tone, gives minus infinity.
double centsBetween(double frequency, double reference) { return 1200 * std::log2(frequency / reference); }
