/*
 * Picks the loop and pitch shift a job is converted with, and reports that pick. chooseSamplerData
 * fills the job and a SamplerChoice; reportSamplerChoice reads only the choice, so it has to come
 * second.
 */
#include "driver/pack_sampler.h"

#include <cmath>

#include "console/pack_reports.h"
#include "instruments/note_names.h"

namespace {

constexpr int MIDDLE_C = 60;

}  // namespace

void chooseSamplerData(ConversionJob& job, const PackOptions& options, platform::InputFile& file,
                       std::uint64_t frames, SamplerChoice& choice) {
    // Cleared first, so that without storedData the job gets an empty loop and not the one of an
    // earlier file.
    choice = SamplerChoice{};
    if (options.storedData) readSamplerData(file, frames, choice.stored);
    job.storedLoop = choice.stored.loop;
    if (choice.stored.hasNote) {
        // A stored note wins over one in the name. A recorded speed key of 57 gives a shift of 60
        // - 57 = 3.
        job.pitchShift = MIDDLE_C - choice.stored.recordedSpeedKey;
        return;
    }
    if (!options.nameNotes) return;
    // The name as spelled: upper-cased, the flat of "Bb2" would read as a
    // second letter.
    const auto named = instruments::noteInName(job.realName.view(), options.middleC);
    if (!named) return;
    choice.noteFromName = true;
    choice.nameNote = named->midiNote;
    job.pitchShift = MIDDLE_C - named->midiNote;
}

void reportSamplerChoice(const SamplerChoice& choice) {
    const prepare::SamplerData& stored = choice.stored;
    if (stored.loop.kind != LoopKind::None) {
        // The end is shown one lower than it is held: 100 and 200 are reported as 100 and 199.
        pack::reportStoredLoop(loopKindName(stored.loop.kind), stored.loop.start, stored.loop.end - 1);
    } else if (!stored.loopLeftOut.empty()) {
        pack::reportLoopLeftOut(stored.loopLeftOut);
    }
    if (stored.hasNote) {
        // Cents the recorded speed lies from the root note, as the file says.
        const int cents = static_cast<int>(std::lround(100 * (stored.recordedSpeedKey - stored.note)));
        pack::reportRootNote(instruments::trackerNoteName(stored.note).view(), cents, "the file");
    } else if (choice.noteFromName) {
        pack::reportRootNote(instruments::trackerNoteName(choice.nameNote).view(), 0, "its name");
    }
}
