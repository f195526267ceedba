// The reader of what files store for samplers, on generated WAV files (smpl)
// and AIFF files (INST and MARK) of every kind, set beside libsndfile's own
// reading of the same files through its instrument command: the first
// loop's start, end and type, the root note and the detune. Where
// libsndfile reads a field otherwise than the format defines it, the case
// says how, and the reader is held to the definition instead.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "little_endian.h"
#include "prepare/sampler_data.h"
#include "prepare_fixture.h"

namespace {

// The length of every file in the case tables, which checkCases asserts. The last frame is 99, so
// 100 is the highest exclusive loop end that still fits.
constexpr std::uint32_t FRAMES = 100;

// The defaults describe a file that stores nothing, so a case names only what it expects to be
// found. The note is optional because 0 is a valid MIDI note and cannot stand for none.
struct Expected {
    LoopKind loop = LoopKind::None;  // the loop kept, over frames start to end (exclusive)
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::string_view leftOut{};   // else why a stored loop was left out
    std::optional<int> note{};    // the MIDI root note
    int detune = 0;
    std::optional<double> speedKey{};  // the key that plays the recording at its recorded speed; default: note
};

// The last field is a switch as well as a text: when it is empty, libsndfile must agree with the
// reader; otherwise it must disagree, and the text is printed if it no longer does.
struct SamplerCase {
    std::string name;
    Bytes file;
    Expected expected;
    std::string libsndfileDiffers{};  // how libsndfile reads it otherwise; empty: the same
};

// Two bytes for each mono 16-bit frame, 200 for the default length.
Bytes monoData(std::uint32_t frames = FRAMES) { return noiseBytes(2 * std::size_t{frames}, 31); }

// The two lists are the chunks ahead of and behind the data chunk. Without pad, a chunk of odd
// size is followed directly by the next one, which then starts at an odd offset.
Bytes wavWith(std::vector<Chunk> before, std::vector<Chunk> after = {}, bool pad = true) {
    WavLayout layout;
    layout.data = monoData();
    layout.chunksBefore = std::move(before);
    layout.chunksAfter = std::move(after);
    layout.padOddChunks = pad;
    return buildWav(layout);
}

// A smpl loop stores the last frame it plays, so an end of 49 is expected back as 50. Type 0 runs
// forward, 1 alternates and 2 runs backward.
Bytes wavLooped(std::uint32_t type, std::uint32_t start, std::uint32_t end, std::uint32_t note = 60) {
    return wavWith({smplChunk({.unityNote = note, .loops = {{type, start, end}}})});
}

// Returns the layout and not the file, so that a case can still set the compression or the padding
// before it builds.
AiffLayout aiffWith(std::vector<Chunk> before, std::vector<Chunk> after = {}) {
    AiffLayout layout = aiffLayout("", 1, 16, monoData());
    layout.chunksBefore = std::move(before);
    layout.chunksAfter = std::move(after);
    return layout;
}

// Each marker is an id, a position and a name. Positions lie between frames, so a loop's end
// marker is already exclusive: marker 2 at 50 means that frame 49 is the last one played, and
// marker 7 at 100 is the end of the data.
const std::vector<AiffMarker> MARKERS = {{1, 10, "loop start"}, {2, 50, "end"}, {7, 100, "very end"}};

// Begin and end are marker ids, not frames: 1 and 2 give the loop from 10 to 50. They replace any
// sustain loop in the instrument fields passed in.
Bytes aiffLooped(std::uint16_t mode, std::uint16_t begin, std::uint16_t end, InstFields inst = {}) {
    inst.sustain = {mode, begin, end};
    return buildAiff(aiffWith({markChunk(MARKERS), instChunk(inst)}));
}

// Bytes cut from the end of a file: its last chunk is then cut short.
Bytes cut(Bytes file, std::size_t bytes) {
    // The sizes in the headers are left alone, so the last chunk promises more bytes than the file
    // has. No more bytes may be cut than there are.
    file.resize(file.size() - bytes);
    return file;
}

Bytes withU32(Bytes file, std::size_t at, std::uint32_t value) {
    // Little-endian, as WAV stores its sizes. The four bytes from this offset on must lie within
    // the file.
    storeU32(&file[at], value);
    return file;
}

// Gives the offset of the tag itself; the chunk's size stands 4 bytes further on. If the id is not
// in the file, the result is the file's length, which must not be used as an offset to write to.
std::size_t chunkAt(const Bytes& file, std::string_view id) {
    return static_cast<std::size_t>(std::search(file.begin(), file.end(), id.begin(), id.end()) - file.begin());
}

// Both formats arrive here: a smpl loop from 10 to 49 with its end included, and AIFF markers at
// 10 and 50. 60 is the note of the builders' defaults.
const Expected FORWARD_10_TO_50 = {.loop = LoopKind::Forward, .start = 10, .end = 50, .note = 60};

std::vector<SamplerCase> wavCases() {
    const auto looped = [](LoopKind kind, std::uint32_t start, std::uint32_t end) {
        return Expected{.loop = kind, .start = start, .end = end, .note = 60};
    };
    const auto leftOut = [](std::string_view reason) { return Expected{.leftOut = reason, .note = 60}; };
    // The fraction is a part of a semitone in units of 2^-32: 0x40000000 is a quarter, so 25 cents
    // and a speed key of 61.25.
    const Chunk fractionNoLoops = smplChunk({.unityNote = 61, .pitchFraction = 0x40000000});
    // The 36 bytes of the header, 24 of the loop and 1 of sampler data make 61, an odd size that
    // needs a pad byte.
    const Chunk oddSmpl = smplChunk({.loops = {{0, 10, 49}}, .samplerData = {0xAB}});
    const Chunk oddList{"LIST", Bytes(5, 'l')};
    // The chunk stands behind the data, so that cutting the file or falsifying this chunk's size
    // leaves the samples whole.
    const Bytes smplLast = wavWith({}, {smplChunk({.unityNote = 62, .loops = {{0, 10, 49}}})});
    const std::size_t smplSize = chunkAt(smplLast, "smpl") + 4;
    // Six bytes a frame, so 600 bytes are again 100 frames. The stage mixes such a file down, and
    // the loop's frame numbers must hold for the copy as they do for the original.
    WavLayout stereo24 = formatLayout(1, 2, 24, noiseBytes(6 * std::size_t{FRAMES}, 33));
    stereo24.chunksBefore = {smplChunk({.unityNote = 57, .loops = {{1, 0, FRAMES - 1}}})};
    // Some rows stand at a limit. Start 21 with end 20 is an empty loop once the end is made
    // exclusive. An end of 0xFFFFFFFF must count as beyond the data and not wrap round to 0, which
    // would give the other reason. The highest fraction rounds to 100 cents while the speed key
    // stays just below 128. A loop count of 0 hides a loop that is there, and a count too high is
    // bounded by the bytes of the chunk.
    return {
        {"forward, the end played", wavLooped(0, 10, 49), FORWARD_10_TO_50},
        {"alternating, root A with half a semitone",
         wavWith({smplChunk({.unityNote = 69, .pitchFraction = 0x80000000, .loops = {{1, 10, 49}}})}),
         {.loop = LoopKind::PingPong, .start = 10, .end = 50, .note = 69, .detune = 50, .speedKey = 69.5}},
        {"backward", wavLooped(2, 10, 49), leftOut("backward")},
        {"of type 3", wavLooped(3, 10, 49), leftOut("of an unknown kind")},
        {"of type 0xFFFFFFFF", wavLooped(0xFFFFFFFF, 10, 49), leftOut("of an unknown kind")},
        {"one frame", wavLooped(0, 20, 20), looped(LoopKind::Forward, 20, 21)},
        {"start after the end", wavLooped(0, 30, 20), leftOut("its start is not before its end")},
        {"start right behind the end", wavLooped(0, 21, 20), leftOut("its start is not before its end")},
        {"to the last frame", wavLooped(0, 0, FRAMES - 1), looped(LoopKind::Forward, 0, FRAMES)},
        {"a frame beyond the data", wavLooped(0, 0, FRAMES), leftOut("it reaches beyond the data")},
        {"wholly beyond the data", wavLooped(1, 150, 160), leftOut("it reaches beyond the data")},
        {"end 0xFFFFFFFF", wavLooped(0, 5, 0xFFFFFFFF), leftOut("it reaches beyond the data")},
        {"several: the first, backward, counts",
         wavWith({smplChunk({.loops = {{2, 10, 49}, {0, 5, 9}}})}), leftOut("backward")},
        {"several: the first, forward, counts",
         wavWith({smplChunk({.loops = {{0, 10, 49}, {1, 60, 80}}})}), FORWARD_10_TO_50},
        {"no loops, a pitch fraction", wavWith({fractionNoLoops}),
         {.note = 61, .detune = 25, .speedKey = 61.25}},
        {"a count of 0 ahead of a loop", wavWith({smplChunk({.loops = {{0, 10, 49}}, .loopCount = 0})}),
         {.note = 60}},
        {"a count beyond its loops", wavWith({smplChunk({.loops = {{0, 10, 49}}, .loopCount = 0xFFFFFFFF})}),
         FORWARD_10_TO_50},
        {"a count of 1 and no loop", wavWith({smplChunk({.loopCount = 1})}), {.note = 60}},
        {"the highest note and fraction",
         wavWith({smplChunk({.unityNote = 127, .pitchFraction = 0xFFFFFFFF})}),
         {.note = 127, .detune = 100, .speedKey = 127 + 0xFFFFFFFF / 4294967296.0}},
        {"the lowest note", wavWith({smplChunk({.unityNote = 0, .pitchFraction = 1})}),
         {.note = 0, .speedKey = 1 / 4294967296.0}},
        {"behind the data chunk", smplLast, {.loop = LoopKind::Forward, .start = 10, .end = 50, .note = 62}},
        {"behind an odd chunk with its pad byte", wavWith({oddList, smplChunk({.loops = {{0, 10, 49}}})}),
         FORWARD_10_TO_50},
        {"odd, with its pad byte, ahead of the data", wavWith({oddSmpl}), FORWARD_10_TO_50,
         "libsndfile reads the pad byte as one of the chunk's, loses its way behind it and opens no file"},
        {"stereo 24-bit, to the copy's last frame", buildWav(stereo24),
         {.loop = LoopKind::PingPong, .start = 0, .end = FRAMES, .note = 57, .speedKey = 57}},
        {"a size near 4 GiB, last in the file", withU32(smplLast, smplSize, 0xFFFFFFF0),
         {.loop = LoopKind::Forward, .start = 10, .end = 50, .note = 62}},
        {"behind an odd chunk without its pad byte",
         wavWith({oddList, smplChunk({.loops = {{0, 10, 49}}})}, {}, false), FORWARD_10_TO_50,
         "libsndfile walks on behind the pad byte that is missing and never finds the chunk"},
        {"cut within its loop", cut(smplLast, 16), {.note = 62},
         "libsndfile reads the missing bytes of the loop as zeros: a loop from frame 10 to frame 1"},
        {"a note of 128", wavWith({smplChunk({.unityNote = 128, .loops = {{0, 10, 49}}})}),
         {.loop = LoopKind::Forward, .start = 10, .end = 50},
         "libsndfile keeps the note in a char (-128); MIDI notes end at 127"},
        {"shorter than its header", wavWith({{"smpl", Bytes(20, 60)}}), {}},
    };
}

std::vector<SamplerCase> aiffCases() {
    // In AIFF the detune tells how far playback is shifted, so it lowers the speed key: 48 with
    // +30 cents gives 47.7. In smpl the fraction is added to the note instead.
    const Expected detuned = {.loop = LoopKind::Forward, .start = 10, .end = 50, .note = 48, .detune = 30,
                              .speedKey = 47.7};
    const auto leftOut = [](std::string_view reason) { return Expected{.leftOut = reason, .note = 60}; };
    // Only the release loop is set. The reader keeps sustain loops alone, so the case expects a
    // note and no loop.
    InstFields released;
    released.release = {1, 1, 2};
    // The instrument chunk comes first and the markers it refers to only behind the sound data, so
    // its ids cannot be resolved in a single pass that expects the markers first.
    AiffLayout markLater = aiffWith({instChunk({.sustain = {1, 1, 2}})}, {markChunk(MARKERS)});
    // Mode 2 alternates, here from marker 1 to marker 7, so from frame 10 to the very end at 100.
    AiffLayout aifc = aiffWith({markChunk(MARKERS), instChunk({.baseNote = 72, .sustain = {2, 1, 7}})});
    aifc.compression = "sowt";
    // NAME has three bytes and no pad byte, so both chunks the reader needs start at odd offsets.
    AiffLayout oddAhead = aiffWith({{"NAME", Bytes(3, 'n')}, markChunk(MARKERS), instChunk({.sustain = {1, 1, 2}})});
    oddAhead.padOddChunks = false;
    // The count is the chunk's first two bytes, the high one first. Only two markers follow it, so
    // the reader has to stop at the end of the chunk and still find both.
    Chunk manyCounted = markChunk({{1, 10, ""}, {2, 50, "a"}});
    manyCounted.body[0] = 0x01;  // 500 markers counted
    manyCounted.body[1] = 0xF4;
    // Each marker here takes 8 bytes: 2 of id, 4 of position and 2 of name with its length byte.
    // Cutting 5 bytes leaves the id of marker 2 and one byte of its position, which must count as
    // a missing marker.
    const Bytes markLast =
        buildAiff(aiffWith({instChunk({.sustain = {1, 1, 2}})}, {markChunk({{1, 10, "a"}, {2, 50, "b"}})}));
    // Names are stored with a length byte and filled up to an even size, so "" takes 2 bytes, "cd"
    // and "efg" 4 each; a wrong step over one of them would lose markers 3 and 8 behind it. An end
    // marker at 100 fits, one at 101 does not. A detune of -20 raises the speed key from 69 to
    // 69.2. The instrument chunk needs 20 bytes, so one of 19 yields nothing.
    return {
        {"forward between markers", aiffLooped(1, 1, 2), FORWARD_10_TO_50},
        {"forward and backward, detuned down",
         aiffLooped(2, 1, 2, {.baseNote = 69, .detune = -20}),
         {.loop = LoopKind::PingPong, .start = 10, .end = 50, .note = 69, .detune = -20, .speedKey = 69.2},
         "libsndfile reports every AIFF loop as forward"},
        {"detuned up", aiffLooped(1, 1, 2, {.baseNote = 48, .detune = 30}), detuned},
        {"detuned to the limits, -50", aiffLooped(0, 0, 0, {.baseNote = 1, .detune = -50}),
         {.note = 1, .detune = -50, .speedKey = 1.5}},
        {"detuned to the limits, +50", aiffLooped(0, 0, 0, {.baseNote = 127, .detune = 50}),
         {.note = 127, .detune = 50, .speedKey = 126.5}},
        {"no sustain loop, a release loop", buildAiff(aiffWith({markChunk(MARKERS), instChunk(released)})),
         {.note = 60}},
        {"play mode 3", aiffLooped(3, 1, 2), leftOut("of an unknown kind")},
        {"to the very end", aiffLooped(1, 1, 7), {.loop = LoopKind::Forward, .start = 10, .end = FRAMES, .note = 60}},
        {"markers the wrong way round", aiffLooped(1, 2, 1), leftOut("its start is not before its end")},
        {"begin and end at one marker", aiffLooped(1, 2, 2), leftOut("its start is not before its end")},
        {"the markers of names of every length",
         buildAiff(aiffWith({markChunk({{4, 3, ""}, {9, 90, "b"}, {5, 4, "cd"}, {3, 20, "efg"}, {8, 60, "hijklmn"}}),
                             instChunk({.sustain = {1, 3, 8}})})),
         {.loop = LoopKind::Forward, .start = 20, .end = 60, .note = 60}},
        {"the marker chunk behind the sound data", buildAiff(markLater), FORWARD_10_TO_50},
        {"AIFC, its copy", buildAiff(aifc),
         {.loop = LoopKind::PingPong, .start = 10, .end = FRAMES, .note = 72, .speedKey = 72},
         "libsndfile reports every AIFF loop as forward"},
        {"a count beyond its markers", buildAiff(aiffWith({manyCounted, instChunk({.sustain = {1, 1, 2}})})),
         FORWARD_10_TO_50},
        {"an end marker beyond the data",
         buildAiff(aiffWith({markChunk({{1, 10, ""}, {2, FRAMES + 1, ""}}), instChunk({.sustain = {1, 1, 2}})})),
         leftOut("it reaches beyond the data")},
        {"behind an odd chunk without its pad byte", buildAiff(oddAhead), FORWARD_10_TO_50,
         "libsndfile walks on behind the pad byte that is missing and never finds the chunks"},
        {"a marker missing", aiffLooped(1, 1, 3), leftOut("a marker of it is missing"),
         "libsndfile puts a missing marker at frame 0"},
        {"no marker chunk", buildAiff(aiffWith({instChunk({.sustain = {1, 1, 2}})})),
         leftOut("a marker of it is missing"),
         "libsndfile takes the markers' ids for their positions when there is no marker chunk"},
        {"the marker chunk cut in the end marker", cut(markLast, 5), leftOut("a marker of it is missing"),
         "libsndfile reads the missing bytes of the marker as zeros"},
        {"a base note of 128", aiffLooped(1, 1, 2, {.baseNote = 128}),
         {.loop = LoopKind::Forward, .start = 10, .end = 50},
         "libsndfile keeps the note in a char (-128); MIDI notes end at 127"},
        {"an instrument chunk shorter than its fields",
         buildAiff(aiffWith({markChunk(MARKERS), {"INST", Bytes(19, 60)}})), {}},
    };
}

// libsndfile's numbers, read by the rules of the formats: its loop ends
// are exclusive like the reader's, and a loop is kept when it runs forward
// or alternating within the data.
::testing::AssertionResult agreesWithLibsndfile(const prepare::SamplerData& data, const SoundInstrument& sound,
                                                std::uint64_t frames) {
    // When libsndfile finds no instrument, the reader must have stored nothing at all, not even a
    // reason for a loop left out.
    if (!sound.found) {
        if (data.hasNote || data.loop.kind != LoopKind::None || !data.loopLeftOut.empty()) {
            return ::testing::AssertionFailure() << "libsndfile reads no instrument";
        }
        return ::testing::AssertionSuccess();
    }
    // A reader without a note disagrees whatever number libsndfile gives, which is how the cases
    // with a note of 128 come to differ.
    if (!data.hasNote || data.note != sound.baseNote) {
        return ::testing::AssertionFailure() << "libsndfile's note is " << sound.baseNote;
    }
    if (data.detune != sound.detune) return ::testing::AssertionFailure() << "libsndfile's detune is " << sound.detune;
    const bool looped = sound.loopCount > 0 && sound.loopMode != SF_LOOP_NONE;
    if (!looped) {
        // A loop of an unknown kind may be no loop to libsndfile, while the reader records why it
        // left it out. That one reason counts as agreement; any other means that the two read
        // different loops.
        const bool leftOutForItsKind = data.loopLeftOut.empty() || data.loopLeftOut == "of an unknown kind";
        if (data.loop.kind != LoopKind::None || !leftOutForItsKind) {
            return ::testing::AssertionFailure() << "libsndfile reads no loop";
        }
        return ::testing::AssertionSuccess();
    }
    // The stored bounds are compared even for loops the reader did not keep, so a loop that is
    // backward or reaches beyond the data still has its numbers checked.
    if (data.loopStoredStart != sound.loopStart || data.loopStoredEnd != sound.loopEnd) {
        return ::testing::AssertionFailure() << "libsndfile's loop runs from " << sound.loopStart << " to "
                                             << sound.loopEnd;
    }
    // The reader's own rule, applied to libsndfile's numbers: the loop must not be empty and may
    // end at the frame count but not past it.
    const bool holdable = sound.loopStart < sound.loopEnd && sound.loopEnd <= frames;
    // A backward loop falls to None here, as the reader does not keep one.
    const LoopKind kind = sound.loopMode == SF_LOOP_FORWARD       ? LoopKind::Forward
                          : sound.loopMode == SF_LOOP_ALTERNATING ? LoopKind::PingPong
                                                                  : LoopKind::None;
    if (data.loop.kind != (holdable ? kind : LoopKind::None)) {
        return ::testing::AssertionFailure() << "libsndfile's loop is of mode " << sound.loopMode;
    }
    // Kind None alone does not say why. The reason is demanded only for a loop that would
    // otherwise fit, because one with bad bounds may be left out for those instead.
    if (sound.loopMode == SF_LOOP_BACKWARD && holdable && data.loopLeftOut != "backward") {
        return ::testing::AssertionFailure() << "libsndfile's loop runs backward";
    }
    return ::testing::AssertionSuccess();
}

// Runs the stage on each file, reads the sampler data and holds it first to the expected values,
// then to libsndfile. An ASSERT that fails returns from this function, so the cases after it do
// not run; a failed EXPECT lets them go on.
void checkCases(const std::vector<SamplerCase>& cases) {
    for (const SamplerCase& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedBytes prepared(c.file);
        ASSERT_NE(prepared.outcome, prepare::Prepared::Refused) << prepared.preparation.refusal.view();
        ASSERT_NE(prepared.outcome, prepare::Prepared::NotSound);
        const std::uint64_t frames = prepare::dataFrames(prepared.preparation, prepared.outcome, prepared.file);
        ASSERT_EQ(frames, FRAMES);
        // One record is filled with leftovers before the read. A reader that only wrote what it
        // found would keep them, and cases such as a chunk shorter than its header, which expect
        // no note and no reason, would fail.
        prepare::SamplerData data;
        data.hasNote = true;  // what an earlier file left
        data.loopLeftOut = "backward";
        // The chunks are read from the original file, while the frame count comes from what the
        // stage made of it; loops are checked against that count.
        prepare::readSamplerData(prepared.file, frames, data);

        const Expected& expected = c.expected;
        EXPECT_EQ(data.loop.kind, expected.loop);
        // The bounds matter only for a loop that was kept; for one left out the case gives none.
        if (expected.loop != LoopKind::None) {
            EXPECT_EQ(data.loop.start, expected.start);
            EXPECT_EQ(data.loop.end, expected.end);
        }
        EXPECT_EQ(data.loopLeftOut, expected.leftOut);
        EXPECT_EQ(data.hasNote, expected.note.has_value());
        if (expected.note) {
            EXPECT_EQ(data.note, *expected.note);
            // Without a speed key of its own, a case expects the recording to play at its recorded
            // speed on the root note itself.
            EXPECT_DOUBLE_EQ(data.recordedSpeedKey, expected.speedKey.value_or(*expected.note));
        }
        EXPECT_EQ(data.detune, expected.detune);

        // libsndfile gets the original bytes as well, not the prepared copy.
        const SoundInstrument sound = instrumentWithLibsndfile(c.file);
        if (c.libsndfileDiffers.empty()) {
            EXPECT_TRUE(agreesWithLibsndfile(data, sound, frames));
        } else {
            // A known difference is asserted, not skipped: if a libsndfile comes to read the file
            // as the reader does, the test fails and the text says which entry is out of date.
            EXPECT_FALSE(agreesWithLibsndfile(data, sound, frames)) << "libsndfile no longer differs: "
                                                                     << c.libsndfileDiffers;
        }
    }
}

TEST(SamplerData, WavSamplerChunksAsLibsndfileReadsThem) { checkCases(wavCases()); }

TEST(SamplerData, AiffInstrumentAndMarkerChunksAsLibsndfileReadsThem) { checkCases(aiffCases()); }

// Files without a sampler chunk, and files of no sound kind, store nothing.
TEST(SamplerData, FilesWithoutThemStoreNothing) {
    // The second file has markers but no instrument chunk, so nothing refers to them; the last has
    // a smpl chunk of size 0.
    const Bytes files[] = {wavWith({}), buildAiff(aiffWith({markChunk(MARKERS)})), Bytes{'h', 'i'},
                           wavWith({{"smpl", {}}})};
    for (const Bytes& file : files) {
        // Opened directly and not through PreparedBytes: the reader has to cope with bytes that
        // are no sound file, for which the stage makes nothing to count frames in. The frame count
        // is therefore simply given.
        platform::InputFile input;
        openMemoryInput(input, file);
        prepare::SamplerData data;
        // A loop left from before, which the read must clear although it finds nothing.
        data.loop = {LoopKind::Forward, 1, 2};
        prepare::readSamplerData(input, FRAMES, data);
        EXPECT_EQ(data.loop.kind, LoopKind::None);
        EXPECT_FALSE(data.hasNote);
        EXPECT_TRUE(data.loopLeftOut.empty());
        // With no note stored, the key for the recorded speed is 60, middle C.
        EXPECT_DOUBLE_EQ(data.recordedSpeedKey, 60);
        EXPECT_FALSE(instrumentWithLibsndfile(file).found);
        // Closed by hand, since no PreparedBytes does it here. The checks above are all EXPECT, so
        // this line is reached even when one of them fails.
        platform::closeInput(input);
    }
}

}  // namespace
#endif
