/*
 * Turns notes into list rows and answers searches over them from text folded ahead of time. The
 * three vectors run in parallel, one index per note, so whatever adds or replaces a row does the
 * same to both folded titles and bodies. A search yields places in those vectors, which are then
 * exchanged for row copies; places go stale once a new note is put at the front.
 */
#include "OrvelUI/Notes/NotesListing.h"

#include <algorithm>

#include "OrvelCore/Support/Text.h"

namespace orvel {

std::string NotesListing::preview(std::string_view body) {
    if (body.size() <= previewBytes) return std::string(body);
    // Cut where a character begins, never inside one.
    auto end = previewBytes;
    while (end > 0 && (static_cast<unsigned char>(body[end]) & 0xC0) == 0x80) --end;
    // With a three-byte character at bytes 2399 to 2401, body[2400] is a continuation byte, so end
    // steps back to 2399 and the character is dropped whole.
    return std::string(body.substr(0, end));
}

NoteRowContent NotesListing::row(const Note& note, const Calendar& calendar) {
    // The save state keeps its defaults here; the model sets it on the rows of notes being closed.
    NoteRowContent row{.id = note.id, .title = note.title, .date = formatSkeleton(note.updatedAt, "MMMd", calendar)};
    row.inMemory = note.isPromoted();
    if (note.meeting) row.meetingChip = note.meeting->title;
    row.isArchived = note.isArchived();
    row.canArchive = !row.isArchived;
    if (!note.body.empty()) row.body = preview(note.body);
    return row;
}

NotesListing NotesListing::of(const std::vector<Note>& notes, const Calendar& calendar) {
    NotesListing out;
    out.rows.reserve(notes.size());
    out.foldedTitles.reserve(notes.size());
    out.foldedBodies.reserve(notes.size());
    for (const auto& note : notes) {
        out.rows.push_back(row(note, calendar));
        out.foldedTitles.push_back(text::folded(note.title));
        out.foldedBodies.push_back(text::folded(note.body));
    }
    return out;
}

// The caller folds the search first and passes a row in range; neither is checked here.
bool NotesListing::matches(std::size_t row, std::string_view foldedSearch) const {
    return foldedTitles[row].find(foldedSearch) != std::string::npos ||
           foldedBodies[row].find(foldedSearch) != std::string::npos;
}

std::vector<std::uint32_t> NotesListing::matching(std::string_view search) const {
    std::vector<std::uint32_t> out;
    const auto trimmed = text::trimmed(search);
    // A blank search selects every row: three rows give 0, 1, 2.
    if (trimmed.empty()) {
        out.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) out[i] = static_cast<std::uint32_t>(i);
        return out;
    }
    const auto needle = text::folded(trimmed);
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (matches(i, needle)) out.push_back(static_cast<std::uint32_t>(i));
    return out;
}

std::vector<NoteRowContent> NotesListing::rowsAt(const std::vector<std::uint32_t>& places) const {
    std::vector<NoteRowContent> out;
    // Places past the end are skipped, so the result can be shorter than the request.
    out.reserve(places.size());
    for (auto i : places)
        if (i < rows.size()) out.push_back(rows[i]);
    return out;
}

std::size_t NotesListing::put(const Note& note, const Calendar& calendar, bool& inserted) {
    auto found = std::find_if(rows.begin(), rows.end(), [&](const NoteRowContent& r) { return r.id == note.id; });
    std::size_t at = 0;
    inserted = found == rows.end();
    // Inserting first shifts every earlier place up by one, so matches 0 and 2 become 1 and 3; the
    // caller adjusts the places it holds.
    if (inserted) {
        rows.insert(rows.begin(), row(note, calendar));
        foldedTitles.insert(foldedTitles.begin(), text::folded(note.title));
        foldedBodies.insert(foldedBodies.begin(), text::folded(note.body));
    } else {
        at = static_cast<std::size_t>(found - rows.begin());
        rows[at] = row(note, calendar);
        foldedTitles[at] = text::folded(note.title);
        foldedBodies[at] = text::folded(note.body);
    }
    return at;
}

}  // namespace orvel
