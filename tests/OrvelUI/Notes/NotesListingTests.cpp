#include <gtest/gtest.h>

#include "NotesFixtures.h"
#include "OrvelUI/Notes/NotesPresenter.h"
#include "Support/FixedClock.h"
#include "Support/SplitExecutor.h"

namespace orvel::testing {
namespace {

// The rows and the search run as jobs: the split executor holds each
// continuation, so what the list shows meanwhile can be looked at.
struct NotesListingFixture : ::testing::Test {
    std::shared_ptr<SplitExecutor> executor = std::make_shared<SplitExecutor>();
    std::shared_ptr<ManualScheduler> clock = std::make_shared<ManualScheduler>();
    std::shared_ptr<FlakyNotes> store = std::make_shared<FlakyNotes>();
    Calendar calendar{"UTC", "en_US"};
    NotesModel model{[](const OrvelEvent&) {}, executor, clock, clock, calendar};

    void stored(const std::string& body, const char* when) {
        auto note = NotesModel::makeNew(at(when), std::nullopt);
        note.body = body;
        note.title = Note::derivedTitle(body, 60);
        note.updatedAt = at(when);
        store->inner.save(note);
    }
    NotesListContent list() const { return presentNotesList(model.state(), calendar); }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& row : *list().rows) out.push_back(row.title);
        return out;
    }
    void landAll() {
        while (executor->pendingJobs() > 0 || executor->heldContinuations() > 0) executor->runAll();
    }
};

TEST_F(NotesListingFixture, TheRowsAreMadeWithTheReadAndTheListSaysItIsReadingMeanwhile) {
    stored("Boardroom seating", "2026-03-04T10:00:00Z");
    stored("Caf\u00E9 order", "2026-03-05T10:00:00Z");
    model.attach(store);
    ASSERT_TRUE(executor->runJob());
    // The read and the rows are done; the screen has not been given them.
    EXPECT_EQ(list().body, NotesListContent::Body::reading);
    EXPECT_EQ(list().readingCaption, "Reading\u2026");
    ASSERT_TRUE(executor->runContinuation());
    EXPECT_EQ(list().body, NotesListContent::Body::rows);
    EXPECT_FALSE(list().readingCaption);
    ASSERT_EQ(list().rows->size(), 2u);
    EXPECT_EQ((*list().rows)[0].date, "Mar 5");  // newest first, formatted with the read
    EXPECT_EQ(model.state().listing->foldedTitles[0], "cafe order");
}

TEST_F(NotesListingFixture, AReadOvertakenByANewerOneIsDropped) {
    stored("First note", "2026-03-04T10:00:00Z");
    model.attach(store);
    landAll();
    stored("Second note", "2026-03-05T10:00:00Z");
    model.reload();
    ASSERT_TRUE(executor->runJob());  // the older read sees two notes
    stored("Third note", "2026-03-06T10:00:00Z");
    model.reload();
    ASSERT_TRUE(executor->runJob());  // the newer one three
    ASSERT_TRUE(executor->runContinuation(1));
    EXPECT_TRUE(model.state().isLoading == false);
    ASSERT_TRUE(executor->runContinuation(0));  // the older read lands last and is dropped
    EXPECT_EQ(titles(), (std::vector<std::string>{"Third note", "Second note", "First note"}));
    EXPECT_FALSE(model.state().isLoading);
}

TEST_F(NotesListingFixture, EachKeyIsMatchedAsAJobAndTheNewestSearchWins) {
    stored("Board agenda", "2026-03-04T10:00:00Z");
    stored("Boat trip", "2026-03-05T10:00:00Z");
    stored("Garden plan", "2026-03-06T10:00:00Z");
    model.attach(store);
    landAll();

    model.setSearch("bo");
    // The search echoes at once; the rows stay as they were until the match lands.
    EXPECT_EQ(model.state().search, "bo");
    EXPECT_EQ(list().readingCaption, "Reading\u2026");
    EXPECT_EQ(titles().size(), 3u);
    model.setSearch("boar");
    executor->runJobsThenContinuationsNewestFirst();  // "boar" lands, then the stale "bo"
    EXPECT_EQ(titles(), (std::vector<std::string>{"Board agenda"}));
    EXPECT_FALSE(list().readingCaption);

    // Accents and case are ignored, as everywhere the notes are searched.
    model.setSearch("  B\u00D6AT ");
    landAll();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Boat trip"}));
    // An emptied search shows every row at once.
    model.setSearch("");
    EXPECT_EQ(executor->pendingJobs(), 0u);
    EXPECT_EQ(titles().size(), 3u);
    model.setSearch("zebra");
    landAll();
    EXPECT_EQ(list().body, NotesListContent::Body::empty);
    EXPECT_EQ(list().emptyTitle, "Nothing matches that.");
}

TEST_F(NotesListingFixture, AWrittenNoteTakesItsPlaceInTheRowsAndTheMatches) {
    stored("Board agenda", "2026-03-04T10:00:00Z");
    stored("Garden plan", "2026-03-05T10:00:00Z");
    stored("Board minutes", "2026-03-06T10:00:00Z");
    model.attach(store);
    landAll();
    model.setSearch("board");
    landAll();
    ASSERT_EQ(titles(), (std::vector<std::string>{"Board minutes", "Board agenda"}));

    // The garden note now names the board; a new note does too.
    const auto garden = model.state().notes->at(1);
    model.open(garden);
    landAll();
    clock->advance(1);
    model.edited("Garden plan for the board", std::nullopt);
    model.flush();
    landAll();
    model.startNew();
    landAll();
    clock->advance(1);
    model.edited("Board dinner", std::nullopt);
    model.flush();
    landAll();
    model.discardEditing();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Board dinner", "Board minutes", "Garden plan for the board",
                                                  "Board agenda"}));
    // And out again: an edit that drops the word leaves the matches.
    model.open(model.state().notes->at(0));
    landAll();
    clock->advance(1);
    model.edited("Dinner", std::nullopt);
    model.flush();
    landAll();
    model.discardEditing();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Board minutes", "Garden plan for the board", "Board agenda"}));
    // The matches kept in step are those a search over the rows finds.
    std::vector<std::string> searched;
    for (auto i : model.state().listing->matching("board")) searched.push_back(model.state().listing->rows[i].title);
    EXPECT_EQ(titles(), searched);
}

TEST_F(NotesListingFixture, AWriteLandingWhileASearchRunsIsSearchedAgain) {
    stored("Board agenda", "2026-03-04T10:00:00Z");
    model.attach(store);
    landAll();
    model.startNew();
    landAll();
    model.edited("Board dinner", std::nullopt);
    model.flush();
    ASSERT_EQ(executor->pendingJobs(), 1u);  // the save
    model.setSearch("dinner");                // its match is queued behind the save
    landAll();
    model.discardEditing();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Board dinner"}));
    EXPECT_FALSE(model.state().isSearching);
}

}  // namespace
}  // namespace orvel::testing
