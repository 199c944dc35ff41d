/*
 * Turns the notes and quick-capture state into the plain content that views draw: texts, flags,
 * rows and picker entries. The functions are free and keep nothing of their own, so a render is
 * worked out from the state and calendar passed in. The list and the editor are built from the
 * same `NotesState`, and an open note decides between them. The one thing written here is
 * `rowsWithClosing`, a cache reached through the state's shared pointer, so that rows stay the
 * same object from render to render and compare by pointer.
 */
#include "OrvelUI/Notes/NotesPresenter.h"

#include <algorithm>
#include <cctype>

#include "OrvelCore/Support/Text.h"

namespace orvel {

// Returns early, from the cheapest answer to the dearest: failure texts are filled in first, so
// they show even while the Vault is closed or a note is open. An open note also gives
// `waitingForVault`, so `isEditing` has to be read to tell the two apart.
NotesListContent presentNotesList(const NotesState& state, const Calendar& calendar) {
    NotesListContent out;
    out.isEditing = state.editing.has_value();
    out.showsSearch = !out.isEditing;
    if (state.lastFailure) {
        out.failureSummary = state.lastFailure->summary;
        out.failureRecovery = state.lastFailure->recoveryAction;
    }
    // The list is not on screen while a note is open; it is not built then.
    if (!state.isConnected || out.isEditing) {
        out.body = NotesListContent::Body::waitingForVault;
        return out;
    }
    if (state.isLoading || state.isSearching) out.readingCaption = "Reading\u2026";
    // The rows made with the read, as the search matched them; a state put
    // together without a read makes its own.
    if (state.listing) {
        // `matches` decides whether a search applies: when it is set without `matchedRows`, the
        // list is empty rather than whole. Without a search the pointer shares ownership of the
        // listing but points at its `rows`, so nothing is copied and the listing lives as long as
        // the content does.
        if (state.matches)
            out.rows = state.matchedRows ? state.matchedRows : std::make_shared<const std::vector<NoteRowContent>>();
        else
            out.rows = std::shared_ptr<const std::vector<NoteRowContent>>(state.listing, &state.listing->rows);
    } else {
        std::vector<NoteRowContent> rows;
        for (const auto* note : state.visible()) rows.push_back(NotesListing::row(*note, calendar));
        out.rows = std::make_shared<const std::vector<NoteRowContent>>(std::move(rows));
    }
    // Notes closed with Done show as being saved until their writes land:
    // in their rows' places, or first when the list does not hold them yet.
    // Made only when the rows or `closing` changed since the last render.
    if (!state.closing.empty()) {
        // The state is const but the cache it points to is not, and copies of the state share it.
        // Once `closing` is empty the last branch resets it, so outdated rows are not held in
        // memory.
        auto& made = *state.rowsWithClosing;
        // The four-iterator form also compares lengths, so a note added to or gone from `closing`
        // counts as a change.
        const auto sameClosing = std::equal(made.closing.begin(), made.closing.end(), state.closing.begin(),
                                            state.closing.end(),
                                            [](const NoteRowContent& row, const NotesClosing& c) { return row == c.row; });
        // `base` is weak: if the old rows have been freed, `lock()` gives null, which never equals
        // `out.rows`, so a new vector at the same address cannot pass for the old one.
        if (!made.rows || made.base.lock() != out.rows || !sameClosing) {
            auto rows = *out.rows;
            for (const auto& closing : state.closing) {
                // Looked up by id in the rows about to be shown, which under a search are the
                // matches alone. `closing` runs oldest first and missing notes go to the front, so
                // A then B over [X] gives [B, A, X].
                auto at = std::find_if(rows.begin(), rows.end(),
                                       [&](const NoteRowContent& r) { return r.id == closing.note->id; });
                if (at != rows.end())
                    *at = closing.row;
                else
                    rows.insert(rows.begin(), closing.row);
            }
            // Has to be stored before `out.rows` is replaced below; otherwise the merged rows
            // would be remembered as their own base and the next render would not match.
            made.base = out.rows;
            made.closing.clear();
            for (const auto& closing : state.closing) made.closing.push_back(closing.row);
            made.rows = std::make_shared<const std::vector<NoteRowContent>>(std::move(rows));
        }
        out.rows = made.rows;
    } else if (state.rowsWithClosing->rows) {
        *state.rowsWithClosing = {};
    }
    // Checked after the closing notes are merged in, so a first note still being saved shows as a
    // row and not as an empty list. "Reading" is for the first read only; a later reload keeps the
    // listing and goes on to the empty texts.
    if (out.rows->empty()) {
        if (state.isLoading && !state.listing) {
            out.body = NotesListContent::Body::reading;
            return out;
        }
        out.body = NotesListContent::Body::empty;
        // Worded by the search as typed, spaces included.
        if (state.search.empty()) {
            out.emptyTitle = "No notes yet.";
            out.emptyDetail = "Ctrl+N starts one. Nothing here asks for a title or a category first.";
        } else {
            out.emptyTitle = "Nothing matches that.";
            out.emptyDetail = "Search looks at titles and bodies, and ignores case and accents.";
        }
        return out;
    }
    out.body = NotesListContent::Body::rows;
    return out;
}

std::string meetingOptionLabel(const MeetingLink& meeting, const Calendar& calendar) {
    return meeting.title + " \u00B7 " + formatSkeleton(meeting.startsAt, "jmm", calendar);
}

// Idle gives an empty string. The return after the switch is reached only by a value outside the
// named cases.
std::string noteSaveStateText(const NotesAutosave& autosave, const Calendar& calendar) {
    switch (autosave.kind) {
        case NotesAutosave::Case::idle: return {};
        case NotesAutosave::Case::pending: return "Not saved yet";
        case NotesAutosave::Case::saving: return "Saving\u2026";
        case NotesAutosave::Case::saved: return "Saved " + formatSkeleton(autosave.savedAt, "jmm", calendar);
        case NotesAutosave::Case::failed: return "Not saved \u2014 your words are still here";
    }
    return {};
}

std::string noteSensitivityLine(Sensitivity sensitivity) {
    // Only the first byte is lowered, and only when there is one. The cast to `unsigned char`
    // matters because `std::tolower` is undefined for negative values, which a non-ASCII byte can
    // be where `char` is signed.
    auto consequence = egressConsequence(sensitivity);
    // "Stays on this device..." reads on as "stays on this device...".
    if (!consequence.empty()) consequence[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(consequence[0])));
    return displayName(sensitivity) + " \u2014 " + consequence;
}

NoteEditorContent presentNoteEditor(const NotesState& state, const Calendar& calendar) {
    NoteEditorContent out;
    const auto& note = state.editing;
    if (!state.meetings.empty()) {
        // Takes index 0, so the meeting at position k of `state.meetings` is option k + 1.
        out.meetingOptions.push_back({std::nullopt, "Not from a meeting"});
        if (note && !note->meeting) out.selectedMeeting = 0;
        for (const auto& m : state.meetings) {
            // The size before the push is the index this meeting is about to get: for the second
            // meeting it is 2. The first match wins, and a note tied to a meeting that is not in
            // the list leaves nothing selected.
            if (note && note->meeting && note->meeting->eventID == m.eventID && !out.selectedMeeting)
                out.selectedMeeting = out.meetingOptions.size();
            out.meetingOptions.push_back({m, meetingOptionLabel(m, calendar)});
        }
    } else if (note && note->meeting) {
        out.meetingLine = "From \u201C" + note->meeting->title + "\u201D";
    } else {
        out.meetingLine = "No meetings on today's calendar to attach this to.";
    }
    out.isReading = state.isReadingForCommitments;
    // The order matters: `note` is tested first, so the body is read only when a note is open.
    out.canFindCommitments = note && !state.isReadingForCommitments && !text::isBlank(note->body);
    out.saveState = noteSaveStateText(state.autosave, calendar);
    out.saveFailed = state.autosave.kind == NotesAutosave::Case::failed;
    // With no note open the line falls back to `restricted`, the level a quick capture is filed
    // with.
    out.sensitivityLine = noteSensitivityLine(note ? note->sensitivity : Sensitivity::restricted);
    if (state.lastSweep) {
        // The triangle stands for every sweep result other than the two tested next.
        std::string symbol = "exclamationmark.triangle";
        if (state.lastSweep->kind() == CommitmentSweep::Case::queued) symbol = "tray.and.arrow.down";
        if (state.lastSweep->kind() == CommitmentSweep::Case::nothingFound) symbol = "checkmark";
        out.banner = NoteEditorContent::Banner{symbol, state.lastSweep->sentence()};
    }
    return out;
}

QuickCaptureContent presentQuickCapture(const QuickCaptureState& state) {
    QuickCaptureContent out;
    if (state.savedTitle) out.kept = "Kept: " + *state.savedTitle;
    if (state.lastFailure) {
        out.failureSummary = state.lastFailure->summary;
        out.failureRecovery = state.lastFailure->recoveryAction;
    }
    // Uses the same test as `QuickCaptureModel::save`, so the button and the save agree on blank
    // text and on a capture already running.
    out.canKeep = state.canSave();
    return out;
}

}  // namespace orvel
