/*
 * Checks how projects and tasks are turned into the text, chips and rows of the projects screen.
 * The first tests hand small entries or tasks built on the spot straight to the sentence, card and
 * row functions. The later ones load a model from an in-memory store and present it, as a task
 * menu or as the whole page. A page is computed afresh from the model's filters, the screen state,
 * an optional company lens and a fixed time, so those tests change one of these and present again.
 * The store has to be filled before the model loads, because the page shows what the model read.
 */
#include <gtest/gtest.h>

#include "OrvelCore/People/Company.h"
#include "OrvelUI/Projects/ProjectsPresenter.h"
#include "ProjectsFixtures.h"

namespace orvel::testing {
namespace {

using Kind = ProjectsRow::Kind;
// Zone and locale are pinned so that expected texts such as "Dec 18" do not depend on the machine
// running the tests.
const Calendar utc("UTC", "en_US");

// Files every given task under the project before pairing them, so a case can list bare tasks
// without repeating the project's id. Both arguments are taken by value, which leaves a caller's
// own task unchanged when it is used in several cases.
ProjectPortfolio::Entry entryOf(Project project, std::vector<NextAction> actions) {
    for (auto& a : actions) a.project = project.id;
    return ProjectPortfolio::Entry{std::move(project), std::move(actions)};
}

// The parts are sorted as finished text, count included, not by number or by name. "10 Acme" comes
// before "9 Beta" because '1' sorts before '9', although beta is passed first. In the last case "1
// Beta" and "1 Cyan" come before "2 Acme", which rules out both largest-first and alphabetical
// order by company.
TEST(ProjectsPresenterTest, TheHeldBackSentenceCountsPartsAndOrdersCompaniesAsPlainText) {
    const Holding acme{Office("acme"), "Acme", 10};
    const Holding beta{Office("beta"), "Beta", 9};
    struct Case {
        std::size_t projects;
        std::vector<Holding> projectHoldings;
        std::size_t unfiled;
        std::vector<Holding> unfiledHoldings;
        std::string sentence;
    } cases[] = {
        {0, {}, 0, {}, "Nothing from your other companies is being held back."},
        {1, {{Office("acme"), "Acme", 1}}, 0, {}, "Holding back one project: 1 Acme."},
        {19, {beta, acme}, 0, {}, "Holding back 19 projects: 10 Acme and 9 Beta."},
        // The two splits' counts for one office are added.
        {2, {{Office("acme"), "Acme", 2}}, 1, {{Office("acme"), "Acme", 1}},
         "Holding back 2 projects and one unfiled task: 3 Acme."},
        {1, {{Office("c"), "Cyan", 1}}, 3, {{Office("acme"), "Acme", 2}, {Office("b"), "Beta", 1}},
         "Holding back one project and 3 unfiled tasks: 1 Beta, 1 Cyan, and 2 Acme."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(projectsHeldSentence(c.projects, c.projectHoldings, c.unfiled, c.unfiledHoldings), c.sentence);
}

// The sentence depends on the tasks as well as on the stored status: a project stored as active
// but with no tasks is told it needs a next task or parking. Tasks that wait, or are deferred,
// change the answer in the same way.
TEST(ProjectsPresenterTest, StatusSentencesFollowTheDerivedStatus) {
    const Instant now = projectsNow;
    // Waits through its tag alone, with no person recorded. Placed ahead of Ann's task, it makes
    // the sentence "Waiting on someone else.", so the first waiting task decides the wording and
    // Ann is not searched for further down.
    auto waitingOnNobody = makeAction("w1", "First wait");
    waitingOnNobody.tags = {"Waiting"};
    auto waitingOnAnn = makeAction("w2", "Second wait");
    waitingOnAnn.blockedBy = "Ann";
    waitingOnAnn.sortOrder = 1;
    auto deferred = makeAction("d", "Later");
    deferred.deferUntil = now + 86400;
    struct Case {
        const char* name;
        ProjectPortfolio::Entry entry;
        std::string sentence;
    } cases[] = {
        {"one available", entryOf(makeProject("p", "P"), {makeAction("a", "A")}), "1 task you could do now."},
        {"two available", entryOf(makeProject("p", "P"), {makeAction("a", "A"), makeAction("b", "B")}),
         "2 tasks you could do now."},
        {"active with none", entryOf(makeProject("p", "P", "x", ProjectStatus::active), {}),
         "Nothing available to do, and nobody to wait for. Give it a next task or park it."},
        {"blocked by Ann", entryOf(makeProject("p", "P"), {waitingOnAnn}), "Ann. Not yours to move right now."},
        {"first waiting names nobody", entryOf(makeProject("p", "P"), {waitingOnNobody, waitingOnAnn}),
         "Waiting on someone else."},
        {"deferred", entryOf(makeProject("p", "P"), {deferred}), "Everything in it is deferred to a later date."},
        {"complete", entryOf(makeProject("p", "P", "x", ProjectStatus::complete), {}), "Finished."},
        {"abandoned", entryOf(makeProject("p", "P", "x", ProjectStatus::abandoned), {}), "Dropped."},
    };
    for (const auto& c : cases) EXPECT_EQ(statusSentence(c.entry, now), c.sentence) << c.name;
}

// The card is presented first with an overdue task in a restricted project, then with no tasks in
// a confidential one. An active project with nothing to do gets the "Stalled" chip in the caution
// tone, though its stored status is still active.
TEST(ProjectsPresenterTest, ACardShowsOverdueStalenessOnDeviceAndItsExpandButton) {
    const Instant now = projectsNow;
    auto late = makeAction("l", "Late");
    late.dueBy = now - 60;
    auto p = makeProject("p", "Launch", "homeOffice", ProjectStatus::active, Sensitivity::restricted);
    // Fifteen full days without activity is enough for the staleness line, and the number of days
    // is quoted in it.
    p.lastMeaningfulActivity = now - 15 * 86400;
    const auto card = presentProjectCard(entryOf(p, {late}), OfficeDirectory::builtInsOnly(), false, now);
    EXPECT_EQ(card.status, (ChipState{"Active", PaletteToken::vital, false}));
    EXPECT_EQ(card.overdue, (ChipState{"1 overdue", PaletteToken::alarm, false}));
    EXPECT_EQ(card.openText, "1 open");
    EXPECT_EQ(card.officeName, "Home Office");
    EXPECT_EQ(card.onDevice, (ChipState{"On device", PaletteToken::vital, false}));
    EXPECT_EQ(card.staleness, "· nothing has moved in 15 days");
    EXPECT_EQ(card.expandTitle, "Show 1 tasks");
    EXPECT_EQ(presentProjectCard(entryOf(p, {late}), OfficeDirectory::builtInsOnly(), true, now).expandTitle,
              "Hide tasks");

    // Three things differ from the first card: 14 quiet days instead of 15, confidential instead
    // of restricted, and no tasks. The staleness line, the "On device" chip and the expand button
    // are all expected to be absent, not present with empty text.
    p.lastMeaningfulActivity = now - 14 * 86400;
    p.sensitivity = Sensitivity::confidential;
    const auto quiet = presentProjectCard(entryOf(p, {}), OfficeDirectory::builtInsOnly(), false, now);
    EXPECT_FALSE(quiet.staleness);
    EXPECT_FALSE(quiet.onDevice);
    EXPECT_FALSE(quiet.expandTitle);  // nothing open
    EXPECT_EQ(quiet.status, (ChipState{"Stalled", PaletteToken::caution, true}));
    // With no activity recorded there is nothing to count days from, so the card leaves the line
    // out.
    p.lastMeaningfulActivity.reset();
    EXPECT_FALSE(presentProjectCard(entryOf(p, {}), OfficeDirectory::builtInsOnly(), false, now).staleness);
}

// A row has room for one chip, so the cases combine states to show which one wins. Completing a
// task removes its due date and its blocked chip, but a deferral chip stays.
TEST(ProjectsPresenterTest, TaskRowsShowDueDatesAndOneChip) {
    const Instant now = projectsNow;
    // Builds a plain task, lets the case alter it and returns the copy, so each table entry states
    // only what makes it different.
    auto with = [](auto change) {
        auto a = makeAction("t", "Call");
        change(a);
        return a;
    };
    // The fixed time falls on Dec 16, so two days later reads "Dec 18" and one day later "Dec 17,
    // 2026". One second past due is already overdue, even though the date shown is still today's.
    struct Case {
        const char* name;
        NextAction action;
        std::optional<std::string> due;
        PaletteToken dueTone;
        std::optional<ChipState> chip;
    } cases[] = {
        {"due later", with([&](NextAction& a) { a.dueBy = now + 2 * 86400; }), "Dec 18", PaletteToken::textTertiary,
         std::nullopt},
        {"overdue", with([&](NextAction& a) { a.dueBy = now - 1; }), "Dec 16", PaletteToken::alarm, std::nullopt},
        {"done and due", with([&](NextAction& a) {
             a.dueBy = now - 1;
             a.completedAt = now;
         }),
         std::nullopt, PaletteToken::textTertiary, std::nullopt},
        {"blocked beats deferred", with([&](NextAction& a) {
             a.blockedBy = "Ann";
             a.deferUntil = now + 86400;
         }),
         std::nullopt, PaletteToken::textTertiary, ChipState{"Ann", PaletteToken::cool, false}},
        {"complete and deferred", with([&](NextAction& a) {
             a.completedAt = now;
             a.deferUntil = now + 86400;
         }),
         std::nullopt, PaletteToken::textTertiary,
         ChipState{"Deferred to Dec 17, 2026", PaletteToken::textSecondary, false}},
        {"complete and blocked", with([&](NextAction& a) {
             a.completedAt = now;
             a.blockedBy = "Ann";
         }),
         std::nullopt, PaletteToken::textTertiary, std::nullopt},
    };
    for (const auto& c : cases) {
        // Names the case in the output of any expectation that fails in this pass of the loop.
        SCOPED_TRACE(c.name);
        const auto row = presentTaskRow(c.action, now, utc);
        EXPECT_EQ(row.due, c.due);
        // The tone matters only when a date is shown. For cases without one, the tone in the table
        // is a filler that is not compared.
        if (c.due) EXPECT_EQ(row.dueTone, c.dueTone);
        EXPECT_EQ(row.chip, c.chip);
        EXPECT_EQ(row.completionTip, c.action.isComplete() ? "Reopen" : "Complete");
        EXPECT_EQ(row.struck, c.action.isComplete());
    }
}

// The office filter matches neither project, and Zed is complete, yet both are offered as targets.
// Filing therefore works from all the projects in the portfolio, not from the rows currently on
// show.
TEST(ProjectsPresenterTest, TheMenuFilesUnderEveryProjectWhateverTheFilters) {
    ProjectsHarness h(std::make_shared<InMemoryTasks>(
        std::vector<Project>{makeProject("a", "Alpha"), makeProject("z", "Zed", "x", ProjectStatus::complete)},
        std::vector<NextAction>{}));
    h.load();
    h.model->setOfficeFilter(Office("elsewhere"));
    auto dated = makeAction("t", "Call");
    dated.dueBy = projectsNow;
    dated.isFlagged = true;
    const auto menu = presentTaskMenu(dated, h.model->portfolio());
    std::vector<std::string> titles;
    for (const auto& e : menu.entries) titles.push_back(e.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"Unflag", "Due today", "Clear due date", "", "File under", "",
                                                "Delete"}));
    EXPECT_TRUE(menu.entries.back().destructive);
    std::vector<std::string> targets;
    for (const auto& e : menu.fileUnder) targets.push_back(e.title);
    EXPECT_EQ(targets, (std::vector<std::string>{"Nothing — inbox", "Alpha", "Zed"}));
    // This task has no due date to clear, and its menu has six entries where the dated one has
    // seven.
    EXPECT_EQ(presentTaskMenu(makeAction("t", "Call"), h.model->portfolio()).entries.size(), 6u);
}

// A small store with one project of each interesting sort: available work, blocked work, another
// company's work, and a finished project whose only task is finished too. One Acme task is filed
// nowhere, so the inbox has something in it.
struct PageFixture : ::testing::Test {
    ProjectsHarness h{std::make_shared<InMemoryTasks>(
        std::vector<Project>{makeProject("a", "Alpha"), makeProject("b", "Blocked one"),
                             makeProject("acme1", "Acme launch", "acme"), makeProject("done", "Old", "chiefOfStaff",
                                                                                       ProjectStatus::complete)},
        std::vector<NextAction>{makeAction("1", "One", "a"), makeAction("w", "Wait", "b"),
                                makeAction("2", "Ship", "acme1", "acme"), makeAction("f", "Filed", "done"),
                                makeAction("u", "Loose acme", std::nullopt, "acme")})};
    ProjectsScreenState screen;

    // The tasks are changed in the store directly, behind the model's back, so this must happen
    // before the load or the page would show Bob's task as available and "Filed" as open. Beta is
    // registered as a company but owns no work, which lets tests enter it and also check that it
    // gets no office chip.
    void SetUp() override {
        auto blocked = *h.store->action(TaskID("w"));
        blocked.blockedBy = "Bob";
        h.store->save(blocked);
        auto finished = *h.store->action(TaskID("f"));
        finished.completedAt = projectsNow - 60;
        h.store->save(finished);
        OfficeDirectory offices;
        offices.add(Company{Office("acme"), "Acme", "", "", Sensitivity::internal, std::nullopt, false});
        offices.add(Company{Office("beta"), "Beta", "", "", Sensitivity::internal, std::nullopt, false});
        h.model->setOffices(offices);
        h.load();
    }
    // Reads the filters and the screen state at the moment of the call. A page taken earlier does
    // not follow later changes, so tests call this again after each one.
    ProjectsPageState page(std::optional<CompanyLens> lens = std::nullopt) {
        return presentProjectsPage(*h.model, screen, lens, projectsNow, utc);
    }
    // Gives exactly one string per row, in row order, so an index into the result is also an index
    // into the page's rows. Each case reads only the optional part that belongs to its kind. Tasks
    // listed under an expanded project are indented by two spaces, unlike those in the inbox or
    // among the held work.
    static std::vector<std::string> rowTexts(const ProjectsPageState& p) {
        std::vector<std::string> out;
        for (const auto& r : p.rows) {
            switch (r.kind) {
                case Kind::inboxHeader: out.push_back("inbox: " + r.subtitle); break;
                case Kind::task: out.push_back(std::string(r.nested ? "  " : "") + "task " + r.task->action.title); break;
                case Kind::project: out.push_back("project " + r.project->name); break;
                case Kind::message: out.push_back(r.title); break;
                case Kind::heldHeading: out.push_back("held: " + r.heading->caption); break;
            }
        }
        return out;
    }
    // Joins title and count and marks the selected chip with a star, as in "Blocked 1*".
    static std::vector<std::string> chipTexts(const ProjectsPageState& p) {
        std::vector<std::string> out;
        for (const auto& c : p.statusChips)
            out.push_back(c.title + " " + std::to_string(c.count) + (c.selected ? "*" : ""));
        return out;
    }
};

// The finished project is left out of both the rows and the count, so four stored projects give
// "All 3". The blocked project is listed ahead of the active ones.
TEST_F(PageFixture, TheListShowsChipsInboxAndCardsAndTheStatusFilterLeavesOneChip) {
    auto p = page();
    EXPECT_EQ(p.body, ProjectsPageState::Body::list);
    EXPECT_EQ(chipTexts(p), (std::vector<std::string>{"All 3*", "Active 2", "Blocked 1"}));
    std::vector<std::string> offices;
    for (const auto& c : p.officeChips) offices.push_back(c.title);
    EXPECT_EQ(offices, (std::vector<std::string>{"Every office", "Acme", "Chief of Staff"}));
    EXPECT_EQ(rowTexts(p), (std::vector<std::string>{"inbox: 1 not filed under a project yet.", "task Loose acme",
                                                     "project Blocked one", "project Acme launch", "project Alpha"}));
    EXPECT_FALSE(p.heldNote);

    // The counts are taken after filtering: "All" falls from 3 to 1 and the "Active" chip
    // disappears.
    h.model->setStatusFilter(ProjectStatus::blocked);
    EXPECT_EQ(chipTexts(page()), (std::vector<std::string>{"All 1", "Blocked 1*"}));
    // The status filter is still set, so both apply together and no project is left. Only the last
    // row is checked, since the message follows whatever else is listed.
    h.model->setOfficeFilter(Office("nowhere"));
    EXPECT_EQ(rowTexts(page()).back(), "Nothing matches those filters.");
}

// A finished project is normally hidden, so the filters must be cleared before it can be revealed.
// Expansion and the ring are both keyed by the project's id, "done", not by its name.
TEST_F(PageFixture, ARevealedProjectWithoutOpenTasksListsItsFinishedOnesAndRingsTheRow) {
    h.model->clearFiltersForReveal();
    screen.expanded.insert("done");
    screen.revealed = "done";
    const auto p = page();
    const auto texts = rowTexts(p);
    const auto at = std::find(texts.begin(), texts.end(), "project Old");
    ASSERT_NE(at, texts.end());
    EXPECT_EQ(*(at + 1), "  task Filed");
    // The position found among the texts is used on the rows themselves, which works because the
    // two lists run in step.
    const auto& card = p.rows[static_cast<std::size_t>(at - texts.begin())];
    EXPECT_TRUE(card.ringed);
    // The button counts open tasks, and there are none, so it is absent even though a finished
    // task is listed beneath the card.
    EXPECT_FALSE(card.project->expandTitle);
}

// Being inside Beta holds back Acme's work but leaves "Blocked one" and "Alpha" in place, although
// neither belongs to Beta. The sentence adds one Acme project and one unfiled Acme task into "2
// Acme".
TEST_F(PageFixture, InsideACompanyTheLensHoldsBackOtherCompaniesWork) {
    const auto beta = CompanyLens{Office("beta"), "Beta", "", projectsNow};
    auto p = page(beta);
    EXPECT_TRUE(p.officeChips.empty());
    ASSERT_TRUE(p.heldNote);
    EXPECT_EQ(p.heldNote->sentence, "Holding back one project and one unfiled task: 2 Acme.");
    // Every unfiled task is held: no inbox.
    EXPECT_EQ(rowTexts(p), (std::vector<std::string>{"project Blocked one", "project Alpha"}));
    // Held work is added below the ordinary rows under its own heading, tasks before projects. The
    // ordinary rows stay as they were.
    screen.isShowingHeld = true;
    EXPECT_EQ(rowTexts(page(beta)),
              (std::vector<std::string>{"project Blocked one", "project Alpha",
                                        "held: Held back while you are inside Beta. Nothing here is filed differently.",
                                        "task Loose acme", "project Acme launch"}));
    // Only held projects on show: the message names the company.
    h.model->setOfficeFilter(Office("acme"));
    EXPECT_EQ(rowTexts(page(beta)).front(), "No projects belong to Beta.");
}

// Each state gets a harness of its own, and only the screen state comes from the fixture. A failed
// read must not look like an empty list, or the user would be told that there are no projects when
// they simply could not be read.
TEST_F(PageFixture, TheStateRegionTellsUnopenedUnreadAndEmptyApart) {
    // Built with false and not loaded, so the page reports that it is not ready. The quick-add
    // hint is still filled in from the draft title.
    ProjectsHarness closed(std::make_shared<InMemoryTasks>(), false);
    closed.model->setDraftTitle("x");
    auto p = presentProjectsPage(*closed.model, screen, std::nullopt, projectsNow, utc);
    EXPECT_EQ(p.body, ProjectsPageState::Body::notReady);
    EXPECT_EQ(p.quickAddHint, "↩ to add — it lands in the inbox");

    ProjectsHarness empty;
    empty.load();
    p = presentProjectsPage(*empty.model, screen, std::nullopt, projectsNow, utc);
    EXPECT_EQ(p.body, ProjectsPageState::Body::empty);
    EXPECT_EQ(p.bodyLines.front(), "No projects or tasks yet.");

    ProjectsHarness broken;
    // The failure has to be set before the load, because it is the load's read that must fail.
    broken.store->failWith("gone");
    broken.load();
    p = presentProjectsPage(*broken.model, screen, std::nullopt, projectsNow, utc);
    EXPECT_EQ(p.body, ProjectsPageState::Body::unread);
    EXPECT_EQ(p.failureSummary, "Orvel could not read your projects.");
}

}  // namespace
}  // namespace orvel::testing
