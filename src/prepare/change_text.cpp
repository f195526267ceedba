/*
 * Words the report row for a changed file from its SourceFormat alone. describeChange lists the
 * file's traits, separated by commas, and then adds a colon and the one action that whatWasDone
 * picks.
 */
#include "prepare/change_text.h"

#include "prepare/texts.h"

namespace prepare {
namespace {

using Item = FixedText<24>;

void appendItem(ChangeText& change, std::string_view item) {
    if (change.length > 0) change.append(", ");
    change.append(item);
}

// A number and what it counts: "6 channels", "24-bit", "32-bit float".
Item numbered(std::uint64_t number, std::string_view what) {
    Item item;
    appendNumber(item, number);
    item.append(what);
    return item;
}

// The view may point into item, so item must outlive its use; describeChange keeps one in its own
// scope for that.
std::string_view encodingName(const SourceFormat& format, Item& item) {
    if (format.encoding == Encoding::ALaw) return "A-law";
    if (format.encoding == Encoding::MuLaw) return "µ-law";
    item = numbered(format.bits, format.encoding == Encoding::Float ? "-bit float" : "-bit");
    return item.view();
}

// The first match wins: a stereo A-law file counts as mixed, which covers its decoding too.
std::string_view whatWasDone(const SourceFormat& format) {
    if (format.channels > 1) return "mixed to mono 16-bit";
    if (format.encoding == Encoding::ALaw || format.encoding == Encoding::MuLaw) return "decoded to 16-bit";
    if (!keepsSamples(format)) return "converted to 16-bit";
    if (format.container != Container::Wav) return "read as WAV";
    return format.wrongLength ? "data length corrected" : "header rewritten";
}

}  // namespace

void describeChange(const SourceFormat& format, ChangeText& change) {
    // Emptied first, since appendItem puts a comma before an item whenever text is already there.
    change.assign("");
    if (format.container == Container::Aiff) appendItem(change, "AIFF");
    if (format.container == Container::Aifc) appendItem(change, "AIFC");
    if (format.channels == 2) appendItem(change, "stereo");
    if (format.channels > 2) appendItem(change, numbered(format.channels, " channels").view());
    const bool plainSixteenBits = format.encoding == Encoding::Pcm && format.bits == 16;
    Item encoding;
    // Plain 16-bit PCM goes unnamed, so a stereo file of that kind reads "stereo: mixed to mono
    // 16-bit".
    if (!keepsSamples(format) && !plainSixteenBits) appendItem(change, encodingName(format, encoding));
    if (format.extensible) appendItem(change, "extensible header");
    if (format.wrongLength) appendItem(change, "wrong length in header");
    change.append(": ");
    change.append(whatWasDone(format));
}

}  // namespace prepare
