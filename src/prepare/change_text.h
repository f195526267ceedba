// What the preparing stage changed in a file, as its report row says it:
// what the file had that the converter's copy has not, then what was done,
// such as "stereo, 24-bit: mixed to mono 16-bit".
#pragma once

#include "krivelan.h"
#include "prepare/source_format.h"

namespace prepare {

using ChangeText = FixedText<96>;

void describeChange(const SourceFormat& format, ChangeText& change);

}  // namespace prepare
