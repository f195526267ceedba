/*
 * Tries the WAV reader first and the AIFF reader only if that finds another kind of file, then
 * maps the reading to what the caller does next. Only a Decodable file gets a change text and an
 * open copy, which reads through the Preparation's own state, so the Preparation must outlive it.
 */
#include "prepare/preparation.h"

#include "prepare/aiff_source.h"
#include "prepare/wav_source.h"
#include "wav/wav_reader.h"

namespace prepare {

Prepared prepareFile(Preparation& preparation, platform::InputFile& file, platform::InputFile& copy) {
    Reading reading = readWavSource(file, preparation.format, preparation.refusal);
    if (reading == Reading::OtherKind) reading = readAiffSource(file, preparation.format, preparation.refusal);
    switch (reading) {
        case Reading::OtherKind: return Prepared::NotSound;
        case Reading::Taken: return Prepared::AsIs;
        case Reading::Undecodable: return Prepared::Refused;
        case Reading::Decodable: break;
    }
    describeChange(preparation.format, preparation.change);
    openConverterCopy(preparation.copy, file, preparation.format, copy);
    return Prepared::Changed;
}

std::uint64_t dataFrames(const Preparation& preparation, Prepared prepared, platform::InputFile& file) {
    if (prepared == Prepared::Changed) return preparation.format.frames;
    ConversionJob job;
    // The header is read afresh into a local job, tags before header.
    if (prepared != Prepared::AsIs || checkRiffTags(job, file) != WavCheck::Accepted ||
        readWavHeader(job, file) != WavCheck::Accepted) {
        return 0;
    }
    return static_cast<std::uint64_t>(job.wav.dataSize) / (job.wav.bitsPerSample / 8u);
}

}  // namespace prepare
