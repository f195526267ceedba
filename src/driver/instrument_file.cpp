#include "driver/instrument_file.h"

#include <algorithm>
#include <array>

#include "console/pack_reports.h"
#include "console/reports.h"
#include "driver/own_inputs.h"
#include "instruments/keymap.h"
#include "instruments/note_names.h"
#include "wav/wav_reader.h"
#include "xi/instrument_header.h"
#include "xi/sample_writer.h"
#include "xi_layout.h"

namespace {

// A file of the instrument between the two passes.
struct Sample {
    ConversionJob job;
    PackedFile packed;  // what the first pass made of it
    std::uint8_t root = 0;
    bool made = false;  // its sample goes into the instrument
};

// Up to 16 samples, reused from instrument to instrument.
struct Samples {
    std::array<Sample, xi::MAX_SAMPLES> taken;
    std::size_t count = 0;  // files taken through the first pass
    std::size_t made = 0;   // of them, those whose sample goes in
};

void reportProblem(std::string_view name, std::string_view problem) {
    console::reportName(name);
    console::reportError(problem);
}

// A file whose note another one has: its line, unless it is no sound file,
// which gets none. False when it could not be opened or read.
bool leaveOut(const InstrumentSource& source, const PackRun& run, std::string_view directory) {
    ConversionJob& job = run.context.job;
    startJob(job, source.name);
    platform::InputFile file;
    platform::InputFile copy;
    const bool opened = platform::openInput(file, directory, source.name);
    const prepare::Prepared prepared = prepare::prepareFile(run.context.preparation, file, copy);
    const bool read = opened && !file.readFailed;
    platform::closeInput(copy);
    platform::closeInput(file);
    if (prepared != prepare::Prepared::NotSound) {
        pack::reportNoteTaken(job.foundName.view(), instruments::trackerNoteName(source.nameNote).view());
    }
    return read;
}

// The key that plays a sample at its recorded speed, for the keymap: the
// root note the file stores (with --stored), else the one in its name.
std::uint8_t rootOf(const PackedFile& packed, const InstrumentSource& source) {
    return packed.choice.stored.hasNote ? packed.choice.stored.note : source.nameNote;
}

// The first pass over every file. False when one could not be opened or read.
bool analyseSources(std::span<const InstrumentSource> sources, const InstrumentNames& names, const PackRun& run,
                    std::string_view directory, OutputName& removed, Samples& samples, bool& reported) {
    bool allRead = true;
    samples.count = 0;
    samples.made = 0;
    for (const InstrumentSource& source : sources) {
        if (source.noteTaken) {
            allRead = leaveOut(source, run, directory) && allRead;
            reported = true;
            continue;
        }
        Sample& sample = samples.taken[samples.count++];
        startJob(sample.job, source.name);
        sample.packed = packFile(sample.job, run, directory, removed, {analyseOpenedFile, names.file});
        allRead = sample.packed.done && allRead;
        reported = reported || sample.packed.result.reported;
        sample.made = madeXiFile(sample.packed.result.outcome);
        // A read that failed where the line could not tell, in the header:
        // the instrument is not written for it, so the row names the file.
        if (sample.made && !sample.packed.done) console::reportCantReadWav();
        sample.root = rootOf(sample.packed, source);
        if (sample.made) ++samples.made;
    }
    return allRead;
}

bool sameIdentity(const platform::FileIdentity& a, const platform::FileIdentity& b) {
    return a.known ? sameFile(a, b) : !b.known;
}

// Whether the file, opened and prepared again, still holds the samples the
// first pass found: the same file, of the same length, whose header tells
// the same numbers.
bool stillTheSame(const Sample& sample, platform::InputFile& file, prepare::Prepared prepared,
                  platform::InputFile& converted) {
    const PackedFile& packed = sample.packed;
    if (prepared != packed.prepared || !sameIdentity(file.identity, packed.identity) ||
        platform::inputLength(file) != packed.length) {
        return false;
    }
    static ConversionJob check;
    check = ConversionJob{};
    platform::seekInput(converted, 0);
    if (checkRiffTags(check, converted) != WavCheck::Accepted ||
        readWavHeader(check, converted) != WavCheck::Accepted) {
        return false;
    }
    const WavInfo& was = sample.job.wav;
    const WavInfo& now = check.wav;
    return now.riffSize == was.riffSize && now.dataStart == was.dataStart && now.sampleRate == was.sampleRate &&
           now.bitsPerSample == was.bitsPerSample &&
           static_cast<std::uint64_t>(std::max<std::int64_t>(now.dataSize, 0)) == packed.result.dataSize;
}

// The second pass over one file: its sample's data. False when it changed
// since the first pass, or could not be read.
bool writeSampleOf(Sample& sample, const PackRun& run, std::string_view directory, platform::OutputFile& output) {
    platform::InputFile file;
    platform::InputFile copy;
    platform::openInput(file, directory, sample.job.realName.view());
    const prepare::Prepared prepared = prepare::prepareFile(run.context.preparation, file, copy);
    platform::InputFile& converted = prepared == prepare::Prepared::Changed ? copy : file;
    const bool same = stillTheSame(sample, file, prepared, converted);
    if (same) writeSampleData(sample.job, run.settings, converted, output);
    const bool read = same && !converted.readFailed && !file.readFailed;
    platform::closeInput(copy);
    platform::closeInput(file);
    return read;
}

std::span<const Sample> taken(const Samples& samples) { return {samples.taken.data(), samples.count}; }

// The XI file: the instrument part, the sample headers, then the data.
bool writeInstrument(Samples& samples, const InstrumentNames& names, const PackRun& run, std::string_view directory) {
    std::array<std::uint8_t, xi::MAX_SAMPLES> roots{};
    std::size_t made = 0;
    const Sample* first = nullptr;
    for (const Sample& sample : taken(samples)) {
        if (!sample.made) continue;
        if (first == nullptr) first = &sample;
        roots[made++] = sample.root;
    }
    const std::span<const std::uint8_t> madeRoots(roots.data(), made);
    platform::OutputFile output;
    if (!platform::createOutput(output, names.file)) {
        reportProblem(names.file, "can't write XI file");
        return false;
    }
    writeInstrumentPart(first->job.xiHeader, names.instrument, instruments::keymapFor(madeRoots), made, output);
    for (const Sample& sample : taken(samples)) {
        if (sample.made) writeSampleHeader(sample.job.xiHeader, output);
    }
    for (std::size_t k = 0; k < samples.count; ++k) {
        Sample& sample = samples.taken[k];
        if (!sample.made || writeSampleOf(sample, run, directory, output)) continue;
        platform::discardOutput(output);
        console::reportName(sample.job.foundName.view());
        console::reportCantReadWav();
        reportProblem(names.file, "XI file not written");
        return false;
    }
    const auto identityOf = [](const Sample& sample) { return sample.packed.identity; };
    if (!platform::commitOutput(output, inputUnder(names.file, taken(samples), identityOf))) {
        reportProblem(names.file, "can't write XI file");
        return false;
    }
    const auto [lowest, highest] = std::minmax_element(madeRoots.begin(), madeRoots.end());
    pack::reportInstrument(names.file, made, instruments::trackerNoteName(*lowest).view(),
                           instruments::trackerNoteName(*highest).view());
    return true;
}

}  // namespace

bool packInstrument(std::span<const InstrumentSource> sources, const InstrumentNames& names, const PackRun& run,
                    std::string_view directory, OutputName& removed) {
    static Samples samples;
    bool reported = false;
    const bool allRead = analyseSources(sources, names, run, directory, removed, samples, reported);
    // Files that are no sound files make no instrument, and get no line.
    if (!reported) return allRead;
    if (!allRead) {
        reportProblem(names.file, "XI file not written");
        return false;
    }
    if (samples.made == 0) {
        // As for a file that is not converted: an earlier instrument of the
        // name would no longer match its files.
        platform::OutputFile output;
        const auto identityOf = [](const Sample& sample) { return sample.packed.identity; };
        platform::removeStaleOutput(output, names.file, inputUnder(names.file, taken(samples), identityOf));
        removed.assign(names.file);
        reportProblem(names.file, "no sample to put in it");
        return true;
    }
    return writeInstrument(samples, names, run, directory);
}
