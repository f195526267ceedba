#include "driver/pack_file.h"

#include "console/pack_reports.h"
#include "console/reports.h"

namespace {

// A file that cannot be decoded gets its line with the reason, as the
// converter's refusals do.
FileResult refuse(ConversionJob& job, std::string_view refusal) {
    console::reportName(job.foundName.view());
    job.errorMessage = refusal;
    console::reportError(refusal);
    return {true, FileOutcome::WavRefused, 0};
}

// Whether the converter removed the file's stale XI file.
bool removedStaleFile(FileOutcome outcome) {
    return outcome == FileOutcome::MaxAmpRefused || outcome == FileOutcome::InvalidRate;
}

// The rows below a converted file's line: what was changed, and what was
// taken from the file beyond its samples.
void reportTaken(const FileResult& result, const prepare::Preparation& preparation, prepare::Prepared prepared,
                 const SamplerChoice& choice) {
    if (prepared == prepare::Prepared::Changed) pack::reportChange(preparation.change.view());
    if (result.outcome != FileOutcome::WavRefused) reportSamplerChoice(choice);
}

// The file's record, with the instrument's XI file as the one its sample
// went into.
void tellPacked(ConversionJob& job, const PackedFile& packed, const PackStep& step, const RunContext& run,
                platform::InputFile& copy) {
    if (!step.instrument.empty() && madeXiFile(packed.result.outcome)) job.outputName.assign(step.instrument);
    const bool changed = packed.prepared == prepare::Prepared::Changed;
    tellFileFinished(run.files, job, packed.result, changed ? run.preparation.change.view() : "",
                     changed ? &copy : nullptr);
}

}  // namespace

PackedFile packFile(ConversionJob& job, const PackRun& run, std::string_view directory, OutputName& removed,
                    const PackStep& step) {
    prepare::Preparation& preparation = run.context.preparation;
    PackedFile packed;
    platform::InputFile file;
    const bool opened = platform::openInput(file, directory, job.realName.view()) ||
                        (directory.empty() && job.foundName.view() == removed.view());
    packed.identity = file.identity;
    packed.length = platform::inputLength(file);
    platform::InputFile copy;
    platform::OutputFile output;
    packed.prepared = prepare::prepareFile(preparation, file, copy);
    if (packed.prepared == prepare::Prepared::AsIs || packed.prepared == prepare::Prepared::Changed) {
        const std::uint64_t frames = prepare::dataFrames(preparation, packed.prepared, file);
        chooseSamplerData(job, run.options, file, frames, packed.choice);
        platform::InputFile& converted = packed.prepared == prepare::Prepared::Changed ? copy : file;
        packed.result = step.pipeline(job, run.settings, converted, output);
        reportTaken(packed.result, preparation, packed.prepared, packed.choice);
        if (removedStaleFile(packed.result.outcome)) removed = job.outputName;
        tellPacked(job, packed, step, run.context, copy);
    } else if (packed.prepared == prepare::Prepared::Refused) {
        tellFileFinished(run.context.files, job, refuse(job, preparation.refusal.view()));
    }
    // Also a read that failed in the header, where the row can only tell
    // what the header seemed to hold; the copy's failures end in CantRead.
    const bool fileRead = !file.readFailed;
    platform::closeInput(copy);
    platform::closeInput(file);
    packed.done = opened && fileRead && packed.result.outcome != FileOutcome::CantRead &&
                  packed.result.outcome != FileOutcome::CantWrite;
    return packed;
}
