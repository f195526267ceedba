#include "driver/batch.h"

#include <algorithm>
#include <optional>

#include "analysis/loop.h"
#include "analysis/trim.h"
#include "console/console.h"
#include "console/reports.h"
#include "console/run_messages.h"
#include "driver/command_line.h"
#include "driver/program_frame.h"
#include "prepare/preparation.h"
#include "wav/wav_reader.h"
#include "xi/sample_writer.h"
#include "xi/xi_header.h"

namespace {

// A file that is not converted leaves no XI file of its output name behind:
// an earlier one would no longer match its source.
void removeStaleXiFile(const ConversionJob& job, platform::InputFile& input, platform::OutputFile& output) {
    platform::removeStaleOutput(output, job.outputName.view(), input.identity);
}

// What a converted file's line ends with.
FileOutcome convertedOutcome(const ConversionJob& job, const Settings& settings) {
    if (!job.crossingFound) return FileOutcome::NoZeroCrossing;
    if (settings.idiotMode) return FileOutcome::OneToOne;
    return job.loopDetected ? FileOutcome::Loop : FileOutcome::Cut;
}

FileOutcome writeXiFile(ConversionJob& job, const Settings& settings, platform::InputFile& input,
                        platform::OutputFile& output) {
    if (!platform::createOutput(output, job.outputName.view())) {
        console::reportCantWriteXi();
        return FileOutcome::CantWrite;
    }
    finishXiHeader(job, output);
    writeSampleData(job, settings, input, output);
    // A short read would leave the header announcing bytes that do not follow.
    if (input.readFailed) {
        platform::discardOutput(output);
        console::reportCantReadWav();
        return FileOutcome::CantRead;
    }
    if (!platform::commitOutput(output, input.identity)) {
        console::reportCantWriteXi();
        return FileOutcome::CantWrite;
    }
    return convertedOutcome(job, settings);
}

// The WAV checks and their report: the name as soon as the tags match, so
// that a terminal shows it while the chunks are walked and the sample is
// trimmed; a refused file's message behind it.
WavCheck acceptWav(ConversionJob& job, platform::InputFile& input) {
    if (checkRiffTags(job, input) == WavCheck::NotWave) return WavCheck::NotWave;
    console::reportName(job.foundName.view());
    if (readWavHeader(job, input) == WavCheck::Accepted) return WavCheck::Accepted;
    console::reportError(job.errorMessage);
    return WavCheck::Rejected;
}

// The trim analysis, and the end of the file's line with what it found.
// Bytes a failed read left out count as silence, which is no finding about
// the file: that gets the read message instead of the "max amp" one.
bool placeSampleStart(ConversionJob& job, const Settings& settings, platform::InputFile& input) {
    if (!findSampleStart(job, settings, input)) {
        if (input.readFailed) {
            console::reportCantReadWavBeforeOutcome();
        } else {
            console::reportMaxAmp(job.maxAmplitude, fullScale(job.wav.bitsPerSample));
        }
        return false;
    }
    console::reportOutcome(job.crossingFound, settings.idiotMode, job.loopDetected, job.cutSamples);
    return true;
}

// The steps behind an accepted WAV file's checks up to its sample, ready to
// be written: its line ends with what was found. A file that is not to be
// converted gets its outcome, and its stale XI file goes where it should.
std::optional<FileOutcome> refusalOfAccepted(ConversionJob& job, const Settings& settings,
                                             platform::InputFile& input, platform::OutputFile& output) {
    if (!settings.idiotMode && !hasStoredLoop(job)) detectLoop(job, input);
    platform::seekInput(input, job.wav.dataStart);
    outputNameFor(job);
    const auto fileLength = static_cast<std::uint32_t>(job.wav.riffSize) + 8u;
    console::reportInfo(job.wav.bitsPerSample, job.wav.sampleRate, fileLength);
    // A rate below 1 has no pitch: the file is not converted.
    if (job.wav.sampleRate < 1) {
        console::reportInvalidRate();
        removeStaleXiFile(job, input, output);
        return FileOutcome::InvalidRate;
    }
    buildXiHeader(job);
    if (!placeSampleStart(job, settings, input)) {
        // After a failed read an earlier XI file stays: nothing is known of this one.
        if (input.readFailed) return FileOutcome::CantRead;
        removeStaleXiFile(job, input, output);
        return FileOutcome::MaxAmpRefused;
    }
    return std::nullopt;
}

// The steps behind an accepted WAV file's checks, up to what became of it.
FileOutcome convertAccepted(ConversionJob& job, const Settings& settings, platform::InputFile& input,
                            platform::OutputFile& output) {
    const std::optional<FileOutcome> refusal = refusalOfAccepted(job, settings, input, output);
    return refusal ? *refusal : writeXiFile(job, settings, input, output);
}

// The same steps for a sample that goes into an instrument: its header is
// completed, its data are left for the instrument's file.
FileOutcome analyseAccepted(ConversionJob& job, const Settings& settings, platform::InputFile& input,
                            platform::OutputFile& output) {
    const std::optional<FileOutcome> refusal = refusalOfAccepted(job, settings, input, output);
    if (refusal) return *refusal;
    completeXiHeader(job);
    return convertedOutcome(job, settings);
}

using AcceptedSteps = FileOutcome (*)(ConversionJob&, const Settings&, platform::InputFile&, platform::OutputFile&);

FileResult runPipeline(ConversionJob& job, const Settings& settings, platform::InputFile& input,
                       platform::OutputFile& output, AcceptedSteps steps) {
    const WavCheck check = acceptWav(job, input);
    if (check == WavCheck::NotWave) return {};
    const auto dataSize = static_cast<std::uint64_t>(std::max<std::int64_t>(job.wav.dataSize, 0));
    const FileOutcome outcome =
        check == WavCheck::Accepted ? steps(job, settings, input, output) : FileOutcome::WavRefused;
    return {true, outcome, dataSize};
}

// What krivelan-pack would change in a refused file to convert it: told
// beside the file's record, so that a system that shows files can say so.
std::string_view changeThatConverts(prepare::Preparation& preparation, platform::InputFile& input) {
    platform::InputFile copy;
    const bool changes = prepare::prepareFile(preparation, input, copy) == prepare::Prepared::Changed;
    platform::closeInput(copy);
    return changes ? preparation.change.view() : std::string_view{};
}

}  // namespace

void outputNameFor(ConversionJob& job) {
    const std::string_view name = job.foundName.view();
    const std::size_t dot = name.rfind('.');
    const std::string_view stem = (dot == std::string_view::npos || dot == 0) ? name : name.substr(0, dot);
    job.outputName.assign(stem);
    const std::size_t stemLength = job.outputName.length;
    for (std::size_t i = 0; i < 3; ++i) job.outputName.bytes[stemLength + i] = ".XI"[i];
    job.outputName.length = stemLength + 3;
}

bool madeXiFile(FileOutcome outcome) {
    return outcome == FileOutcome::Cut || outcome == FileOutcome::Loop || outcome == FileOutcome::OneToOne ||
           outcome == FileOutcome::NoZeroCrossing;
}

FileResult convertOpenedFile(ConversionJob& job, const Settings& settings, platform::InputFile& input,
                             platform::OutputFile& output) {
    return runPipeline(job, settings, input, output, convertAccepted);
}

FileResult analyseOpenedFile(ConversionJob& job, const Settings& settings, platform::InputFile& input,
                             platform::OutputFile& output) {
    return runPipeline(job, settings, input, output, analyseAccepted);
}

void tellFileFinished(const FileSink* files, const ConversionJob& job, const FileResult& result,
                      std::string_view change, platform::InputFile* copy) {
    if (files == nullptr || !result.reported) return;
    FileRecord record;
    record.wavName = job.realName.view();
    if (madeXiFile(result.outcome)) {
        record.xiName = job.outputName.view();
        record.storedLoop = job.storedLoop;
    }
    record.bits = job.wav.bitsPerSample;
    record.sampleRate = job.wav.sampleRate;
    record.dataStart = job.wav.dataStart;
    record.dataSize = result.dataSize;
    record.outcome = result.outcome;
    if (result.outcome == FileOutcome::WavRefused) record.message = job.errorMessage;
    record.cutSamples = job.cutSamples;
    record.change = change;
    record.copy = copy;
    files->fileFinished(files->context, record);
}

void convertAndTell(RunContext& run, const Settings& settings, platform::InputFile& input,
                    platform::OutputFile& output) {
    const FileResult result = convertOpenedFile(run.job, settings, input, output);
    const bool told = run.files != nullptr && result.outcome == FileOutcome::WavRefused;
    tellFileFinished(run.files, run.job, result, told ? changeThatConverts(run.preparation, input) : "");
}

void processFile(RunContext& run, const Settings& settings, std::string_view directory) {
    platform::InputFile input;
    platform::openInput(input, directory, run.job.realName.view());
    platform::OutputFile output;
    convertAndTell(run, settings, input, output);
    platform::closeInput(input);
}

void startJob(ConversionJob& job, std::string_view name) {
    job = ConversionJob{};
    job.realName.assign(name);
    job.foundName.assign(name);
    upcaseName({job.foundName.bytes.data(), job.foundName.length});
}

void startJob(ConversionJob& job, const platform::DirectorySearch& search) { startJob(job, search.name.view()); }

namespace {

void walkMatches(platform::DirectorySearch& search, const Settings& settings, RunContext& run) {
    do {
        startJob(run.job, search);
        processFile(run, settings, search.directory);
    } while (platform::findNext(search));
}

int convertWithArguments(const std::vector<std::string>& arguments, RunContext& run) {
    Settings settings;
    if (showHelpIfRequested(arguments) || !readParameters(arguments, settings)) return 0;
    platform::DirectorySearch search;
    if (!platform::findFirst(search, settings.searchPath)) {
        console::reportNoSuchFile(settings.pattern);
    } else {
        walkMatches(search, settings, run);
        console::reportRunEnd();
    }
    platform::closeSearch(search);
    return 0;
}

}  // namespace

int runBatch(const std::vector<std::string>& arguments) { return runOnConsole(arguments, convertWithArguments); }
