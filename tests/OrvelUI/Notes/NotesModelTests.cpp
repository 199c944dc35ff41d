#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "NotesFixtures.h"
#include "OrvelUI/Notes/NotesPresenter.h"
#include "Support/SplitExecutor.h"

namespace orvel::testing {
namespace {

using Case = NotesAutosave::Case;

MeetingLink board(Instant at, std::string id = "ev-1") {
    return MeetingLink{CalendarEventID(std::move(id)), "Board sync", at, Office::kivara()};
}

TEST_F(NotesFixture, ABurstOfEditsIsWrittenOnce1Point2SecondsAfterTheLast) {
    attach();
    model.startNew();
    executor->runAll();
    Instant lastEdit;
    for (int i = 1; i <= 5; ++i) {
        lastEdit = clock->now();
        model.edited(std::string("Call the bank ") + std::to_string(i), std::nullopt);
        clock->advance(0.5);
        executor->runAll();
    }
    EXPECT_EQ(store->saves, 0);
    EXPECT_EQ(s().autosave.kind, Case::pending);
    clock->advance(0.69);
    executor->runAll();
    EXPECT_EQ(store->saves, 0);
    clock->advance(0.02);
    EXPECT_EQ(s().autosave.kind, Case::saving);
    executor->runAll();
    EXPECT_EQ(store->saves, 1);
    EXPECT_EQ(s().autosave, NotesAutosave::saved(lastEdit + 1.2));
    ASSERT_EQ(s().notes->size(), 1u);
    EXPECT_EQ(s().notes->front().body, "Call the bank 5");
    EXPECT_EQ(s().editing->title, "Call the bank 5");
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].summary, "Wrote a note: Call the bank 5");
    EXPECT_EQ(journal[0].audit, (AuditDetails{.action = "note.create", .result = "saved"}));
    EXPECT_EQ(journal[0].kind, OrvelEventKind::userAction);
    EXPECT_EQ(journal[0].office, Office::chiefOfStaff());
}

TEST_F(NotesFixture, AnEditRepeatingTheNoteChangesNothingAndTheDelayInForceIsTheEditsOwn) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("One", std::nullopt);
    clock->advance(1.0);
    model.setAutosaveDelay(5);
    model.edited("One", NoteFormatting{});  // empty formatting clamps to none: the same note
    clock->advance(0.21);
    executor->runAll();
    EXPECT_EQ(store->saves, 1);  // the first timer was neither restarted nor stretched
    model.edited("One two", std::nullopt);
    clock->advance(4.9);
    executor->runAll();
    EXPECT_EQ(store->saves, 1);
    clock->advance(0.2);
    executor->runAll();
    EXPECT_EQ(store->saves, 2);
}

TEST_F(NotesFixture, OneJournalEventPerEditingSpan) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("Plan\nthe offsite", std::nullopt);
    model.flush();
    executor->runAll();
    model.edited("Plan\nthe offsite in May", std::nullopt);
    model.flush();
    executor->runAll();
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create"}));
    model.saveEditing();
    executor->runAll();
    EXPECT_FALSE(s().editing);
    EXPECT_EQ(store->saves, 3);
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create"}));

    model.open(s().notes->front());
    executor->runAll();
    model.edited("Plan\nthe offsite in June", std::nullopt);
    model.flush();
    executor->runAll();
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create", "note.update"}));
    EXPECT_EQ(journal.back().summary, "Edited a note: Plan");
}

TEST_F(NotesFixture, AMeetingNoteStartsInTheMeetingsOfficeAndIsJournaledByItsMeeting) {
    attach();
    model.startNotes(board(clock->now()));
    executor->runAll();
    ASSERT_TRUE(s().editing);
    EXPECT_EQ(s().editing->office, Office::kivara());
    EXPECT_EQ(s().editing->sensitivity, Sensitivity::restricted);
    model.edited("Decisions", std::nullopt);
    model.flush();
    executor->runAll();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].summary, "Wrote notes from \u201CBoard sync\u201D");
}

TEST_F(NotesFixture, StartNotesForAMeetingPicksItsNewestLiveNote) {
    const auto t0 = clock->now();
    const auto older = stored("Older", t0, board(t0));
    const auto newerA = stored("Newer A", t0 + 60, board(t0));
    stored("Newer B", t0 + 60, board(t0));
    auto gone = stored("Archived", t0 + 120, board(t0, "ev-2"));
    store->inner.archive(gone.id, t0 + 130);
    attach();

    // Equal times: the one listed first wins; the store lists newest first, stable.
    model.startNotes(board(t0));
    executor->runAll();
    EXPECT_EQ(s().editing->id, newerA.id);

    // With text open nothing changes.
    model.startNotes(board(t0, "ev-2"));
    executor->runAll();
    EXPECT_EQ(s().editing->id, newerA.id);

    // A blank open note is replaced; only an archived note exists, so a new one starts.
    model.startNew();
    executor->runAll();
    model.startNotes(board(t0, "ev-2"));
    executor->runAll();
    EXPECT_NE(s().editing->id, gone.id);
    EXPECT_EQ(s().editing->meeting->eventID, CalendarEventID("ev-2"));
    EXPECT_TRUE(s().editing->body.empty());
    (void)older;
}

// Right after Done the meeting's note is still being written: asking for
// the meeting's notes opens it with its text, and no second note starts.
TEST_F(NotesFixture, StartNotesRightAfterDoneOpensTheNoteBeingWritten) {
    attach();
    model.startNotes(board(clock->now()));
    executor->runAll();
    model.edited("Decisions", std::nullopt);
    const auto id = s().editing->id;
    model.saveEditing();
    model.startNotes(board(clock->now()));
    executor->runAll();
    ASSERT_TRUE(s().editing);
    EXPECT_EQ(s().editing->id, id);
    EXPECT_EQ(s().editing->body, "Decisions");
    EXPECT_EQ(store->inner.notes(false).size(), 1u);
}

TEST_F(NotesFixture, ABlankNewNoteIsNeverWrittenButEmptyingAStoredNoteIs) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("  \n\t", std::nullopt);
    bool flushed = false;
    model.flush([&](bool ok) { flushed = ok; });
    executor->runAll();
    EXPECT_TRUE(flushed);
    EXPECT_EQ(s().autosave.kind, Case::idle);
    model.saveEditing();
    executor->runAll();
    EXPECT_FALSE(s().editing);
    EXPECT_EQ(store->saves, 0);
    EXPECT_TRUE(journal.empty());

    // The owner deletes every word of a stored note: the empty body is kept,
    // or the deleted text would come back.
    const auto note = stored("Private thought", clock->now());
    model.reload();
    executor->runAll();
    model.open(note);
    executor->runAll();
    model.edited("", std::nullopt);
    clock->advance(1.2);
    executor->runAll();
    EXPECT_EQ(store->inner.note(note.id)->body, "");
    EXPECT_EQ(store->inner.note(note.id)->title, "Untitled note");
    model.saveEditing();
    executor->runAll();
    EXPECT_EQ(store->inner.note(note.id)->body, "");
}

TEST_F(NotesFixture, WithoutAStoreTheTextStaysAndIsWrittenWhenTheVaultOpens) {
    model.startNew();
    executor->runAll();
    model.edited("Typed before the Vault opened", std::nullopt);
    clock->advance(1.2);
    executor->runAll();
    EXPECT_EQ(s().autosave.kind, Case::failed);
    ASSERT_TRUE(s().lastFailure);
    EXPECT_EQ(s().lastFailure->summary, "That note was not saved \u2014 the Vault is not open yet.");
    EXPECT_EQ(s().lastFailure->preservedInput, "Typed before the Vault opened");
    EXPECT_EQ(s().lastFailure->severity, FailureSeverity::blocked);

    // Nothing leaves the note while it cannot be written.
    const auto id = s().editing->id;
    model.startNew();
    model.open(NoteID("elsewhere"));
    executor->runAll();
    EXPECT_EQ(s().editing->id, id);

    // Opening the Vault writes it without another keystroke.
    attach();
    EXPECT_EQ(store->inner.note(id)->body, "Typed before the Vault opened");
    EXPECT_FALSE(s().lastFailure);
    EXPECT_EQ(s().autosave.kind, Case::saved);
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create"}));
    EXPECT_EQ(journal[0].summary.rfind("Wrote ", 0), 0u);
}

TEST_F(NotesFixture, ARefusedSaveKeepsTheTextUntilTheNextFlushWritesIt) {
    attach();
    model.startNew();
    executor->runAll();
    store->failSaves = true;
    model.edited("Keep me", std::nullopt);
    bool saved = true;
    model.saveEditing([&](bool ok) { saved = ok; });
    executor->runAll();
    EXPECT_FALSE(saved);
    EXPECT_TRUE(s().editing);
    EXPECT_EQ(s().autosave.kind, Case::failed);
    EXPECT_EQ(s().lastFailure->summary, "That note was not saved.");
    EXPECT_EQ(s().lastFailure->detail, "disk full");
    EXPECT_EQ(s().lastFailure->preservedInput, "Keep me");
    EXPECT_TRUE(journal.empty());

    store->failSaves = false;
    bool opened = false;
    model.startNew([&](bool ok) { opened = ok; });
    executor->runAll();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(s().lastFailure);
    EXPECT_EQ(store->inner.notes(false).size(), 1u);
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create"}));
}

TEST_F(NotesFixture, AnEditDuringAWriteStaysPendingWithItsOwnTimer) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("First", std::nullopt);
    clock->advance(1.2);  // the write is queued, not done
    model.edited("First and second", std::nullopt);
    executor->runAll();
    EXPECT_EQ(s().autosave.kind, Case::pending);
    EXPECT_EQ(s().editing->body, "First and second");
    EXPECT_EQ(s().editing->title, "First");  // the written title, the screen's body
    clock->advance(1.2);
    executor->runAll();
    EXPECT_EQ(store->inner.note(s().editing->id)->body, "First and second");
    EXPECT_EQ(s().autosave.kind, Case::saved);
}

TEST_F(NotesFixture, ArchivingTheOpenNoteKeepsItArchivedThroughTheNextAutosave) {
    const auto note = stored("Old plan", clock->now());
    attach();
    model.open(note);
    executor->runAll();
    model.edited("Old plan, revised", std::nullopt);
    model.archive(note);
    executor->runAll();
    EXPECT_TRUE(s().editing);  // archiving does not close the editor
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.archive"}));
    EXPECT_EQ(journal[0].summary, "Archived a note: Old plan. It is hidden from the list and still in the Vault.");
    clock->advance(1.2);
    executor->runAll();
    const auto kept = store->inner.note(note.id);
    EXPECT_EQ(kept->body, "Old plan, revised");
    EXPECT_TRUE(kept->isArchived());
    EXPECT_TRUE(s().notes->empty());

    store->failArchives = true;
    const auto other = stored("Other", clock->now());
    model.reload();
    executor->runAll();
    model.archive(other);
    executor->runAll();
    EXPECT_EQ(s().lastFailure->summary, "That note could not be archived.");
    EXPECT_EQ(journal.size(), 2u);  // the autosave's; none for the refused archive
}

TEST_F(NotesFixture, OpeningByIdAsksTheStoreAndSuchANoteCountsAsNew) {
    const auto note = stored("Hidden", clock->now());
    store->inner.archive(note.id, clock->now());
    attach();
    EXPECT_TRUE(s().notes->empty());
    model.open(note.id);
    executor->runAll();
    ASSERT_TRUE(s().editing);
    model.edited("Hidden, edited", std::nullopt);
    model.flush();
    executor->runAll();
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create"}));

    bool opened = true;
    model.open(NoteID("missing"), [&](bool ok) { opened = ok; });
    executor->runAll();
    EXPECT_FALSE(opened);
    EXPECT_EQ(s().editing->id, note.id);
}

TEST_F(NotesFixture, AReadFailureKeepsTheListAndShowsWhy) {
    stored("Kept", clock->now());
    attach();
    store->failReads = true;
    model.setShowsArchived(false);
    executor->runAll();
    EXPECT_EQ(s().notes->size(), 1u);
    EXPECT_EQ(s().lastFailure->summary, "Orvel could not read your notes.");
    EXPECT_EQ(s().lastFailure->severity, FailureSeverity::degraded);
    EXPECT_FALSE(s().isLoading);
    store->failReads = false;
    model.reload();
    executor->runAll();
    EXPECT_FALSE(s().lastFailure);
}

TEST_F(NotesFixture, FindingCommitmentsWritesTheNoteThenReadsIt) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("I will send the deck by Friday", std::nullopt);
    model.findCommitments();
    executor->runAll();
    EXPECT_EQ(s().lastSweep, CommitmentSweep::unavailable());
    EXPECT_EQ(store->saves, 0);

    std::function<void(CommitmentSweep)> answer;
    Note read;
    model.attachCommitments([&](const Note& n, std::function<void(CommitmentSweep)> done) {
        read = n;
        answer = std::move(done);
    });
    model.findCommitments();
    executor->runAll();
    EXPECT_TRUE(s().isReadingForCommitments);
    EXPECT_EQ(read.body, "I will send the deck by Friday");
    EXPECT_EQ(store->inner.note(read.id)->body, read.body);
    answer(CommitmentSweep::queued(1, 0));
    EXPECT_FALSE(s().isReadingForCommitments);
    EXPECT_EQ(s().lastSweep, CommitmentSweep::queued(1, 0));
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create"}));

    model.startNew();
    executor->runAll();
    EXPECT_FALSE(s().lastSweep);
}

TEST_F(NotesFixture, AttachingAMeetingOnlyChangesTheOpenCopy) {
    const auto a = stored("A", clock->now());
    const auto b = stored("B", clock->now() - 10);
    attach();
    model.open(a);
    executor->runAll();
    model.attachOpenNote(board(clock->now()));
    EXPECT_EQ(s().editing->office, Office::kivara());
    EXPECT_EQ(s().autosave.kind, Case::idle);
    model.open(b);
    executor->runAll();
    EXPECT_FALSE(store->inner.note(a.id)->meeting);
}

TEST_F(NotesFixture, QuittingWritesWhatIsStillUnwritten) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("Last words", std::nullopt);
    model.flushBeforeQuit();
    EXPECT_EQ(store->inner.notes(false).at(0).body, "Last words");
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create"}));
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

// The written note is put into the list off the screen thread, into the
// list as it stood when the write began; a read that landed meanwhile made
// that list out of date, so the list is read again and holds both.
TEST_F(NotesFixture, AWriteThatLandsAfterANewerReadKeepsWhatTheReadBrought) {
    const auto a = stored("Agenda", clock->now());
    attach();
    model.open(a);
    executor->runAll();
    model.edited("Agenda for Monday", std::nullopt);
    const auto b = stored("Budget", clock->now());  // written by another window
    model.reload();
    model.flush();
    ASSERT_TRUE(executor->runNext());  // the read lands first
    executor->runAll();
    ASSERT_EQ(s().notes->size(), 2u);
    std::vector<std::string> bodies;
    for (const auto& n : *s().notes) bodies.push_back(n.body);
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"Agenda for Monday", "Budget"}));
    ASSERT_TRUE(s().listing);
    EXPECT_EQ(s().listing->rows.size(), 2u);
    EXPECT_EQ(s().autosave.kind, Case::saved);
}

// A paste far longer than the new note it lands in leaves the open note's
// body room to type on: the key after it changes the body where it lies.
TEST_F(NotesFixture, AKeystrokeAfterALargePasteChangesTheBodyWhereItLies) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("Big note", std::nullopt);
    std::string body = "Big note\n";
    while (body.size() < 64 * 1024) body += "board deck hiring plan\n";
    model.edited(body, std::nullopt, {8, 0});
    const char* buffer = s().editing->body.data();
    model.edited(body + "x", std::nullopt, {body.size(), 0});
    EXPECT_EQ(s().editing->body.data(), buffer);
    EXPECT_EQ(s().editing->body, body + "x");
}

// An edit handed over with the bytes it kept changes only the rest; what it
// claims to have kept beyond either body is read whole.
TEST_F(NotesFixture, AnEditWithTheBytesItKeptChangesOnlyTheRest) {
    attach();
    model.startNew();
    executor->runAll();
    const auto bold = [](std::int64_t start, std::int64_t length) {
        return NoteFormatting{{{start, length, NoteFormatting::Style::bold}}, {}};
    };
    model.edited("Plan the offsite", std::nullopt);
    struct Step {
        const char* what;
        std::string body;
        std::optional<NoteFormatting> formatting;
        KeptBytes kept;
    };
    const std::vector<Step> steps{
        {"typing in the middle", "Plan the big offsite", std::nullopt, {9, 7}},
        {"a line broken before a mark past the end", "Plan\r\n the big offsite", bold(6, 99), {4, 16}},
        {"bold only", "Plan\r\n the big offsite", bold(0, 4), {22, 0}},
        {"kept more at the end than the body holds", "Plan", std::nullopt, {0, 22}},
        {"kept more at the start than the body held", "Plans", std::nullopt, {5, 0}},
        {"an accent joins the letter before", "Plan\u0301", bold(0, 9), {4, 0}},
    };
    for (const auto& step : steps) {
        model.edited(step.body, step.formatting, step.kept);
        EXPECT_EQ(s().editing->body, step.body) << step.what;
        EXPECT_EQ(s().editing->formatting, step.formatting ? step.formatting->clamped(step.body) : std::nullopt)
            << step.what;
        EXPECT_EQ(s().autosave.kind, Case::pending) << step.what;
    }
    clock->advance(1.2);
    executor->runAll();
    EXPECT_EQ(store->inner.note(s().editing->id)->body, "Plan\u0301");
    // The same body again, all of it kept: nothing to write.
    model.edited("Plan\u0301", bold(0, 4), {6, 0});
    EXPECT_EQ(s().autosave.kind, Case::saved);
}

// The open note is never copied for a change of the rest of the state: its
// body keeps its buffer through searches, reads, archiving and the rest,
// and a change that changes nothing tells no one.
TEST_F(NotesFixture, TheOpenNoteIsNotCopiedWhenTheRestOfTheStateChanges) {
    stored("Budget for the offsite", clock->now());
    const auto other = stored("Old plan", clock->now() - 10);
    const auto open = stored("Agenda\n" + std::string(4096, 'x'), clock->now() - 20);
    model.attachMeetings([](Instant at) { return std::vector<MeetingLink>{board(at)}; });
    attach();
    model.open(open);
    executor->runAll();
    const char* body = s().editing->body.data();
    int heard = 0;
    auto subscription = model.subscribe([&](const NotesState&) { ++heard; });
    struct Step {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    const std::vector<Step> steps{
        {"a search key", [&] { model.setSearch("bud"); }, true},
        {"its matches land", [&] { executor->runAll(); }, true},
        {"the same search", [&] { model.setSearch("bud"); }, false},
        {"the search cleared", [&] { model.setSearch(""); executor->runAll(); }, true},
        {"a read", [&] { model.reload(); executor->runAll(); }, true},
        {"archived notes shown", [&] { model.setShowsArchived(true); executor->runAll(); }, true},
        {"the same delay", [&] { model.setAutosaveDelay(1.2); }, false},
        {"another delay", [&] { model.setAutosaveDelay(2); }, true},
        {"today's meetings", [&] { model.loadMeetings(clock->now()); executor->runAll(); }, true},
        {"the same meetings", [&] { model.loadMeetings(clock->now()); executor->runAll(); }, false},
        {"tied to a meeting", [&] { model.attachOpenNote(board(clock->now())); }, true},
        {"tied to it again", [&] { model.attachOpenNote(board(clock->now())); }, false},
        {"commitments without a reader", [&] { model.findCommitments(); }, true},
        {"the sweep dismissed", [&] { model.dismissSweep(); }, true},
        {"dismissed again", [&] { model.dismissSweep(); }, false},
        {"another note archived", [&] { model.archive(other); executor->runAll(); }, true},
        {"an archive refused", [&] { store->failArchives = true; model.archive(other); executor->runAll(); }, true},
        {"an edit written", [&] { model.edited(open.body + "!", std::nullopt); clock->advance(2); executor->runAll(); }, true},
    };
    for (const auto& step : steps) {
        heard = 0;
        step.act();
        EXPECT_EQ(heard > 0, step.changes) << step.what;
        EXPECT_EQ(s().editing->body.data(), body) << step.what;
    }
    EXPECT_EQ(s().editing->body, open.body + "!");
    EXPECT_EQ(s().editing->meeting, board(clock->now() - 2));
    EXPECT_EQ(s().autosave.kind, Case::saved);
}

// Saves of one note may finish in any order on the pool: the stored body
// ends as the owner's last text, and the state says saved only once that
// text is written, whichever write lands first.
TEST(NotesSaveOrder, AnOlderSaveNeverOverwritesANewerOne) {
    struct Order {
        const char* what;
        bool newestJobFirst, newestContinuationFirst;
    };
    for (const auto& order : {Order{"in order", false, false}, Order{"the newer save first", true, false},
                              Order{"the newer save first and lands last", true, true},
                              Order{"in order, landing reversed", false, true}}) {
        auto executor = std::make_shared<SplitExecutor>();
        auto clock = std::make_shared<ManualScheduler>();
        auto store = std::make_shared<FlakyNotes>();
        NotesModel model({}, executor, clock, clock);
        model.attach(store);
        model.startNew();
        executor->runAll();
        model.edited("Draft", std::nullopt);
        clock->advance(1.2);  // a save of "Draft" starts
        model.edited("Draft, then the rest", std::nullopt);
        clock->advance(1.2);  // the newer text is due while the first save runs
        for (;;) {
            const auto jobs = executor->pendingJobs(), held = executor->heldContinuations();
            if (jobs > 0)
                executor->runJob(order.newestJobFirst ? jobs - 1 : 0);
            else if (held > 0)
                executor->runContinuation(order.newestContinuationFirst ? held - 1 : 0);
            else
                break;
        }
        EXPECT_EQ(store->inner.note(model.editing()->id)->body, "Draft, then the rest") << order.what;
        EXPECT_EQ(model.state().autosave.kind, Case::saved) << order.what;
        EXPECT_EQ(clock->pendingTimers(), 0u) << order.what;
    }
}

// A new note open over a store whose saves run as jobs: the test lands
// them, and their continuations, in the order it chooses.
struct NotesSaveOrderFixture : ::testing::Test {
    std::shared_ptr<SplitExecutor> executor = std::make_shared<SplitExecutor>();
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    std::shared_ptr<FlakyNotes> store = std::make_shared<FlakyNotes>();
    NotesModel model{{}, executor, clock, clock};

    void SetUp() override {
        model.attach(store);
        model.startNew();
        executor->runAll();
    }
};

// "Not saved yet" stands only while something is due to write the text: a
// timer, or a write that waits for the one running.
TEST_F(NotesSaveOrderFixture, PendingTextAlwaysHasAWriteDue) {
    model.edited("One", std::nullopt);
    clock->advance(1.2);
    model.edited("One two", std::nullopt);
    bool flushed = false;
    model.flush([&](bool ok) { flushed = ok; });  // opening another note asks for it now
    EXPECT_EQ(executor->pendingJobs(), 1u);        // behind the save running
    executor->runAll();
    EXPECT_TRUE(flushed);
    EXPECT_EQ(store->inner.note(model.editing()->id)->body, "One two");
    EXPECT_EQ(model.state().autosave.kind, Case::saved);

    // Typed on during a save, with no flush asked: the edit's timer stays.
    model.edited("One two three", std::nullopt);
    clock->advance(1.2);
    model.edited("One two three four", std::nullopt);
    executor->runAll();
    EXPECT_EQ(model.state().autosave.kind, Case::pending);
    EXPECT_EQ(clock->pendingTimers(), 1u);
    clock->advance(1.2);
    executor->runAll();
    EXPECT_EQ(store->inner.note(model.editing()->id)->body, "One two three four");
    EXPECT_EQ(model.state().autosave.kind, Case::saved);
}

// A save begun from a write's own landing (a flush's caller writing again,
// as finding commitments does) is still the one write under way: the next
// one waits for it.
TEST_F(NotesSaveOrderFixture, ASaveBegunAsAWriteLandsIsWaitedFor) {
    model.edited("One", std::nullopt);
    model.flush([&](bool) {
        model.edited("One two", std::nullopt);
        model.flush();
    });
    executor->runJob(0);
    executor->runContinuation(0);  // the first lands and begins the second
    model.edited("One two three", std::nullopt);
    model.flush();  // waits behind the second, or else may be overwritten by it
    while (executor->pendingJobs() > 0 || executor->heldContinuations() > 0) {
        const auto jobs = executor->pendingJobs();
        if (jobs > 0)
            executor->runJob(jobs - 1);
        else
            executor->runContinuation(0);
    }
    EXPECT_EQ(store->inner.note(model.editing()->id)->body, "One two three");
    EXPECT_EQ(model.state().autosave.kind, Case::saved);
    // Each write was made after the one before it landed: none was begun
    // beside another (and so none had to be passed over).
    EXPECT_EQ(store->saves, 3);
}

// Done on one note, then another opened while that save still runs: the
// save's landing closes the note it saved, not the one opened after it.
TEST_F(NotesSaveOrderFixture, ANoteOpenedWhileDoneIsSavingStaysOpen) {
    auto other = NotesModel::makeNew(clock->now(), std::nullopt);
    other.body = "The other note";
    store->inner.save(other);
    model.edited("First", std::nullopt);
    clock->advance(1.2);
    executor->runAll();  // written: nothing of it is unwritten
    bool saved = false;
    model.saveEditing([&](bool ok) { saved = ok; });  // Done: its save runs
    bool opened = false;
    model.open(other, [&](bool ok) { opened = ok; });  // meanwhile a search hit opens another
    executor->runAll();
    EXPECT_TRUE(saved);
    EXPECT_TRUE(opened);
    ASSERT_TRUE(model.editing());
    EXPECT_EQ(model.editing()->id, other.id);
    model.edited("The other note, edited", std::nullopt);
    clock->advance(1.2);
    executor->runAll();
    EXPECT_EQ(store->inner.note(other.id)->body, "The other note, edited");
}

// Done returns to the list at once while the note's write is held on the
// executor: the keys typed next (what the editor would hand on, had it
// stayed open) never reach the closed note, Ctrl+N starts a note at once
// and takes the next paragraph, and the write lands with the note as it
// stood at Done.
TEST_F(NotesSaveOrderFixture, DoneClosesAtOnceAndTheKeysTypedNextAreKept) {
    const std::string big = "Big note\n" + std::string(4096, 'x');
    model.edited(big, std::nullopt);
    const auto id = model.editing()->id;
    model.saveEditing();  // Done: the write waits on the executor
    EXPECT_FALSE(model.editing());
    if (model.editing()) model.edited(model.editing()->body + " typed after Done", std::nullopt);
    bool started = false;
    model.startNew([&](bool ok) { started = ok; });  // Ctrl+N, before the write lands
    EXPECT_TRUE(started);
    if (model.editing() && model.editing()->id != id) model.edited("alpha note", std::nullopt);
    executor->runAll();
    clock->advance(1.2);
    executor->runAll();
    const auto stored = store->inner.notes(false);
    ASSERT_EQ(stored.size(), 2u);
    // Whatever an editor showed is in the Vault: the big note as it stood at
    // Done (and any key it took afterwards), the paragraph in a note of its own.
    const auto kept = store->inner.note(id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->body.rfind(big, 0), 0u);
    EXPECT_EQ(kept->body.find("alpha note"), std::string::npos);
    const bool typedAfterDoneShown = kept->body.size() > big.size();
    EXPECT_FALSE(typedAfterDoneShown);
    auto other = std::find_if(stored.begin(), stored.end(), [&](const Note& n) { return n.id != id; });
    EXPECT_EQ(other->body, "alpha note");
}

// Another note asked for (a search hit, say) while the open one is being
// written: the editor still shows the open note and takes keys until the
// write lands; those keys are written before it is left.
TEST_F(NotesSaveOrderFixture, KeysTypedWhileANoteIsLeftAreWrittenBeforeTheNextOpens) {
    auto other = NotesModel::makeNew(clock->now(), std::nullopt);
    other.body = "The other note";
    store->inner.save(other);
    model.edited("One", std::nullopt);
    const auto id = model.editing()->id;
    bool opened = false;
    model.open(other, [&](bool ok) { opened = ok; });
    ASSERT_EQ(model.editing()->id, id);  // its write runs
    model.edited("One two", std::nullopt);
    executor->runAll();
    EXPECT_TRUE(opened);
    EXPECT_EQ(model.editing()->id, other.id);
    EXPECT_EQ(store->inner.note(id)->body, "One two");
}

// Between Done and its write landing the list shows the note as being
// saved, in its row's place or first; a write that fails opens the note
// again with its text, at once when no other note is open, else once that
// one is closed, and its row says so meanwhile.
TEST_F(NotesSaveOrderFixture, ANoteClosedWithDoneShowsAsSavingAndAFailedWriteOpensItAgain) {
    const Calendar calendar("UTC", "en_US");
    model.edited("Board pack\nnumbers", std::nullopt);
    const auto first = model.editing()->id;
    model.saveEditing();
    auto rows = presentNotesList(model.state(), calendar).rows;
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].title, "Board pack");
    EXPECT_EQ((*rows)[0].saveState, "Saving\u2026");

    // Its write fails with the editor closed: the note opens again.
    store->failSaves = true;
    executor->runAll();
    ASSERT_TRUE(model.editing());
    EXPECT_EQ(model.editing()->body, "Board pack\nnumbers");
    EXPECT_EQ(model.state().autosave.kind, Case::failed);
    EXPECT_EQ(model.state().lastFailure->summary, "That note was not saved.");
    EXPECT_TRUE(model.state().closing.empty());

    // Done again, and a new note started before that write fails too: the
    // first waits, shown as not saved, until the new one is closed.
    model.saveEditing();
    bool failed = true;
    model.startNew();
    model.edited("Second", std::nullopt);
    executor->runAll();
    ASSERT_TRUE(model.editing());
    EXPECT_NE(model.editing()->id, first);
    ASSERT_EQ(model.state().closing.size(), 1u);
    EXPECT_EQ(model.state().closing[0].row.saveState, "Not saved");
    EXPECT_TRUE(model.state().closing[0].row.saveFailed);
    store->failSaves = false;
    model.saveEditing([&](bool ok) { failed = !ok; });
    ASSERT_TRUE(model.editing());
    EXPECT_EQ(model.editing()->id, first);
    executor->runAll();
    EXPECT_FALSE(failed);
    model.saveEditing();
    executor->runAll();
    EXPECT_FALSE(model.editing());
    EXPECT_EQ(store->inner.note(first)->body, "Board pack\nnumbers");
    EXPECT_EQ(store->inner.notes(false).size(), 2u);
    EXPECT_TRUE(model.state().closing.empty());
    EXPECT_FALSE(presentNotesList(model.state(), calendar).rows->front().saveState);
}

// While a note closed with Done is being written, a render whose rows did
// not change (a search key, before its matches land) hands on the same
// rows, so the list is not copied and compared on each key.
TEST_F(NotesSaveOrderFixture, TheRowsWithANoteBeingSavedAreMadeOnlyWhenTheyChange) {
    const Calendar calendar("UTC", "en_US");
    model.edited("Board pack", std::nullopt);
    model.saveEditing();
    const auto before = presentNotesList(model.state(), calendar).rows;
    model.setSearch("Bo");
    const auto after = presentNotesList(model.state(), calendar).rows;
    EXPECT_EQ(after.get(), before.get());
    ASSERT_EQ(after->size(), 1u);
    EXPECT_EQ((*after)[0].saveState, "Saving\u2026");
    executor->runAll();
    const auto landed = presentNotesList(model.state(), calendar).rows;
    ASSERT_EQ(landed->size(), 1u);
    EXPECT_FALSE((*landed)[0].saveState);
}

// Done while the span's first write is still under way: the two writes
// land in order and the span is journaled once.
TEST_F(NotesFixture, DoneDuringAnAutosaveJournalsTheSpanOnce) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("Plan", std::nullopt);
    clock->advance(1.2);  // the autosave's write is queued
    model.edited("Plan the offsite", std::nullopt);
    model.saveEditing();
    EXPECT_FALSE(s().editing);
    executor->runAll();
    EXPECT_EQ(store->inner.notes(false).at(0).body, "Plan the offsite");
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create"}));
    EXPECT_EQ(journal[0].summary, "Wrote a note: Plan the offsite");
}

// Quitting before Done's write lands writes the note, and the journal
// has it once.
TEST_F(NotesFixture, QuittingWritesANoteClosedWithDoneWhoseWriteHasNotLanded) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("Closed before quitting", std::nullopt);
    model.saveEditing();
    model.startNew();
    model.edited("Open at quitting", std::nullopt);
    model.flushBeforeQuit();
    model.flushBeforeQuit();  // a second stop writes nothing again
    const auto kept = store->inner.notes(false);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(store->saves, 2);
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create", "note.create"}));
}

// Quitting while a save of older text runs on a worker: the older save
// does not land over the text quitting wrote.
TEST_F(NotesSaveOrderFixture, QuittingDuringASaveKeepsTheNewestText) {
    model.edited("Before", std::nullopt);
    clock->advance(1.2);  // the save of "Before" is queued on the pool
    model.edited("Before quitting", std::nullopt);
    const auto id = model.editing()->id;
    model.flushBeforeQuit();
    EXPECT_EQ(store->inner.note(id)->body, "Before quitting");
    executor->runAllJobs();  // the pool finishes what it had
    EXPECT_EQ(store->inner.note(id)->body, "Before quitting");
}

// Quitting while a worker is inside the store saving older text: the quit
// waits for that save, so its own lands last.
TEST(NotesSaveOrder, QuittingWaitsForTheSaveAWorkerIsMaking) {
    struct SlowNotes final : NoteRepository {
        std::vector<Note> notes(bool archived) override { return inner.notes(archived); }
        std::optional<Note> note(const NoteID& id) override { return inner.note(id); }
        void save(const Note& note) override {
            if (note.body == "Before") {
                entered.set_value();
                release.wait();
            }
            inner.save(note);
        }
        void archive(const NoteID& id, Instant at) override { inner.archive(id, at); }
        InMemoryNotes inner;
        std::promise<void> entered;
        std::shared_future<void> release;
    };
    auto executor = std::make_shared<SplitExecutor>();
    auto clock = std::make_shared<ManualScheduler>();
    auto store = std::make_shared<SlowNotes>();
    std::promise<void> release;
    store->release = release.get_future().share();
    NotesModel model({}, executor, clock, clock);
    model.attach(store);
    model.startNew();
    executor->runAll();
    model.edited("Before", std::nullopt);
    clock->advance(1.2);
    model.edited("Before quitting", std::nullopt);
    const auto id = model.editing()->id;

    std::thread worker([&] { executor->runJob(0); });
    store->entered.get_future().wait();  // the older save is inside the store
    std::thread quitting([&] { model.flushBeforeQuit(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // room for a quit that does not wait
    release.set_value();
    worker.join();
    quitting.join();
    EXPECT_EQ(store->inner.note(id)->body, "Before quitting");
}


// The desktop session's save writes what is typed while the app goes on:
// the list then holds what it wrote, also when an autosave of older text
// was still under way or the note is left at once, so the note opens again
// with it and the next autosave writes on from it.
class NotesSessionSave : public NotesFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(NotesSessionSave, TheListHoldsWhatTheSessionsSaveWrote) {
    const bool olderWriteUnderWay = GetParam();
    attach();
    model.startNew();
    executor->runAll();
    model.edited("First", std::nullopt);
    clock->advance(1.2);
    if (!olderWriteUnderWay) executor->runAll();
    const auto id = model.editing()->id;
    model.edited("First and last words", std::nullopt);
    model.flushBeforeQuit();
    model.startNew();  // left at once, before anything lands
    executor->runAll();
    model.open(id);
    executor->runAll();
    ASSERT_TRUE(model.editing());
    EXPECT_EQ(model.editing()->body, "First and last words");
    model.edited("First and last words!", std::nullopt);
    clock->advance(1.2);
    executor->runAll();
    EXPECT_EQ(store->inner.note(id)->body, "First and last words!");
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create", "note.update"}));
}

INSTANTIATE_TEST_SUITE_P(OlderWrite, NotesSessionSave, ::testing::Bool());

// One journal entry per editing span and per Done, whenever the writes
// land: around the session's save (the app goes on; a write's landing runs
// after it) and when a note closed with Done opens again before its write
// lands. Each case types "Plan" into a new note; the last write is let land.
struct JournalOnceCase {
    const char* name;
    std::function<void(NotesFixture&)> steps;
    int saves;
};

void PrintTo(const JournalOnceCase& c, std::ostream* os) { *os << c.name; }

class NotesJournalOnce : public NotesFixture, public ::testing::WithParamInterface<JournalOnceCase> {};

TEST_P(NotesJournalOnce, OneEntryAndNoWriteWithNothingTyped) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("Plan", std::nullopt);
    const auto id = model.editing()->id;
    GetParam().steps(*this);
    executor->runAll();
    clock->advance(1.2);
    executor->runAll();
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create"}));
    EXPECT_EQ(store->saves, GetParam().saves);
    ASSERT_TRUE(store->inner.note(id));
    EXPECT_EQ(store->inner.note(id)->body, "Plan more");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NotesJournalOnce,
    ::testing::Values(
        JournalOnceCase{"SessionSaveWithAnAutosaveUnderWay",
                        [](NotesFixture& f) {
                            f.clock->advance(1.2);  // the autosave's write is queued
                            f.model.edited("Plan more", std::nullopt);
                            f.model.flushBeforeQuit();
                        },
                        1},
        JournalOnceCase{"SessionSaveWithDonesWriteUnderWay",
                        [](NotesFixture& f) {
                            f.model.edited("Plan more", std::nullopt);
                            f.model.saveEditing();
                            f.model.flushBeforeQuit();
                        },
                        1},
        JournalOnceCase{"AutosaveAfterASessionSave",
                        [](NotesFixture& f) {
                            f.model.flushBeforeQuit();
                            f.model.edited("Plan more", std::nullopt);
                        },
                        2},
        JournalOnceCase{"ReopenedAfterDoneWithoutTyping",
                        [](NotesFixture& f) {
                            f.model.edited("Plan more", std::nullopt);
                            f.model.saveEditing();
                            f.model.open(f.s().closing.at(0).note->id);
                            f.executor->runAll();
                        },
                        1},
        JournalOnceCase{"ReopenedWhileDonesWriteWaitsForAnAutosave",
                        [](NotesFixture& f) {
                            f.clock->advance(1.2);  // the autosave's write is queued
                            f.model.edited("Plan more", std::nullopt);
                            f.model.saveEditing();  // its write waits for the autosave's
                            f.model.open(f.s().closing.at(0).note->id);
                        },
                        2}),
    [](const ::testing::TestParamInfo<JournalOnceCase>& info) { return std::string(info.param.name); });

// A note opened again while its Done write waits, typed into and closed
// with Done again: quitting writes the later text last, and the discarded
// reopening of another note leaves its Done write shown as being saved.
TEST_F(NotesFixture, QuittingWritesTheLaterDoneOfANoteOpenedAgainLast) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("Plan", std::nullopt);
    const auto id = s().editing->id;
    model.saveEditing();
    model.open(id);
    model.edited("Plan more", std::nullopt);
    model.saveEditing();
    model.flushBeforeQuit();
    EXPECT_EQ(store->inner.note(id)->body, "Plan more");
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create"}));

    model.startNew();
    model.edited("Other", std::nullopt);
    const auto other = s().editing->id;
    model.saveEditing();
    model.open(other);
    model.discardEditing();
    ASSERT_EQ(s().closing.size(), 2u);
    EXPECT_EQ(s().closing.back().note->id, other);
    executor->runAll();
    EXPECT_TRUE(s().closing.empty());
    EXPECT_EQ(store->inner.note(other)->body, "Other");
    EXPECT_EQ(store->inner.note(id)->body, "Plan more");
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create", "note.create"}));
}

// Done's write fails while its note is open again: the open note holds the
// only copy, so it shows the failure and is written by the next flush.
TEST_F(NotesFixture, DonesWriteFailingWhileTheNoteIsOpenAgainLeavesItUnwritten) {
    attach();
    model.startNew();
    executor->runAll();
    model.edited("Closed", std::nullopt);
    model.saveEditing();
    const auto id = s().closing.at(0).note->id;
    store->failSaves = true;
    model.open(id);
    executor->runAll();
    ASSERT_TRUE(s().editing);
    EXPECT_EQ(s().autosave.kind, Case::failed);
    EXPECT_FALSE(store->inner.note(id));
    store->failSaves = false;
    bool flushed = false;
    model.flush([&](bool ok) { flushed = ok; });
    executor->runAll();
    EXPECT_TRUE(flushed);
    ASSERT_TRUE(store->inner.note(id));
    EXPECT_EQ(store->inner.note(id)->body, "Closed");
    EXPECT_EQ(actions(), (std::vector<std::string>{"note.create"}));
}

// Quick rounds on a stored note, each write held on the executor: open it
// from its row, type a word at the end, Done; three times before any write
// lands. Each reopening shows the newest text, and the writes, once they
// land, leave every word in the note once, in order.
TEST_F(NotesFixture, QuickRoundsOfDoneAndReopenKeepEveryWordOnce) {
    const auto note = stored("Big note\nboard deck", clock->now());
    attach();
    std::string expected = note.body;
    for (const std::string word : {"roundone", "roundtwo", "roundthree"}) {
        bool opened = false;
        model.open(note.id, [&](bool ok) { opened = ok; });  // a click on its "Saving…" row
        ASSERT_TRUE(opened) << word;
        ASSERT_TRUE(s().editing) << word;
        EXPECT_EQ(s().editing->body, expected) << "reopened before typing " << word;
        expected += " " + word;
        model.edited(expected, std::nullopt);
        model.saveEditing();
        ASSERT_FALSE(s().editing);
    }
    executor->runAll();
    clock->advance(1.2);
    executor->runAll();
    const auto kept = store->inner.notes(false);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].body, expected);
    EXPECT_TRUE(s().closing.empty());
    // The list shows the note as written.
    ASSERT_EQ(s().notes->size(), 1u);
    EXPECT_EQ(s().notes->front().body, expected);
}

}  // namespace
}  // namespace orvel::testing
