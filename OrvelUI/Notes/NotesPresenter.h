#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Notes/NotesModel.h"
#include "OrvelUI/Notes/QuickCaptureModel.h"

namespace orvel {

struct NotesListContent {
    // reading: the first read of the notes has not landed yet
    enum class Body { waitingForVault, reading, empty, rows };
    Body body = Body::waitingForVault;
    std::string emptyTitle{};
    std::string emptyDetail{};
    // Shared with the model's state: thousands of rows are not copied on
    // each change.
    std::shared_ptr<const std::vector<NoteRowContent>> rows = std::make_shared<const std::vector<NoteRowContent>>();
    bool showsSearch = true;  // the New note button and the search row
    bool isEditing = false;
    // "Reading…" beside the search: a read or a search is under way, and the
    // rows are those of the last one that landed.
    std::optional<std::string> readingCaption{};
    std::optional<std::string> failureSummary{};
    std::optional<std::string> failureRecovery{};
    friend bool operator==(const NotesListContent& a, const NotesListContent& b) {
        return a.body == b.body && a.emptyTitle == b.emptyTitle && a.emptyDetail == b.emptyDetail &&
               (a.rows == b.rows || *a.rows == *b.rows) && a.showsSearch == b.showsSearch &&
               a.isEditing == b.isEditing && a.readingCaption == b.readingCaption &&
               a.failureSummary == b.failureSummary && a.failureRecovery == b.failureRecovery;
    }
};

NotesListContent presentNotesList(const NotesState& state, const Calendar& calendar);

// The editor's rows around the text.
struct NoteEditorContent {
    struct MeetingOption {
        std::optional<MeetingLink> meeting;  // none: "Not from a meeting"
        std::string label;
        friend bool operator==(const MeetingOption&, const MeetingOption&) = default;
    };
    // The picker, when there are meetings today.
    std::vector<MeetingOption> meetingOptions{};
    std::optional<std::size_t> selectedMeeting{};  // index into meetingOptions
    // Otherwise a line.
    std::string meetingLine{};
    bool canFindCommitments = false;
    bool isReading = false;
    std::string saveState{};
    bool saveFailed = false;
    std::string sensitivityLine{};
    struct Banner {
        std::string symbol;
        std::string sentence;
        friend bool operator==(const Banner&, const Banner&) = default;
    };
    std::optional<Banner> banner{};
    friend bool operator==(const NoteEditorContent&, const NoteEditorContent&) = default;
};

NoteEditorContent presentNoteEditor(const NotesState& state, const Calendar& calendar);
// "Saved 3:05 PM", "Not saved yet"...; empty when idle.
std::string noteSaveStateText(const NotesAutosave& autosave, const Calendar& calendar);
// The line under the editor: the open note's own sensitivity and where it may go.
std::string noteSensitivityLine(Sensitivity sensitivity);
std::string meetingOptionLabel(const MeetingLink& meeting, const Calendar& calendar);

struct QuickCaptureContent {
    std::optional<std::string> kept{};  // "Kept: <title>"
    std::optional<std::string> failureSummary{};
    std::optional<std::string> failureRecovery{};
    bool canKeep = false;
    std::string hint = "Ctrl+\u21A9 to keep \u00B7 esc to close";
    friend bool operator==(const QuickCaptureContent&, const QuickCaptureContent&) = default;
};

QuickCaptureContent presentQuickCapture(const QuickCaptureState& state);

}  // namespace orvel
