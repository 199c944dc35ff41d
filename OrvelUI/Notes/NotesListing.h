#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Records/Note.h"
#include "OrvelCore/Support/Calendar.h"

namespace orvel {

// One row of the notes list.
struct NoteRowContent {
    NoteID id;
    std::string title;
    bool inMemory = false;
    std::optional<std::string> meetingChip{};
    bool isArchived = false;
    std::string date;                 // "Mar 4"
    // The start of the body (`NotesListing::preview`); none for an empty body.
    std::optional<std::string> body{};
    bool canArchive = true;
    // A note closed with Done whose write has not landed: "Saving…", or
    // "Not saved" once its write failed.
    std::optional<std::string> saveState{};
    bool saveFailed = false;
    friend bool operator==(const NoteRowContent&, const NoteRowContent&) = default;
};

// Every note's row and its title and body folded for the search, made once
// per read off the screen thread, so that neither opening the list nor a
// key in its search formats or folds a note again. Never changed once
// shared; a written note makes a changed copy.
struct NotesListing {
    std::vector<NoteRowContent> rows;       // one per note, in the notes' order
    std::vector<std::string> foldedTitles;  // per row
    std::vector<std::string> foldedBodies;  // per row

    static NotesListing of(const std::vector<Note>& notes, const Calendar& calendar);
    static NoteRowContent row(const Note& note, const Calendar& calendar);
    // What a row keeps of a body: enough for the two lines its card shows
    // (at most 600 characters), not the whole of a long note.
    static constexpr std::size_t previewBytes = 2400;
    static std::string preview(std::string_view body);

    // The rows whose note matches the search as `Note::matches` does, in
    // order.
    std::vector<std::uint32_t> matching(std::string_view search) const;
    bool matches(std::size_t row, std::string_view foldedSearch) const;
    // Copies of the rows at those places.
    std::vector<NoteRowContent> rowsAt(const std::vector<std::uint32_t>& places) const;

    // The note's row put in place of the row with its id, or first; the
    // place it took.
    std::size_t put(const Note& note, const Calendar& calendar, bool& inserted);

    friend bool operator==(const NotesListing&, const NotesListing&) = default;
};

}  // namespace orvel
