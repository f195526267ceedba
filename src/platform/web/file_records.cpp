// Each finished file's record, to the page's results list beside the console,
// with the changed copy a file was converted from, which its entry draws and
// may play.
#include "platform/platform.h"
#include "platform/web/host.h"
#include "platform/web/layer.h"

namespace platform::web {
namespace {

std::string_view outcomeName(FileOutcome outcome) {
    switch (outcome) {
        case FileOutcome::Cut: return "cut";
        case FileOutcome::Loop: return "loop";
        case FileOutcome::OneToOne: return "one to one";
        case FileOutcome::NoZeroCrossing: return "no zero crossing";
        case FileOutcome::MaxAmpRefused: return "max amp";
        case FileOutcome::WavRefused: return "wav refused";
        case FileOutcome::InvalidRate: return "invalid rate";
        case FileOutcome::CantWrite: return "can't write";
        case FileOutcome::CantRead: return "can't read";
    }
    return "";
}

int lengthOf(std::string_view text) { return static_cast<int>(text.size()); }

// The copy read again from its start, through the run's one block buffer:
// the host keeps its bytes, not the converter.
void handOverCopy(InputFile& copy) {
    auto& buffer = blockBuffer();
    seekInput(copy, 0);
    for (;;) {
        const std::size_t got = readInput(copy, buffer.data(), buffer.size());
        if (got > 0) hostCopyPiece(buffer.data(), static_cast<int>(got));
        if (got < buffer.size()) return;
    }
}

void fileFinished(const FileRecord& record) {
    if (record.copy != nullptr) handOverCopy(*record.copy);
    const std::string_view outcome = outcomeName(record.outcome);
    const std::string_view loop = loopKindName(record.storedLoop.kind);
    hostFileFinished(record.wavName.data(), lengthOf(record.wavName), record.xiName.data(), lengthOf(record.xiName),
                     record.bits, record.sampleRate, static_cast<double>(record.dataStart),
                     static_cast<double>(record.dataSize), outcome.data(), lengthOf(outcome), record.message.data(),
                     lengthOf(record.message), record.cutSamples, record.maxAmplitude, record.change.data(),
                     lengthOf(record.change), record.copy != nullptr ? 1 : 0, loop.data(), lengthOf(loop),
                     record.storedLoop.start, record.storedLoop.end);
}

}  // namespace

const FileReports PAGE_RESULTS = {fileFinished};

}  // namespace platform::web
