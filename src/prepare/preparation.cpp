#include "prepare/preparation.h"

#include "prepare/aiff_source.h"
#include "prepare/wav_source.h"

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

}  // namespace prepare
