/*
 * Exercises keeping a quick thought as a note, and turning notes state into what the list and the
 * editor show. The capture tests call save, which queues its write on a hand-driven executor, so a
 * test decides when the write and its answer land; they then compare the model's state, the note
 * store and the journal. The presenter tests need no executor: they fill in a NotesState, pass it
 * with a UTC calendar and compare the content that comes back.
 */
#include <gtest/gtest.h>

#include "NotesFixtures.h"
#include "OrvelUI/Notes/NotesPresenter.h"
#include "OrvelUI/Notes/QuickCaptureModel.h"
#include "Support/FixedClock.h"
#include "Support/SplitExecutor.h"

namespace orvel::testing {
namespace {

// The model is declared last because its initializer uses the executor, the clock and the journal.
// Members are built in declaration order and destroyed in reverse, so the journal outlives the
// callback that writes to it. The store is left unattached, which lets a test also save before the
// vault is open.
struct CaptureFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    std::shared_ptr<FlakyNotes> store = std::make_shared<FlakyNotes>();
    std::vector<OrvelEvent> journal;
    QuickCaptureModel model{[this](const OrvelEvent& e) { journal.push_back(e); }, executor, clock};
};

TEST_F(CaptureFixture, AKeptCaptureIsARestrictedChiefOfStaffNoteAndOneJournalEvent) {
    model.attach(store);
    // The title comes from the first line that is not blank, cut at the end of a word: the 54
    // characters up to "before the" stay and an ellipsis stands for the rest. The body keeps the
    // text as typed, leading blank lines included.
    const std::string text = "\n  \nRemember to renew the lease on the workshop before the landlord raises it again\nsoon";
    model.setText(text);
    // Differs from the scheduler's own time, so the checks on updatedAt and occurredAt prove that
    // the instant handed to save is used, not a fresh reading of the clock.
    const auto now = clock->now() + 5;
    bool kept = false;
    model.save(now, [&](bool ok) { kept = ok; });
    executor->runAll();
    ASSERT_TRUE(kept);
    const auto notes = store->inner.notes(false);
    ASSERT_EQ(notes.size(), 1u);
    const auto& n = notes[0];
    EXPECT_EQ(n.body, text);
    EXPECT_EQ(n.title, "Remember to renew the lease on the workshop before the\u2026");
    EXPECT_EQ(n.office, Office::chiefOfStaff());
    EXPECT_EQ(n.sensitivity, Sensitivity::restricted);
    EXPECT_EQ(n.updatedAt, now);
    EXPECT_FALSE(n.formatting);
    EXPECT_EQ(model.state().text, "");
    EXPECT_EQ(model.state().savedTitle, n.title);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].summary, "Captured a thought: " + n.title);
    EXPECT_EQ(journal[0].audit, (AuditDetails{.action = "note.capture", .result = "saved"}));
    EXPECT_EQ(journal[0].occurredAt, now);
    EXPECT_EQ(presentQuickCapture(model.state()).kept, "Kept: " + n.title);
    model.dismissConfirmation();
    EXPECT_FALSE(model.state().savedTitle);
}

TEST_F(CaptureFixture, RefusedCapturesKeepTheWordsAndJournalNothing) {
    model.setText(" \n ");
    EXPECT_FALSE(presentQuickCapture(model.state()).canKeep);
    // Starts true, so a false can come only from the callback. The executor is not run before the
    // check, so blank text has to be answered inside save itself; it is refused without leaving a
    // failure to show.
    bool kept = true;
    model.save(clock->now(), [&](bool ok) { kept = ok; });
    EXPECT_FALSE(kept);
    EXPECT_FALSE(model.state().lastFailure);

    model.setText("Words");
    // No store is attached yet, so this failure too must be set at once, without an executor run.
    model.save(clock->now());
    ASSERT_TRUE(model.state().lastFailure);
    EXPECT_EQ(model.state().lastFailure->summary, "Not captured \u2014 the Vault is not open yet.");
    EXPECT_EQ(model.state().lastFailure->recoveryAction, "Your words are still here. Try again in a moment.");

    model.attach(store);
    store->failSaves = true;
    // This time the save reaches the store and fails there. The store's message goes into detail,
    // and the words survive twice: in the field and in the failure's preservedInput.
    model.save(clock->now());
    executor->runAll();
    EXPECT_EQ(model.state().lastFailure->summary, "Not captured.");
    EXPECT_EQ(model.state().lastFailure->detail, "disk full");
    EXPECT_EQ(model.state().lastFailure->preservedInput, "Words");
    EXPECT_EQ(model.state().text, "Words");
    EXPECT_TRUE(journal.empty());
}

TEST_F(CaptureFixture, ASecondKeepWhileOneIsWrittenIsRefused) {
    model.attach(store);
    model.setText("Once");
    int answers = 0, keptCount = 0;
    // Counts answers and successes apart. The bool adds 0 or 1, so one kept and one refused call
    // give 2 answers and a keptCount of 1.
    auto done = [&](bool ok) {
        ++answers;
        keptCount += ok;
    };
    model.save(clock->now(), done);
    EXPECT_FALSE(presentQuickCapture(model.state()).canKeep);
    // The first write is still queued here. This call must be refused but still answered, or its
    // caller would wait for good; if it were queued instead, runAll would write the same words
    // twice.
    model.save(clock->now(), done);
    executor->runAll();
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(keptCount, 1);
    EXPECT_EQ(store->inner.notes(false).size(), 1u);
    EXPECT_EQ(journal.size(), 1u);
}

// When the write lands, the kept words are taken off the front of the field, along with the
// whitespace after them: "Call Ana about the lease" leaves "about the lease". "Call Bo" does not
// begin with "Call Ana", so it is left whole.
TEST(QuickCaptureTyping, WordsTypedWhileTheCaptureIsWrittenStay) {
    struct Case {
        const char* name;
        std::string typedAfterKeep;  // the whole field when the write lands
        std::string left;
    };
    const std::vector<Case> cases{
        {"nothing more", "Call Ana", ""},
        {"went on typing", "Call Ana about the lease", "about the lease"},
        {"a new line", "Call Ana\n\nBuy stamps", "Buy stamps"},
        {"rewrote it", "Call Bo", "Call Bo"},
        {"emptied it", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto executor = std::make_shared<SplitExecutor>();
        auto clock = std::make_shared<ManualScheduler>();
        auto store = std::make_shared<FlakyNotes>();
        // The event callback is empty here; a capture must still be kept without one.
        QuickCaptureModel model{{}, executor, clock};
        model.attach(store);
        model.setText("Call Ana");
        model.save(clock->now());
        executor->runJob();  // written; its continuation not yet back
        model.setText(c.typedAfterKeep);
        executor->runAll();
        ASSERT_EQ(store->inner.notes(false).size(), 1u);
        EXPECT_EQ(store->inner.notes(false)[0].body, "Call Ana");
        EXPECT_EQ(model.state().text, c.left);
        EXPECT_EQ(model.state().savedTitle, std::optional<std::string>("Call Ana"));
    }
}

TEST(NotesPresenter, TheEmptyCardFollowsTheSearchAsTyped) {
    struct Row {
        std::string search;
        bool connected;
        NotesListContent::Body body;
        std::string title;
    };
    // Three spaces count as a search: the text is not trimmed before it picks "Nothing matches
    // that." over "No notes yet." Without a connection the list waits for the vault and has no
    // title.
    const std::vector<Row> rows{
        {"", false, NotesListContent::Body::waitingForVault, ""},
        {"", true, NotesListContent::Body::empty, "No notes yet."},
        {"   ", true, NotesListContent::Body::empty, "Nothing matches that."},
        {"zebra", true, NotesListContent::Body::empty, "Nothing matches that."},
    };
    for (const auto& r : rows) {
        NotesState s;
        s.search = r.search;
        s.isConnected = r.connected;
        const auto c = presentNotesList(s, Calendar("UTC", "en_US"));
        EXPECT_EQ(c.body, r.body) << r.search;
        EXPECT_EQ(c.emptyTitle, r.title) << r.search;
    }
    NotesState s;
    s.isConnected = true;
    EXPECT_EQ(presentNotesList(s, Calendar("UTC", "en_US")).emptyDetail,
              "Ctrl+N starts one. Nothing here asks for a title or a category first.");
}

TEST(NotesPresenter, RowsShowMemoryMeetingAndArchiveMarks) {
    const auto cal = Calendar("UTC", "en_US");
    auto a = NotesModel::makeNew(at("2026-03-04T10:00:00Z"), MeetingLink{CalendarEventID("e"), "Board sync", {}, {}});
    a.body = "Line";
    a.promotedTo = MemoryRecordID("m");
    auto b = NotesModel::makeNew(at("2026-03-05T10:00:00Z"), std::nullopt);
    b.archivedAt = at("2026-03-06T10:00:00Z");
    NotesState s;
    s.isConnected = true;
    // The rows follow the order of this vector: a comes first although b is the newer note.
    s.notes = std::make_shared<const std::vector<Note>>(std::vector<Note>{a, b});
    const auto c = presentNotesList(s, cal);
    ASSERT_EQ(c.rows->size(), 2u);
    EXPECT_TRUE((*c.rows)[0].inMemory);
    EXPECT_EQ((*c.rows)[0].meetingChip, "Board sync");
    EXPECT_EQ((*c.rows)[0].date, "Mar 4");
    EXPECT_EQ((*c.rows)[0].body, "Line");
    EXPECT_TRUE((*c.rows)[1].isArchived);
    EXPECT_FALSE((*c.rows)[1].canArchive);
    // An empty note gives a row with no body at all, not one with an empty string.
    EXPECT_FALSE((*c.rows)[1].body);
}

TEST(NotesPresenter, EditorRowsSaveStateSensitivityAndBanner) {
    const auto cal = Calendar("UTC", "en_US");
    // The time is joined to PM by U+202F, a narrow no-break space; an ordinary space would fail
    // the comparison.
    EXPECT_EQ(noteSaveStateText(NotesAutosave::saved(at("2026-12-16T15:05:00Z")), cal), "Saved 3:05\u202FPM");
    EXPECT_EQ(noteSaveStateText(NotesAutosave::failed(), cal), "Not saved \u2014 your words are still here");
    EXPECT_EQ(noteSaveStateText(NotesAutosave::idle(), cal), "");

    NotesState s;
    auto note = NotesModel::makeNew(at("2026-12-16T15:05:00Z"), std::nullopt);
    // This meeting is not in s.meetings, which is still empty, yet the editor can name it because
    // the link in the note carries its own title.
    note.meeting = MeetingLink{CalendarEventID("gone"), "Board sync", {}, {}};
    note.body = "  \n";
    // Takes a copy, so later changes have to go through s.editing; changing note would not reach
    // the presenter.
    s.editing = note;
    auto c = presentNoteEditor(s, cal);
    EXPECT_EQ(c.meetingLine, "From \u201CBoard sync\u201D");
    EXPECT_FALSE(c.canFindCommitments);
    EXPECT_EQ(c.sensitivityLine, "Restricted \u2014 stays on this device. No cloud model will ever see it.");

    s.editing->sensitivity = Sensitivity::internal;
    s.meetings = {MeetingLink{CalendarEventID("e1"), "Standup", at("2026-12-16T09:00:00Z"), {}}};
    s.lastSweep = CommitmentSweep::nothingFound();
    c = presentNoteEditor(s, cal);
    // One meeting gives two options: index 0 stands for no meeting, which the last check of this
    // test selects, and the meetings follow from index 1.
    ASSERT_EQ(c.meetingOptions.size(), 2u);
    EXPECT_EQ(c.meetingOptions[1].label, "Standup \u00B7 9:00\u202FAM");
    EXPECT_FALSE(c.selectedMeeting);  // the note's meeting is not today's
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(c.sensitivityLine.rfind("Internal \u2014 may be sent", 0), 0u);
    EXPECT_EQ(c.banner->symbol, "checkmark");
    s.editing->meeting.reset();
    EXPECT_EQ(presentNoteEditor(s, cal).selectedMeeting, 0u);
}

}  // namespace
}  // namespace orvel::testing
