#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Records/MeetingLink.h"
#include "OrvelCore/Records/NoteBodyShape.h"
#include "OrvelCore/Records/Note.h"
#include "OrvelCore/Records/NoteRepository.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Support/Scheduler.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelUI/Notes/NotesListing.h"
#include "OrvelUI/Reviews/ApprovalsModel.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

// The save state of the open note.
struct NotesAutosave {
    enum class Case { saved, idle, pending, saving, failed };
    Case kind = Case::idle;
    Instant savedAt{};  // saved: when the note was written

    static NotesAutosave saved(Instant at) { return {Case::saved, at}; }
    static NotesAutosave idle() { return {}; }
    static NotesAutosave pending() { return {Case::pending, {}}; }
    static NotesAutosave saving() { return {Case::saving, {}}; }
    static NotesAutosave failed() { return {Case::failed, {}}; }
    friend bool operator==(const NotesAutosave&, const NotesAutosave&) = default;
};

// A note the owner closed with Done whose write has not landed yet. The
// editor is gone at once; the list shows the note's row as being saved,
// and a write that fails opens the note again with all its text.
struct NotesClosing {
    std::shared_ptr<const Note> note;  // as written: title derived, updatedAt stamped
    NoteRowContent row;                // its row in the list meanwhile
    bool failed = false;
    bool stored = false;     // the store held the note before this write
    bool journaled = false;  // its editing span already journaled a write
    friend bool operator==(const NotesClosing& a, const NotesClosing& b) {
        return a.note == b.note && a.row == b.row && a.failed == b.failed && a.stored == b.stored &&
               a.journaled == b.journaled;
    }
};

// The rows the list showed last with the notes in `closing` put in, and
// what they were made of. Kept beside the state (copies share it) by the
// list's presenter, so that a render whose rows and `closing` did not
// change (a key typed in the search) hands on the same rows, not copied
// nor compared again.
struct NotesRowsWithClosing {
    std::weak_ptr<const std::vector<NoteRowContent>> base;
    std::vector<NoteRowContent> closing;  // their rows (no note is held)
    std::shared_ptr<const std::vector<NoteRowContent>> rows;
};

struct NotesState {
    // Shared and never changed in place, so copies of the state stay cheap
    // while the owner types.
    std::shared_ptr<const std::vector<Note>> notes = std::make_shared<const std::vector<Note>>();
    // The rows of `notes`, made with the read; none before the first read.
    std::shared_ptr<const NotesListing> listing{};
    // The listing's rows that match `matchedSearch`; none: every row.
    std::shared_ptr<const std::vector<std::uint32_t>> matches{};
    std::shared_ptr<const std::vector<NoteRowContent>> matchedRows{};  // the rows of `matches`
    std::string matchedSearch{};
    bool isSearching = false;  // a newer search than `matchedSearch` runs
    bool isLoading = false;
    std::optional<OrvelFailure> lastFailure{};
    std::optional<Note> editing{};
    // Notes closed with Done whose writes have not landed, oldest first.
    std::vector<NotesClosing> closing{};
    std::string search{};
    bool showsArchived = false;
    std::vector<MeetingLink> meetings{};
    std::optional<CommitmentSweep> lastSweep{};
    bool isReadingForCommitments = false;
    NotesAutosave autosave{};
    TimeInterval autosaveDelay = 1.2;
    bool isConnected = false;            // a note store is attached
    bool canReadForCommitments = false;  // a commitment reader is attached
    // Not part of the state's value: left out of its comparison.
    std::shared_ptr<NotesRowsWithClosing> rowsWithClosing = std::make_shared<NotesRowsWithClosing>();

    // The notes that match the search, in list order.
    std::vector<const Note*> visible() const;

    friend bool operator==(const NotesState& a, const NotesState& b) {
        return (a.notes == b.notes || *a.notes == *b.notes) && a.listing == b.listing && a.matches == b.matches &&
               a.matchedRows == b.matchedRows &&
               a.matchedSearch == b.matchedSearch && a.isSearching == b.isSearching && a.isLoading == b.isLoading &&
               a.lastFailure == b.lastFailure && a.editing == b.editing && a.closing == b.closing && a.search == b.search &&
               a.showsArchived == b.showsArchived && a.meetings == b.meetings && a.lastSweep == b.lastSweep &&
               a.isReadingForCommitments == b.isReadingForCommitments && a.autosave == b.autosave &&
               a.autosaveDelay == b.autosaveDelay && a.isConnected == b.isConnected &&
               a.canReadForCommitments == b.canReadForCommitments;
    }
};

// The Notes section's one model: the owner's notes, the search, the one
// note open in the editor and its autosave. Typing never writes: each real
// edit restarts a quiet timer (1.2 s by default) on the scheduler, and the
// note is written when it runs out, or earlier when the owner opens or
// starts another note, closes the editor or asks for commitments. Each
// editing span of a note is journaled once. Lives on the screen thread;
// store calls and the meeting list run through the executor, and so do the
// list's rows (made with each read) and the search over them: the newest
// read and the newest search win, and the list shows what it has until
// they land.
class NotesModel final : public Observable<NotesState> {
public:
    // Writes one journal event, on the screen thread; its outcome is not read.
    using RecordEvent = std::function<void(const OrvelEvent&)>;
    // Today's meetings to offer at a moment; may run off the screen thread.
    using MeetingsToday = std::function<std::vector<MeetingLink>(Instant now)>;
    // Reads a written note for commitments; answers on the screen thread.
    using ReadForCommitments = std::function<void(const Note&, std::function<void(CommitmentSweep)> done)>;
    // Told on the screen thread whether the operation succeeded.
    using Done = std::function<void(bool)>;

    NotesModel(RecordEvent recordEvent, std::shared_ptr<Executor> executor, std::shared_ptr<Scheduler> scheduler,
               std::shared_ptr<const Clock> clock, Calendar calendar = Calendar::current());
    ~NotesModel() { *alive_ = false; }

    // The Vault's note store: reads the list, then writes an open note the
    // owner typed before the Vault opened.
    void attach(std::shared_ptr<NoteRepository> notes);
    void attachMeetings(MeetingsToday meetings) { meetingsToday_ = std::move(meetings); }
    void attachCommitments(ReadForCommitments reader);

    const std::vector<Note>& notes() const { return *state().notes; }
    const std::optional<Note>& editing() const { return state().editing; }
    bool isConnected() const { return state().isConnected; }

    void reload(std::function<void()> then = {});
    void setSearch(std::string search);
    void setShowsArchived(bool shows, std::function<void()> then = {});
    void setAutosaveDelay(TimeInterval seconds);
    void loadMeetings(Instant now, std::function<void()> then = {});

    void open(const Note& note, Done done = {});
    void open(const NoteID& id, Done done = {});
    void startNew(Done done = {});
    void startNotes(const MeetingLink& meeting, Done done = {});

    // One change of the open note; a change that repeats what it holds does
    // nothing. The body is copied into room the open note already has, so a
    // long note's keystroke allocates nothing new.
    void edited(std::string_view body, const std::optional<NoteFormatting>& formatting);
    // The same when the caller knows which bytes of the body it last handed
    // over the change kept: only the rest is compared, copied and counted,
    // so a keystroke costs its lines rather than the note.
    void edited(std::string_view body, const std::optional<NoteFormatting>& formatting, KeptBytes kept);
    // Ties the open note to a meeting (its office follows), or unties it;
    // reaches the store with the next write.
    void attachOpenNote(std::optional<MeetingLink> meeting);

    // Writes the unwritten note now; `done(true)` when nothing is left
    // unwritten.
    void flush(Done done = {});
    // Closes the editor at once and writes the note as it stood; the list
    // shows it as being saved until the write lands. A write that fails
    // opens the note again (once no other note is open) with its text, the
    // failure and "Not saved". `done` tells, once the write landed, whether
    // it succeeded.
    void saveEditing(Done done = {});
    // Closes the editor without writing.
    void discardEditing();
    // Writes the open note and has it read for commitments.
    void findCommitments(std::function<void()> then = {});
    void dismissSweep();
    void archive(const Note& note, Done done = {});
    // Writes what is still unwritten at once, on this thread (the open
    // note and the notes closed with Done whose writes have not landed):
    // the app is quitting and the event loop will not run again.
    void flushBeforeQuit();
    // What a view holds of the open note and has not handed over yet (keys
    // held behind a jump) is handed over before the model writes the open
    // note to close it (Done), to leave it for another or to quit. `owner`
    // clears only its own.
    void setTakeTyped(const void* owner, std::function<void()> take) {
        takeTypedOwner_ = owner;
        takeTyped_ = std::move(take);
    }
    void clearTakeTyped(const void* owner) {
        if (takeTypedOwner_ == owner) setTakeTyped(nullptr, {});
    }

    // The note a new note (or a meeting's new note) starts as.
    static Note makeNew(Instant now, std::optional<MeetingLink> meeting);

private:
    struct Written;
    struct WriteLane;
    void beginEditing(Note note, bool stored);
    // Flushes until nothing of the open note is unwritten: the flush that
    // opening another note asks for.
    void flushToLeave(Done done);
    // Runs `then` now when no write is under way, else once the one under
    // way has landed: the model writes one note at a time, so that saves of
    // a note land in the order they were made.
    void whenWritten(std::function<void()> then);
    // A write landed (or failed): what waited for it runs, in order.
    void writeLanded();
    // The write step: saves the note and journals the span's first write;
    // `done` gets the written note, or nothing. The note is copied once, on
    // the screen thread, and that copy is shared by the write and the list.
    // Called only when no other write is under way (`whenWritten`).
    void write(const Note& note, std::function<void(std::shared_ptr<const Note>)> done);
    // How a write is journaled: by the open note's editing span (new when
    // the list lacks the note), as a new or an edited note (a note closed
    // with Done whose span had not journaled), or not at all.
    enum class Journal { span, asNew, asEdited, none };
    // The same for a note already stamped (title and update time); without
    // `save` the note, stored already, is only put into the list.
    void write(std::shared_ptr<const Note> note, Journal journal, bool save,
               std::function<void(std::shared_ptr<const Note>)> done);
    // The note as the store is given it: its title derived, updated now.
    std::shared_ptr<const Note> stamped(Note note) const;
    // Opens the oldest note whose closing write failed, when no note is open.
    void reopenFailed();
    // Opens a note closed with Done (its write under way or failed) from
    // the text it was closed with. After a failed write it counts as
    // unwritten; a write under way goes on and writes it.
    void reopenClosing(std::size_t at);
    // The Done write of `note`, in `closing` or opened again.
    std::optional<NotesClosing> pendingDone(const std::shared_ptr<const Note>& note) const;
    // A Done write landed (or failed): its row leaves the list (or says
    // "Not saved"), or the note opened again hears of it.
    void doneLanded(const std::shared_ptr<const Note>& note, bool written);
    bool writtenAtQuit(const std::shared_ptr<const Note>& note) const;
    // The save state shown, changed on the state itself (the open note is
    // not copied for it) and only when it differs.
    void setAutosave(NotesAutosave autosave);
    // Closes the editor (and drops the sweep shown, when asked); the note
    // closed is freed off the screen thread.
    void closeEditing(bool dropSweep);
    void journalWrite(const Note& note, bool isNew);
    void recordWrite(const Note& note, bool isNew);
    void cancelTimer();
    // Matches the listing's rows to the search, off the screen thread.
    void refilter();
    OrvelFailure failure(FailureSeverity severity, std::string summary, std::optional<std::string> detail,
                         std::optional<std::string> recovery, std::optional<std::string> preserved) const;
    std::optional<OrvelFailure> notOpenFailure(const Note& note) const;

    RecordEvent recordEvent_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<Scheduler> scheduler_;
    std::shared_ptr<const Clock> clock_;
    Calendar calendar_;
    std::shared_ptr<NoteRepository> store_;
    MeetingsToday meetingsToday_ = [](Instant) { return std::vector<MeetingLink>{}; };
    ReadForCommitments readForCommitments_;

    // The open note has edits not yet written, and how many edits it has
    // had: a write that lands after another edit leaves it unwritten. The
    // note itself is the open one, never a second copy of a long body.
    bool unwritten_ = false;
    std::uint64_t edits_ = 0;
    // The open note's body as its formatting is clamped to, kept through
    // its edits.
    std::optional<NoteBodyShape> shape_;
    std::shared_ptr<ScheduledAction> autosaveTask_;
    std::optional<NoteID> journaled_;
    // The open note is already in the store, so emptying it must be written.
    bool editingIsStored_ = false;
    // A write is under way on a worker, and what waits for it to land.
    bool writing_ = false;
    std::vector<std::function<void()>> afterWrite_;
    const void* takeTypedOwner_ = nullptr;
    std::function<void()> takeTyped_;
    // Counts the notes opened and closed: a write that lands for a note no
    // longer open leaves the open one's save state alone.
    std::uint64_t session_ = 0;
    // Shared with the workers' saves, so that a save made while quitting is
    // not overtaken by an older one still on the pool.
    std::shared_ptr<WriteLane> lane_;
    std::uint64_t writeSequence_ = 0;
    // Notes closed with Done that quitting (or the session's save) has
    // written and journaled already; their Done writes only list them.
    std::vector<std::shared_ptr<const Note>> writtenAtQuit_;
    // Notes closed with Done and opened again before their writes landed:
    // the writes go on, oldest first.
    std::vector<NotesClosing> reopened_;
    std::uint64_t readGeneration_ = 0;
    std::uint64_t searchGeneration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
