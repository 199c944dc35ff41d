#include "OrvelUI/Notes/NotesModel.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <tuple>

#include "OrvelCore/Support/Room.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelUI/Support/BackgroundRelease.h"

namespace orvel {

namespace {

std::string describeNotesError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unknown error.";
    }
}

// The written note's row in the listing, and in the search's matches:
// one note folded on the screen thread, the rest moved as they are.
void putInListing(NotesState& s, const Note& note, const Calendar& calendar) {
    auto listing = s.listing ? *s.listing : NotesListing{};
    bool inserted = false;
    const auto at = listing.put(note, calendar, inserted);
    if (s.matches) {
        const auto needle = text::folded(text::trimmed(s.matchedSearch));
        const bool matches = listing.matches(at, needle);
        std::vector<std::uint32_t> next;
        next.reserve(s.matches->size() + 1);
        if (inserted && matches) next.push_back(0);
        for (auto row : *s.matches) {
            if (inserted) {
                next.push_back(row + 1);
            } else if (row == at) {
                if (matches) next.push_back(row);
            } else {
                if (matches && row > at && (next.empty() || next.back() < at)) next.push_back(static_cast<std::uint32_t>(at));
                next.push_back(row);
            }
        }
        if (!inserted && matches && (next.empty() || next.back() < at)) next.push_back(static_cast<std::uint32_t>(at));
        s.matchedRows = std::make_shared<const std::vector<NoteRowContent>>(listing.rowsAt(next));
        s.matches = std::make_shared<const std::vector<std::uint32_t>>(std::move(next));
    }
    s.listing = std::make_shared<const NotesListing>(std::move(listing));
}

// Hands the last references to what a new read replaced to a worker, so
// that freeing thousands of notes and rows does not hold the screen.
template <class... Retired>
void retireOffScreen(Executor& executor, Retired... retired) {
    auto held = std::make_shared<std::tuple<Retired...>>(std::move(retired)...);
    executor.run([held = std::move(held)]() mutable { held.reset(); }, [] {});
}

// Hands the last references to what the screen stopped showing (a closed
// long note, the matches of a search before) to the thread kept for
// freeing large values.
template <class... Released>
void releaseOffScreen(Released... released) {
    auto held = std::make_shared<std::tuple<Released...>>(std::move(released)...);
    releaseInBackground([held = std::move(held)]() mutable { held.reset(); });
}

bool sameFormatting(const std::optional<NoteFormatting>& a, const std::optional<NoteFormatting>& b) {
    return a == b;
}

}  // namespace

// The order of the model's saves across threads. Each save carries a number
// taken on the screen thread; a save whose number is below the newest one
// begun is not made, and a save made while quitting waits for the one a
// worker is making. No lock is held while the store is called.
struct NotesModel::WriteLane {
    std::mutex mutex;
    std::condition_variable idle;
    std::uint64_t newest = 0;
    bool saving = false;

    // False when a newer save has begun: this one is not made.
    bool begin(std::uint64_t sequence) {
        std::lock_guard lock(mutex);
        if (sequence < newest) return false;
        newest = sequence;
        saving = true;
        return true;
    }
    void end() {
        {
            std::lock_guard lock(mutex);
            saving = false;
        }
        idle.notify_all();
    }
    // Claims `sequence` as the newest and waits for a save under way.
    void claim(std::uint64_t sequence) {
        std::unique_lock lock(mutex);
        newest = std::max(newest, sequence);
        idle.wait(lock, [this] { return !saving; });
    }
};

std::vector<const Note*> NotesState::visible() const {
    std::vector<const Note*> out;
    out.reserve(notes->size());
    for (const auto& note : *notes)
        if (note.matches(search)) out.push_back(&note);
    return out;
}

NotesModel::NotesModel(RecordEvent recordEvent, std::shared_ptr<Executor> executor,
                       std::shared_ptr<Scheduler> scheduler, std::shared_ptr<const Clock> clock, Calendar calendar)
    : recordEvent_(std::move(recordEvent)),
      executor_(std::move(executor)),
      scheduler_(std::move(scheduler)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)),
      lane_(std::make_shared<WriteLane>()) {}

void NotesModel::attach(std::shared_ptr<NoteRepository> notes) {
    store_ = std::move(notes);
    if (state().isConnected != (store_ != nullptr))
        mutateInPlace([&](NotesState& s) { s.isConnected = store_ != nullptr; });
    // Text typed before the Vault opened was kept on screen for this moment.
    reload([this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired() && unwritten_) flush();
    });
}

void NotesModel::attachCommitments(ReadForCommitments reader) {
    readForCommitments_ = std::move(reader);
    if (state().canReadForCommitments != (readForCommitments_ != nullptr))
        mutateInPlace([&](NotesState& s) { s.canReadForCommitments = readForCommitments_ != nullptr; });
}

Note NotesModel::makeNew(Instant now, std::optional<MeetingLink> meeting) {
    Provenance provenance;
    provenance.source = Provenance::Source::human(OrvelActor::user());
    provenance.capturedAt = now;
    provenance.freshness = Freshness::live();
    auto office = meeting ? meeting->office : Office::chiefOfStaff();
    return Note(NoteID(newUUIDString()), "", "", std::nullopt, std::move(office), std::move(meeting),
                Sensitivity::restricted, now, now, std::nullopt, std::nullopt, std::move(provenance));
}

OrvelFailure NotesModel::failure(FailureSeverity severity, std::string summary, std::optional<std::string> detail,
                                 std::optional<std::string> recovery, std::optional<std::string> preserved) const {
    return OrvelFailure{.id = FailureID(newUUIDString()),
                        .kind = FailureKind::localService,
                        .severity = severity,
                        .summary = std::move(summary),
                        .detail = std::move(detail),
                        .recoveryAction = std::move(recovery),
                        .preservedInput = std::move(preserved),
                        .occurredAt = clock_->now(),
                        .actor = OrvelActor::system(),
                        .subject = std::nullopt,
                        .attemptCount = 1,
                        .willRetry = false};
}

std::optional<OrvelFailure> NotesModel::notOpenFailure(const Note& note) const {
    return failure(FailureSeverity::blocked, "That note was not saved \u2014 the Vault is not open yet.",
                   "Orvel keeps notes in the Vault, and it had not finished opening.",
                   "The text is still on screen. Orvel will keep trying.", note.body);
}

void NotesModel::cancelTimer() {
    if (autosaveTask_) std::exchange(autosaveTask_, nullptr)->cancel();
}

// ---- Reading ----

void NotesModel::reload(std::function<void()> then) {
    if (!store_) {
        if (then) then();
        return;
    }
    const auto generation = ++readGeneration_;
    if (!state().isLoading) mutateInPlace([](NotesState& s) { s.isLoading = true; });
    // The rows and the search's matches are made with the read, for the
    // search as it stands now.
    struct Read {
        std::shared_ptr<const std::vector<Note>> notes;
        std::shared_ptr<const NotesListing> listing;
        std::shared_ptr<const std::vector<std::uint32_t>> matches;
        std::shared_ptr<const std::vector<NoteRowContent>> matchedRows;
    };
    const auto search = state().search;
    runForResult<Read>(
        *executor_,
        [store = store_, archived = state().showsArchived, calendar = calendar_, search] {
            Read read;
            read.notes = std::make_shared<const std::vector<Note>>(store->notes(archived));
            read.listing = std::make_shared<const NotesListing>(NotesListing::of(*read.notes, calendar));
            if (!text::trimmed(search).empty()) {
                read.matches = std::make_shared<const std::vector<std::uint32_t>>(read.listing->matching(search));
                read.matchedRows = std::make_shared<const std::vector<NoteRowContent>>(read.listing->rowsAt(*read.matches));
            }
            return read;
        },
        [this, alive = std::weak_ptr<bool>(alive_), generation, search, then = std::move(then)](Outcome<Read> outcome) {
            if (alive.expired()) return;
            if (generation == readGeneration_) {
                const bool searchMoved = outcome.succeeded() && search != state().search;
                auto retiredNotes = state().notes;
                auto retiredListing = state().listing;
                auto retiredRows = state().matchedRows;
                if (outcome.succeeded()) ++searchGeneration_;  // a search over the rows before is out of date
                std::optional<OrvelFailure> refused;
                if (!outcome.succeeded())
                    refused = failure(FailureSeverity::degraded, "Orvel could not read your notes.",
                                      describeNotesError(outcome.error),
                                      "Reopen Orvel. Nothing has been lost \u2014 the notes are in the Vault.",
                                      std::nullopt);
                // The newest read ends the reading its start showed, so the
                // state differs; it changes in place, the open note not copied
                // nor the lists compared. Only the search's copy can throw,
                // before anything else changes.
                mutateInPlace([&](NotesState& s) {
                    if (outcome.succeeded()) {
                        s.matchedSearch = search;
                        s.notes = std::move(outcome.value->notes);
                        s.listing = std::move(outcome.value->listing);
                        s.matches = std::move(outcome.value->matches);
                        s.matchedRows = std::move(outcome.value->matchedRows);
                        s.isSearching = false;
                        s.lastFailure.reset();
                    } else {
                        s.lastFailure = std::move(refused);
                    }
                    s.isLoading = false;
                });
                if (outcome.succeeded())
                    retireOffScreen(*executor_, std::move(retiredNotes), std::move(retiredListing),
                                    std::move(retiredRows));
                // The owner typed on while the read ran.
                if (searchMoved) refilter();
            }
            if (then) then();
        });
}

void NotesModel::setSearch(std::string search) {
    if (search == state().search) return;
    mutateInPlace([&](NotesState& s) { s.search = std::move(search); });
    refilter();
}

void NotesModel::refilter() {
    const auto generation = ++searchGeneration_;
    auto listing = state().listing;
    const auto search = state().search;
    // Without rows there is nothing to match yet; a read matches its own.
    if (!listing || text::trimmed(search).empty()) {
        const auto& now = state();
        if (!now.matches && !now.matchedRows && now.matchedSearch == search && !now.isSearching) return;
        auto retiredMatches = now.matches;
        auto retiredRows = now.matchedRows;
        mutateInPlace([&](NotesState& s) {
            s.matchedSearch = search;
            s.matches.reset();
            s.matchedRows.reset();
            s.isSearching = false;
        });
        releaseOffScreen(std::move(retiredMatches), std::move(retiredRows));
        return;
    }
    if (!state().isSearching) mutateInPlace([](NotesState& s) { s.isSearching = true; });
    struct Matched {
        std::shared_ptr<const std::vector<std::uint32_t>> places;
        std::shared_ptr<const std::vector<NoteRowContent>> rows;
    };
    runForResult<Matched>(
        *executor_,
        [listing, search] {
            auto places = std::make_shared<const std::vector<std::uint32_t>>(listing->matching(search));
            return Matched{places, std::make_shared<const std::vector<NoteRowContent>>(listing->rowsAt(*places))};
        },
        [this, alive = std::weak_ptr<bool>(alive_), generation, listing, search](Outcome<Matched> outcome) {
            if (alive.expired() || generation != searchGeneration_ || listing != state().listing) return;
            // The newest search ends the searching its start showed, so the
            // state differs.
            auto retiredMatches = state().matches;
            auto retiredRows = state().matchedRows;
            mutateInPlace([&](NotesState& s) {
                s.matchedSearch = search;
                // Matching cannot fail short of memory; the list then shows every row.
                if (outcome.succeeded()) {
                    s.matches = std::move(outcome.value->places);
                    s.matchedRows = std::move(outcome.value->rows);
                } else {
                    s.matches.reset();
                    s.matchedRows.reset();
                }
                s.isSearching = false;
            });
            releaseOffScreen(std::move(retiredMatches), std::move(retiredRows));
        });
}

void NotesModel::setShowsArchived(bool shows, std::function<void()> then) {
    if (shows != state().showsArchived) mutateInPlace([&](NotesState& s) { s.showsArchived = shows; });
    reload(std::move(then));
}

void NotesModel::setAutosaveDelay(TimeInterval seconds) {
    if (seconds != state().autosaveDelay) mutateInPlace([&](NotesState& s) { s.autosaveDelay = seconds; });
}

void NotesModel::loadMeetings(Instant now, std::function<void()> then) {
    runForResult<std::vector<MeetingLink>>(
        *executor_, [meetings = meetingsToday_, now] { return meetings ? meetings(now) : std::vector<MeetingLink>{}; },
        [this, alive = std::weak_ptr<bool>(alive_), then = std::move(then)](Outcome<std::vector<MeetingLink>> outcome) {
            if (alive.expired()) return;
            // The calendar that cannot be read offers no meetings.
            auto meetings = outcome.succeeded() ? std::move(*outcome.value) : std::vector<MeetingLink>{};
            if (meetings != state().meetings)
                mutateInPlace([&](NotesState& s) { s.meetings = std::move(meetings); });
            if (then) then();
        });
}

// ---- Opening and starting ----

void NotesModel::beginEditing(Note note, bool stored) {
    // Room for the body to grow by an eighth, so that typing into a long
    // note copies each edit into the buffer it has rather than a new one.
    note.body.reserve(note.body.size() + note.body.size() / 8 + 4096);
    NoteBodyShape shape(note.body);
    const auto& now = state();
    // The note open before is freed off the screen thread; the one opened
    // is not copied again.
    if (!(now.editing && now.editing->id == note.id && !now.lastSweep && now.autosave == NotesAutosave::idle() &&
          *now.editing == note)) {
        std::optional<Note> closed;
        mutateInPlace([&](NotesState& s) {
            s.lastSweep.reset();
            closed = std::exchange(s.editing, std::move(note));
            s.autosave = NotesAutosave::idle();
        });
        if (closed) releaseOffScreen(std::move(closed));
    }
    shape_ = std::move(shape);
    unwritten_ = false;
    journaled_.reset();
    editingIsStored_ = stored;
    ++session_;
}

namespace {

std::optional<std::size_t> closingAt(const NotesState& state, const NoteID& id) {
    const auto& list = state.closing;
    auto at = std::find_if(list.begin(), list.end(), [&](const NotesClosing& c) { return c.note->id == id; });
    if (at == list.end()) return std::nullopt;
    return static_cast<std::size_t>(at - list.begin());
}

}  // namespace

void NotesModel::open(const Note& note, Done done) {
    flushToLeave([this, alive = std::weak_ptr<bool>(alive_), note, done = std::move(done)](bool flushed) mutable {
        if (alive.expired()) return;
        // A note closed with Done and not yet written opens with the text
        // it was closed with, not the list's older copy.
        if (flushed) {
            if (const auto at = closingAt(state(), note.id))
                reopenClosing(*at);
            else
                beginEditing(std::move(note), true);
        }
        if (done) done(flushed);
    });
}

void NotesModel::open(const NoteID& id, Done done) {
    flushToLeave([this, alive = std::weak_ptr<bool>(alive_), id, done = std::move(done)](bool flushed) {
        if (alive.expired()) return;
        if (!flushed) {
            if (done) done(false);
            return;
        }
        if (const auto at = closingAt(state(), id)) {
            reopenClosing(*at);
            if (done) done(true);
            return;
        }
        const auto& list = *state().notes;
        auto found = std::find_if(list.begin(), list.end(), [&](const Note& n) { return n.id == id; });
        if (found != list.end()) {
            beginEditing(*found, true);
            if (done) done(true);
            return;
        }
        if (!store_) {
            if (done) done(false);
            return;
        }
        runForResult<std::optional<Note>>(
            *executor_, [store = store_, id] { return store->note(id); },
            [this, alive, done](Outcome<std::optional<Note>> outcome) {
                if (alive.expired()) return;
                // An id the store lacks, or a store that fails, opens nothing.
                const bool opened = outcome.succeeded() && outcome.value->has_value();
                if (opened) beginEditing(**outcome.value, true);
                if (done) done(opened);
            });
    });
}

void NotesModel::startNew(Done done) {
    flushToLeave([this, alive = std::weak_ptr<bool>(alive_), done = std::move(done)](bool flushed) {
        if (alive.expired()) return;
        if (flushed) beginEditing(makeNew(clock_->now(), std::nullopt), false);
        if (done) done(flushed);
    });
}

void NotesModel::startNotes(const MeetingLink& meeting, Done done) {
    const auto& open = state().editing;
    if (open && !text::isBlank(open->body)) {
        if (done) done(false);
        return;
    }
    // A blank open note is replaced; flushing first writes it only when it
    // was a stored note the owner emptied.
    flushToLeave([this, alive = std::weak_ptr<bool>(alive_), meeting, done = std::move(done)](bool flushed) {
        if (alive.expired()) return;
        if (!flushed) {
            if (done) done(false);
            return;
        }
        // A note closed with Done whose write has not landed counts with
        // the text it was closed with, not the list's older copy.
        const auto ofMeeting = [&](const Note& n) {
            return n.meeting && n.meeting->eventID == meeting.eventID && !n.isArchived();
        };
        const Note* newest = nullptr;
        std::optional<std::size_t> newestClosing;
        const auto& closing = state().closing;
        for (std::size_t i = 0; i < closing.size(); ++i) {
            const auto& n = *closing[i].note;
            if (!ofMeeting(n) || (newest && n.updatedAt <= newest->updatedAt)) continue;
            newest = &n;
            newestClosing = i;
        }
        for (const auto& n : *state().notes) {
            if (!ofMeeting(n) || closingAt(state(), n.id)) continue;
            if (!newest || n.updatedAt > newest->updatedAt) {
                newest = &n;
                newestClosing.reset();
            }
        }
        if (newestClosing)
            reopenClosing(*newestClosing);
        else if (newest)
            beginEditing(*newest, true);
        else
            beginEditing(makeNew(clock_->now(), meeting), false);
        if (done) done(true);
    });
}

// ---- Editing ----

void NotesModel::edited(std::string_view body, const std::optional<NoteFormatting>& formatting) {
    const auto& open = state().editing;
    if (!open) return;
    edited(body, formatting, KeptBytes{0, 0});
}

void NotesModel::edited(std::string_view body, const std::optional<NoteFormatting>& formatting, KeptBytes kept) {
    const auto& open = state().editing;
    if (!open) return;
    const std::string_view old = open->body;
    // A change that kept more than either body holds is read as a whole one.
    if (kept.before > std::min(old.size(), body.size()) ||
        kept.after > std::min(old.size(), body.size()) - kept.before)
        kept = {};
    const auto was = old.substr(kept.before, old.size() - kept.before - kept.after);
    const auto is = body.substr(kept.before, body.size() - kept.before - kept.after);
    // The counts the formatting is clamped by follow the lines the change
    // touched; a change of most of the body counts it afresh.
    auto shape = shape_;
    if (shape && was.size() + is.size() < old.size() / 2)
        shape->update(old, body, kept);
    else
        shape.emplace(body);
    auto clamped = formatting ? shape->clamp(*formatting, body) : std::nullopt;
    if (was == is && sameFormatting(open->formatting, clamped)) return;

    // A real change, made on the state itself: only the changed bytes are
    // copied, into the open note's own buffer, which has room for a note of
    // about this length from its opening on, and room again after an edit
    // that outgrew it (a paste of megabytes), so no keystroke (the first
    // included) makes a new block for a long note. Only the copy can throw,
    // and it does so before it changes anything.
    mutateInPlace([&](NotesState& s) {
        memory::replaceWithRoom(s.editing->body, kept.before, was.size(), is);
        s.editing->formatting = std::move(clamped);
        s.autosave = NotesAutosave::pending();
    });
    shape_ = std::move(shape);
    unwritten_ = true;
    ++edits_;
    cancelTimer();
    autosaveTask_ = scheduler_->after(state().autosaveDelay, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (!alive.expired()) flush();
    });
}

void NotesModel::attachOpenNote(std::optional<MeetingLink> meeting) {
    if (!state().editing) return;
    const auto& open = *state().editing;
    if (open.meeting == meeting && (!meeting || open.office == meeting->office)) return;
    // Only the office's copy can throw, before anything changes.
    mutateInPlace([&](NotesState& s) {
        if (meeting) s.editing->office = meeting->office;
        s.editing->meeting = std::move(meeting);
    });
}

// ---- Writing ----

void NotesModel::flush(Done done) {
    cancelTimer();
    // No note open and nothing of one unwritten (the editor closed with
    // Done): another note opens at once, whatever write is still under way.
    if (!unwritten_ && !state().editing) {
        if (done) done(true);
        return;
    }
    if (writing_) {
        // The newest text is written once the save under way has landed;
        // with nothing left to write, what waits (opening another note)
        // still comes after that save's landing, which may close the note.
        afterWrite_.push_back([this, done = std::move(done)]() mutable { flush(std::move(done)); });
        return;
    }
    if (!unwritten_) {
        if (done) done(true);
        return;
    }
    const bool stored = editingIsStored_;
    if (!state().editing || (text::isBlank(state().editing->body) && !stored)) {
        // A blank note that was never written stays unwritten.
        unwritten_ = false;
        setAutosave(NotesAutosave::idle());
        if (done) done(true);
        return;
    }
    setAutosave(NotesAutosave::saving());
    write(*state().editing, [this, alive = std::weak_ptr<bool>(alive_), edits = edits_, session = session_,
                             done = std::move(done)](std::shared_ptr<const Note> written) {
        if (alive.expired()) return;
        if (session != session_) {
            // The note was closed while it was written; another may be open.
            if (done) done(written != nullptr);
            return;
        }
        if (!written) {
            setAutosave(NotesAutosave::failed());
            if (done) done(false);
            return;
        }
        if (unwritten_ && edits_ == edits) {
            unwritten_ = false;
            setAutosave(NotesAutosave::saved(written->updatedAt));
        } else if (unwritten_) {
            // The owner typed on while the write ran: that edit's timer, or
            // a flush waiting for this write, writes it.
            setAutosave(NotesAutosave::pending());
        }
        if (done) done(true);
    });
}

void NotesModel::flushToLeave(Done done) {
    if (takeTyped_) takeTyped_();
    flush([this, alive = std::weak_ptr<bool>(alive_), done = std::move(done)](bool flushed) mutable {
        if (alive.expired()) return;
        // Keys the open note took while its write ran are written too, before
        // another note takes its place.
        if (flushed && unwritten_ && state().editing) return flushToLeave(std::move(done));
        if (done) done(flushed);
    });
}

void NotesModel::whenWritten(std::function<void()> then) {
    if (writing_)
        afterWrite_.push_back(std::move(then));
    else
        then();
}

void NotesModel::writeLanded() {
    writing_ = false;
    // Each waiting step runs in turn; one that writes makes the rest wait
    // for its write.
    auto waiting = std::exchange(afterWrite_, {});
    for (auto& then : waiting) whenWritten(std::move(then));
}

void NotesModel::setAutosave(NotesAutosave autosave) {
    if (state().autosave == autosave) return;
    mutateInPlace([&](NotesState& s) { s.autosave = autosave; });
}

std::shared_ptr<const Note> NotesModel::stamped(Note note) const {
    note.title = Note::derivedTitle(note.body, Note::titleLimit);
    note.updatedAt = clock_->now();
    return std::make_shared<const Note>(std::move(note));
}

void NotesModel::write(const Note& open, std::function<void(std::shared_ptr<const Note>)> done) {
    if (!store_) {
        auto failure = notOpenFailure(open);
        mutateInPlace([&](NotesState& s) { s.lastFailure = std::move(failure); });
        done(nullptr);
        return;
    }
    // The one copy of the note: the owner types on into the open one.
    write(stamped(open), Journal::span, true, std::move(done));
}

void NotesModel::write(std::shared_ptr<const Note> note, Journal journal, bool save,
                       std::function<void(std::shared_ptr<const Note>)> done) {
    if (!store_) {
        auto failure = notOpenFailure(*note);
        mutateInPlace([&](NotesState& s) { s.lastFailure = std::move(failure); });
        done(nullptr);
        return;
    }
    const auto& list = *state().notes;
    const bool isNew = std::none_of(list.begin(), list.end(), [&](const Note& n) { return n.id == note->id; });

    // With the save, the worker puts the note into the list and its rows
    // as they stand now (folding a long body takes seconds); they are shown
    // if the list is still the same when the write lands.
    NotesState base;
    base.notes = state().notes;
    base.listing = state().listing;
    base.matches = state().matches;
    base.matchedRows = state().matchedRows;
    base.matchedSearch = state().matchedSearch;
    base.showsArchived = state().showsArchived;
    struct Outcome {
        std::exception_ptr error;
        std::optional<NotesState> listed;  // the list with the note put in
    };
    auto outcome = std::make_shared<Outcome>();
    writing_ = true;
    executor_->run(
        [store = store_, note, base, calendar = calendar_, outcome, lane = lane_, sequence = ++writeSequence_, save] {
            // Only quitting begins a newer save while this one waits; the
            // newer text is then stored already.
            if (save && lane->begin(sequence)) {
                try {
                    store->save(*note);
                } catch (...) {
                    outcome->error = std::current_exception();
                }
                lane->end();
                if (outcome->error) return;
            }
            try {
                auto listed = base;
                std::vector<Note> next;
                next.reserve(base.notes->size() + 1);
                bool found = false;
                for (const auto& n : *base.notes) {
                    found = found || n.id == note->id;
                    next.push_back(n.id == note->id ? *note : n);
                }
                const bool shown = found || !note->isArchived() || base.showsArchived;
                if (!found && shown) next.insert(next.begin(), *note);
                listed.notes = std::make_shared<const std::vector<Note>>(std::move(next));
                if (shown) putInListing(listed, *note, calendar);
                outcome->listed = std::move(listed);
            } catch (...) {
                // The list is read again instead.
            }
        },
        [this, alive = std::weak_ptr<bool>(alive_), note, isNew, journal, session = session_, base, outcome,
         done = std::move(done)]() mutable {
            if (alive.expired()) return;
            // Still writing until `writeLanded`: a save the caller begins
            // from `done` waits for this landing to finish.
            if (outcome->error) {
                auto refused = failure(FailureSeverity::blocked, "That note was not saved.",
                                       describeNotesError(outcome->error),
                                       "Copy the text somewhere safe and try again \u2014 it is still on screen.",
                                       note->body);
                mutateInPlace([&](NotesState& s) { s.lastFailure = std::move(refused); });
                done(nullptr);
                writeLanded();
                return;
            }
            // A read or search that landed while the write ran made the list
            // this one was put into out of date: it is read again.
            const auto& now = state();
            const bool current = outcome->listed && now.notes == base.notes && now.listing == base.listing &&
                                 now.matches == base.matches && now.matchedSearch == base.matchedSearch &&
                                 now.showsArchived == base.showsArchived;
            mutateInPlace([&](NotesState& s) {
                s.lastFailure.reset();
                if (current) {
                    s.notes = std::move(outcome->listed->notes);
                    s.listing = std::move(outcome->listed->listing);
                    s.matches = std::move(outcome->listed->matches);
                    s.matchedRows = std::move(outcome->listed->matchedRows);
                }
                if (s.editing && s.editing->id == note->id) {
                    s.editing->title = note->title;
                    s.editing->updatedAt = note->updatedAt;
                }
            });
            // What the list held before, the old copy of a long note among
            // it, is freed off the screen thread.
            retireOffScreen(*executor_, std::move(base), std::move(outcome));
            if (state().editing && state().editing->id == note->id) editingIsStored_ = true;
            if (!current)
                reload();
            else if (state().isSearching)
                refilter();  // a search under way matched the rows before this write
            // A span's write that lands after its note was closed with Done
            // is journaled by Done's own write, which follows it.
            if (journal == Journal::span && session == session_)
                journalWrite(*note, isNew);
            else if ((journal == Journal::asNew || journal == Journal::asEdited) && !writtenAtQuit(note))
                recordWrite(*note, journal == Journal::asNew);
            done(note);
            retireOffScreen(*executor_, std::move(note));
            writeLanded();
        });
}

void NotesModel::journalWrite(const Note& note, bool isNew) {
    if (journaled_ == note.id) return;
    journaled_ = note.id;
    recordWrite(note, isNew);
}

void NotesModel::recordWrite(const Note& note, bool isNew) {
    const auto description =
        note.meeting ? "notes from \u201C" + note.meeting->title + "\u201D" : "a note: " + note.title;
    if (!recordEvent_) return;
    recordEvent_(OrvelEvent{.id = OrvelEventID(newUUIDString()),
                            .kind = OrvelEventKind::userAction,
                            .summary = (isNew ? "Wrote " : "Edited ") + description,
                            .occurredAt = clock_->now(),
                            .actor = OrvelActor::user(),
                            .office = note.office,
                            .subject = std::nullopt,
                            .audit = AuditDetails{.action = isNew ? "note.create" : "note.update", .result = "saved"},
                            .failure = std::nullopt});
}

void NotesModel::saveEditing(Done done) {
    if (takeTyped_) takeTyped_();
    const auto& open = state().editing;
    if (!open) {
        if (done) done(true);
        return;
    }
    // Emptying a stored note is written; only a never-written blank note is
    // simply closed.
    if (text::isBlank(open->body) && !editingIsStored_) {
        discardEditing();
        if (done) done(true);
        return;
    }
    cancelTimer();
    // The editor closes now, whatever the note's length: the note leaves it
    // as it stands (moved, not copied) and is written once the write under
    // way, if any, has landed. Nothing typed after this reaches it.
    NotesClosing closing;
    closing.stored = editingIsStored_;
    closing.journaled = journaled_ == open->id;
    std::optional<Note> left;
    ++session_;
    mutateInPlace([&](NotesState& s) {
        left = std::exchange(s.editing, std::nullopt);
        s.autosave = NotesAutosave::idle();
    });
    closing.note = stamped(std::move(*left));
    closing.row = NotesListing::row(*closing.note, calendar_);
    closing.row.saveState = "Saving\u2026";
    const auto note = closing.note;
    mutateInPlace([&](NotesState& s) { s.closing.push_back(std::move(closing)); });
    unwritten_ = false;
    journaled_.reset();
    editingIsStored_ = false;
    shape_.reset();
    whenWritten([this, alive = std::weak_ptr<bool>(alive_), note, done = std::move(done)]() mutable {
        if (alive.expired()) return;
        // Its note may be open again meanwhile: the write goes on all the
        // same, as the one that writes what Done closed.
        const auto entry = pendingDone(note);
        if (!entry) {
            if (done) done(true);
            return;
        }
        // Journaled unless a write of its span landed before Done; no write
        // of the span had then landed, so it is new unless the store held it.
        // Quitting (or the session's save) may have stored it already.
        write(note, entry->journaled ? Journal::none : entry->stored ? Journal::asEdited : Journal::asNew,
              !writtenAtQuit(note),
              [this, alive, note, done = std::move(done)](std::shared_ptr<const Note> written) {
                  if (alive.expired()) return;
                  doneLanded(note, written != nullptr);
                  // The write's landing put the note into the list (or read
                  // the list again when it had changed meanwhile).
                  if (done) done(written != nullptr);
              });
    });
    // A note whose closing write failed while this one was open opens now.
    reopenFailed();
}

void NotesModel::reopenFailed() {
    if (state().editing) return;
    const auto& list = state().closing;
    auto at = std::find_if(list.begin(), list.end(), [](const NotesClosing& c) { return c.failed; });
    if (at != list.end()) reopenClosing(static_cast<std::size_t>(at - list.begin()));
}

std::optional<NotesClosing> NotesModel::pendingDone(const std::shared_ptr<const Note>& note) const {
    const auto same = [&](const NotesClosing& c) { return c.note == note; };
    const auto& list = state().closing;
    if (auto at = std::find_if(list.begin(), list.end(), same); at != list.end()) return *at;
    if (auto at = std::find_if(reopened_.begin(), reopened_.end(), same); at != reopened_.end()) return *at;
    return std::nullopt;
}

bool NotesModel::writtenAtQuit(const std::shared_ptr<const Note>& note) const {
    return std::find(writtenAtQuit_.begin(), writtenAtQuit_.end(), note) != writtenAtQuit_.end();
}

void NotesModel::doneLanded(const std::shared_ptr<const Note>& note, bool written) {
    std::erase(writtenAtQuit_, note);
    const auto& list = state().closing;
    const auto same = [&](const NotesClosing& c) { return c.note == note; };
    if (auto at = std::find_if(list.begin(), list.end(), same); at != list.end()) {
        const auto place = static_cast<std::size_t>(at - list.begin());
        mutateInPlace([&](NotesState& s) {
            if (written) {
                s.closing.erase(s.closing.begin() + static_cast<std::ptrdiff_t>(place));
            } else {
                s.closing[place].failed = true;
                s.closing[place].row.saveState = "Not saved";
                s.closing[place].row.saveFailed = true;
            }
        });
        if (!written) reopenFailed();
        return;
    }
    auto at = std::find_if(reopened_.begin(), reopened_.end(), same);
    if (at == reopened_.end()) return;
    const auto entry = *at;
    reopened_.erase(at);
    const bool open = state().editing && state().editing->id == note->id;
    if (written) {
        if (open && !unwritten_) setAutosave(NotesAutosave::saved(note->updatedAt));
        return;
    }
    // The entry this write owed falls to what writes the note next: a later
    // Done of it, or the open note's span.
    const auto sameNote = [&](const NotesClosing& c) { return c.note->id == note->id; };
    if (!entry.journaled) {
        for (auto& later : reopened_)
            if (sameNote(later)) later.journaled = false;
        if (std::any_of(list.begin(), list.end(), [&](const NotesClosing& c) { return sameNote(c) && c.journaled; }))
            mutateInPlace([&](NotesState& s) {
                for (auto& later : s.closing)
                    if (sameNote(later)) later.journaled = false;
            });
        if (journaled_ == note->id) journaled_.reset();
    }
    if (open) {
        // The open note holds the only copy of this text now.
        unwritten_ = true;
        editingIsStored_ = entry.stored;
        ++edits_;
        setAutosave(NotesAutosave::failed());
        return;
    }
    // Closed with Done again: that write carries the text. Otherwise the
    // note opens again as any whose closing write failed.
    if (std::any_of(list.begin(), list.end(), sameNote) || std::any_of(reopened_.begin(), reopened_.end(), sameNote))
        return;
    auto failed = entry;
    failed.failed = true;
    failed.row.saveState = "Not saved";
    failed.row.saveFailed = true;
    mutateInPlace([&](NotesState& s) { s.closing.push_back(std::move(failed)); });
    reopenFailed();
}

void NotesModel::reopenClosing(std::size_t at) {
    auto closing = state().closing[at];
    mutateInPlace([&](NotesState& s) { s.closing.erase(s.closing.begin() + static_cast<std::ptrdiff_t>(at)); });
    // A note whose write is still under way may be in the store by now, so
    // emptying it is written.
    beginEditing(*closing.note, closing.stored || !closing.failed);
    if (closing.failed) {
        if (closing.journaled) journaled_ = closing.note->id;
        unwritten_ = true;
        ++edits_;
        setAutosave(NotesAutosave::failed());
        return;
    }
    // Its write is still under way, or waits for the one under way, and
    // goes on: it writes the text the editor opens with and journals the
    // note (unless its span did), so nothing is written or journaled again
    // until the owner types. A write that fails leaves the open note
    // unwritten (`doneLanded`); leaving the note waits for it like any write.
    journaled_ = closing.note->id;
    setAutosave(NotesAutosave::saving());
    reopened_.push_back(std::move(closing));
}

void NotesModel::discardEditing() {
    cancelTimer();
    // The note was opened again while its Done write was under way: the
    // write goes on, and the list shows it being saved again.
    if (state().editing && !reopened_.empty()) {
        const auto id = state().editing->id;
        std::vector<NotesClosing> back;
        std::erase_if(reopened_, [&](NotesClosing& c) {
            if (c.note->id != id) return false;
            back.push_back(std::move(c));
            return true;
        });
        if (!back.empty())
            mutateInPlace([&](NotesState& s) {
                for (auto& c : back) s.closing.push_back(std::move(c));
            });
    }
    unwritten_ = false;
    journaled_.reset();
    editingIsStored_ = false;
    closeEditing(true);
    reopenFailed();
}

void NotesModel::closeEditing(bool dropSweep) {
    const auto& now = state();
    if (!now.editing && now.autosave == NotesAutosave::idle() && !(dropSweep && now.lastSweep)) return;
    std::optional<Note> closed;
    ++session_;
    mutateInPlace([&](NotesState& s) {
        closed = std::exchange(s.editing, std::nullopt);
        s.autosave = NotesAutosave::idle();
        if (dropSweep) s.lastSweep.reset();
    });
    // A long note closed is freed off the screen thread.
    if (closed) releaseOffScreen(std::move(closed));
}

void NotesModel::flushBeforeQuit() {
    if (takeTyped_) takeTyped_();
    cancelTimer();
    if (!store_) return;
    struct Due {
        std::shared_ptr<const Note> note;
        bool journal;
        std::optional<bool> isNew;  // none: new when the list lacks it
    };
    // The notes closed with Done whose writes have not landed (a write
    // still queued on the pool is not made after this), those opened again
    // first, as older than any later Done of the same note, then the open note.
    std::vector<Due> due;
    const std::vector<NotesClosing>* lists[] = {&reopened_, &state().closing};
    for (const auto* list : lists)
        for (const auto& closing : *list)
            if (!writtenAtQuit(closing.note)) due.push_back({closing.note, !closing.journaled, !closing.stored});
    bool open = false;
    if (unwritten_ && state().editing && (!text::isBlank(state().editing->body) || editingIsStored_)) {
        due.push_back({stamped(*state().editing), journaled_ != state().editing->id, std::nullopt});
        open = true;
    }
    if (due.empty()) return;
    // A save of older text still on the pool is not made after these, and
    // one a worker is making finishes first.
    lane_->claim(++writeSequence_);
    const auto& list = *state().notes;
    std::shared_ptr<const Note> savedOpen;
    for (std::size_t i = 0; i < due.size(); ++i) {
        const auto& note = *due[i].note;
        const bool isNew = due[i].isNew.value_or(
            std::none_of(list.begin(), list.end(), [&](const Note& n) { return n.id == note.id; }));
        try {
            store_->save(note);
        } catch (...) {
            continue;  // the app is going; nothing is left to show the failure
        }
        const bool isOpen = open && i + 1 == due.size();
        if (isOpen) {
            unwritten_ = false;
            savedOpen = due[i].note;
        } else {
            // Its Done write, when it lands, neither saves nor journals it again.
            writtenAtQuit_.push_back(due[i].note);
        }
        try {
            // The open note's span is journaled now, and not by a write of
            // it that lands later.
            if (isOpen)
                journalWrite(note, isNew);
            else if (due[i].journal)
                recordWrite(note, isNew);
        } catch (...) {
            // The note is saved; a journal that cannot take the entry does not undo it.
        }
    }
    if (!savedOpen) return;
    // The session's save leaves the app running: the note written goes into
    // the list as any write's does, after a write of older text still under
    // way, so that reopening it shows this text. It counts as a write under
    // way from now on, so leaving the note waits for it; it begins from the
    // screen thread's queue, which a quitting app does not run again.
    // Nothing is saved again.
    auto putInList = [this, alive = std::weak_ptr<bool>(alive_), savedOpen, edits = edits_, session = session_] {
        if (alive.expired()) return;
        write(savedOpen, Journal::none, false, [this, alive, edits, session](std::shared_ptr<const Note> listed) {
            if (alive.expired() || !listed || session != session_ || edits != edits_ || unwritten_) return;
            setAutosave(NotesAutosave::saved(listed->updatedAt));
        });
    };
    if (writing_) {
        afterWrite_.push_back(std::move(putInList));
        return;
    }
    writing_ = true;
    executor_->post([this, alive = std::weak_ptr<bool>(alive_), putInList = std::move(putInList)] {
        if (alive.expired()) return;
        writing_ = false;
        putInList();
    });
}

// ---- Commitments and archiving ----

void NotesModel::findCommitments(std::function<void()> then) {
    auto finish = [then] {
        if (then) then();
    };
    const auto& open = state().editing;
    if (!open || text::isBlank(open->body)) return finish();
    if (!readForCommitments_) {
        if (state().lastSweep != CommitmentSweep::unavailable())
            mutateInPlace([](NotesState& s) { s.lastSweep = CommitmentSweep::unavailable(); });
        return finish();
    }
    // The reader found now is the one asked, even if another is attached meanwhile.
    auto reader = readForCommitments_;
    flush([this, alive = std::weak_ptr<bool>(alive_), reader, finish](bool flushed) {
        if (alive.expired()) return;
        if (!flushed || !state().editing) return finish();
        whenWritten([this, alive, reader, finish] {
            if (!state().editing) return finish();
            write(*state().editing, [this, alive, reader, finish](std::shared_ptr<const Note> written) {
                if (alive.expired()) return;
                if (!written) return finish();
                if (!state().isReadingForCommitments)
                    mutateInPlace([](NotesState& s) { s.isReadingForCommitments = true; });
                reader(*written, [this, alive, finish](CommitmentSweep sweep) {
                    if (alive.expired()) return;
                    if (state().lastSweep != sweep || state().isReadingForCommitments)
                        mutateInPlace([&](NotesState& s) {
                            s.lastSweep = std::move(sweep);
                            s.isReadingForCommitments = false;
                        });
                    finish();
                });
            });
        });
    });
}

void NotesModel::dismissSweep() {
    if (state().lastSweep) mutateInPlace([](NotesState& s) { s.lastSweep.reset(); });
}

void NotesModel::archive(const Note& note, Done done) {
    if (!store_) {
        if (done) done(false);
        return;
    }
    const auto at = clock_->now();
    auto error = std::make_shared<std::exception_ptr>();
    executor_->run(
        [store = store_, id = note.id, at, error] {
            try {
                store->archive(id, at);
            } catch (...) {
                *error = std::current_exception();
            }
        },
        [this, alive = std::weak_ptr<bool>(alive_), note, at, error, done = std::move(done)] {
            if (alive.expired()) return;
            if (*error) {
                auto refused = failure(FailureSeverity::degraded, "That note could not be archived.",
                                       describeNotesError(*error), "Try again. Nothing was changed.", std::nullopt);
                mutateInPlace([&](NotesState& s) { s.lastFailure = std::move(refused); });
                if (done) done(false);
                return;
            }
            // The open copy is archived too, so its next write keeps it so.
            if (state().editing && state().editing->id == note.id && state().editing->archivedAt != at)
                mutateInPlace([&](NotesState& s) { s.editing->archivedAt = at; });
            reload([this, alive, note, done] {
                if (alive.expired()) return;
                if (recordEvent_)
                    recordEvent_(OrvelEvent{
                        .id = OrvelEventID(newUUIDString()),
                        .kind = OrvelEventKind::userAction,
                        .summary = "Archived a note: " + note.title +
                                   ". It is hidden from the list and still in the Vault.",
                        .occurredAt = clock_->now(),
                        .actor = OrvelActor::user(),
                        .office = note.office,
                        .subject = std::nullopt,
                        .audit = AuditDetails{.action = "note.archive", .result = "archived"},
                        .failure = std::nullopt});
                if (done) done(true);
            });
        });
}

}  // namespace orvel
