#include "driver/pack_instruments.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "ascii.h"
#include "driver/instrument_file.h"
#include "instruments/note_groups.h"

namespace {

constexpr std::uint32_t NO_INSTRUMENT = std::numeric_limits<std::uint32_t>::max();

std::string_view matchName(const platform::DirectorySearch& search, std::size_t match) {
    return {search.names.data() + search.starts[match]};
}

// A match with a note in its name: a file of an instrument.
struct NotedMatch {
    std::uint32_t match = 0;  // its place in the search's order
    instruments::NameNote note;
};

// The run's instruments, listed once ahead of the walk: the matches with a
// note in their name, by instrument, in each by note, and of one note in the
// search's order, and the same as the files of their instruments; and for
// each match where its group begins among them.
struct RunGroups {
    std::vector<NotedMatch> noted;
    std::vector<InstrumentSource> sources;
    std::vector<std::uint32_t> groupStart;  // NO_INSTRUMENT for a match converted on its own
};

RunGroups groupMatches(const platform::DirectorySearch& search, instruments::MiddleC middleC) {
    RunGroups groups;
    const auto count = static_cast<std::uint32_t>(search.starts.size());
    groups.groupStart.assign(count, NO_INSTRUMENT);
    for (std::uint32_t match = 0; match < count; ++match) {
        const auto note = instruments::instrumentNote(matchName(search, match), middleC);
        if (note) groups.noted.push_back({match, *note});
    }
    const auto instrumentOrder = [&](const NotedMatch& a, const NotedMatch& b) {
        return instruments::compareInstruments(matchName(search, a.match), a.note, matchName(search, b.match), b.note);
    };
    std::sort(groups.noted.begin(), groups.noted.end(), [&](const NotedMatch& a, const NotedMatch& b) {
        const int order = instrumentOrder(a, b);
        if (order != 0) return order < 0;
        if (a.note.midiNote != b.note.midiNote) return a.note.midiNote < b.note.midiNote;
        return a.match < b.match;
    });
    std::uint32_t start = 0;
    for (std::uint32_t k = 0; k < groups.noted.size(); ++k) {
        const NotedMatch& noted = groups.noted[k];
        const bool newGroup = k > 0 && instrumentOrder(groups.noted[k - 1], noted) != 0;
        if (newGroup) start = k;
        const bool noteTaken = k > start && groups.noted[k - 1].note.midiNote == noted.note.midiNote;
        groups.groupStart[noted.match] = start;
        groups.sources.push_back({matchName(search, noted.match), noted.note.midiNote, noteTaken});
    }
    return groups;
}

// Room for a name, a dash and a number of up to 20 digits, and ".XI".
using InstrumentFileName = FixedText<NAME_CAPACITY + 24>;

// An instrument's names: its files' upper-cased name up to its note's part,
// with a dash and its number (from 1) where its group makes several.
struct NamesOf {
    InstrumentFileName file;
    InstrumentFileName instrument;
};

NamesOf namesOf(std::string_view name, const instruments::NameNote& note, std::size_t index, std::size_t count) {
    NamesOf names;
    names.instrument.assign(instruments::withoutNote(name, note).ahead);
    if (count > 1) {
        char digits[20];
        const char* const end = std::to_chars(std::begin(digits), std::end(digits), index + 1).ptr;
        names.instrument.append("-");
        names.instrument.append({digits, static_cast<std::size_t>(end - digits)});
    }
    for (std::size_t i = 0; i < names.instrument.length; ++i) {
        names.instrument.bytes[i] = ascii::upperCase(names.instrument.bytes[i]);
    }
    names.file.assign(names.instrument.view());
    names.file.append(".XI");
    return names;
}

// Takes the instruments of the group of noted matches [begin, end): at most
// 16 notes to one, in note order.
bool packGroup(const platform::DirectorySearch& search, const RunGroups& groups, std::size_t begin, std::size_t end,
               const PackRun& run, OutputName& removed) {
    const auto newNote = [&](std::size_t k) { return !groups.sources[k].noteTaken; };
    std::size_t notes = 0;
    for (std::size_t k = begin; k < end; ++k) {
        if (newNote(k)) ++notes;
    }
    const std::size_t instrumentCount = instruments::instrumentsFor(notes);
    bool allDone = true;
    std::size_t from = begin;
    std::size_t notesSeen = 0;
    for (std::size_t index = 0; index < instrumentCount; ++index) {
        const std::size_t notesBehind = instruments::firstSampleOf(index + 1, notes);
        std::size_t to = from;
        for (; to < end && !(newNote(to) && notesSeen == notesBehind); ++to) {
            if (newNote(to)) ++notesSeen;
        }
        const NotedMatch& first = groups.noted[from];
        const NamesOf names = namesOf(matchName(search, first.match), first.note, index, instrumentCount);
        const std::span<const InstrumentSource> sources(groups.sources.data() + from, to - from);
        allDone = packInstrument(sources, {names.file.view(), names.instrument.view()}, run, search.directory,
                                 removed) &&
                  allDone;
        from = to;
    }
    return allDone;
}

std::size_t groupEnd(const RunGroups& groups, std::size_t start) {
    std::size_t end = start + 1;
    while (end < groups.noted.size() && groups.groupStart[groups.noted[end].match] == start) ++end;
    return end;
}

}  // namespace

bool packWithInstruments(platform::DirectorySearch& search, const PackRun& run, OutputName& removed) {
    const RunGroups groups = groupMatches(search, run.options.middleC);
    std::vector<bool> groupTaken(groups.noted.size(), false);
    bool allDone = true;
    for (std::size_t match = 0; match < search.starts.size(); ++match) {
        const std::uint32_t start = groups.groupStart[match];
        if (start == NO_INSTRUMENT) {
            startJob(run.context.job, matchName(search, match));
            allDone = packFile(run.context.job, run, search.directory, removed).done && allDone;
        } else if (!groupTaken[start]) {
            groupTaken[start] = true;
            allDone = packGroup(search, groups, start, groupEnd(groups, start), run, removed) && allDone;
        }
    }
    return allDone;
}
