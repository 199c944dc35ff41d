/*
 * Checks the projects model from the outside: what it lists and counts, what each edit leaves in
 * the store and the journal, and what it says when the store is missing or fails. Most tests load
 * a harness, call the model, run the executor and then compare the model's state with the store
 * behind it. An edit that succeeds is followed by a new read, so the list shown comes from the
 * store. A failure is put into the state together with any typed words, and the data already read
 * stays.
 */
#include <gtest/gtest.h>

#include "ProjectsFixtures.h"

namespace orvel::testing {
namespace {

using Done = ProjectsModel::Done;

// The harness keeps a store that the model has not been given, so the first part sees a model
// without one and the end can attach it.
TEST(ProjectsModelTest, WithoutAStoreNothingIsReadAndWritesFailAsNotOpenKeepingTypedWords) {
    ProjectsHarness h(std::make_shared<InMemoryTasks>(), false);
    auto& m = *h.model;
    EXPECT_FALSE(m.isReady());
    EXPECT_EQ(m.headline(), "Orvel has not opened the Vault yet, so nothing here has been read.");
    // A copy, so the comparison after reload() covers the whole state, including any loading flag.
    const auto before = m.state();
    m.reload();
    EXPECT_EQ(h.executor->pending(), 0u);
    EXPECT_EQ(m.state(), before);

    // The callback must be called even when nothing can be written, or whoever waits on it would
    // wait for good.
    EXPECT_EQ(h.write([](ProjectsModel& model, Done d) { model.toggleComplete(makeAction("t", "Call"), d); }), false);
    ASSERT_TRUE(m.state().failure);
    EXPECT_EQ(m.state().failure->summary, "Orvel could not save that change — the Vault is not open yet.");
    EXPECT_EQ(m.state().failure->recoveryAction, "Nothing was changed. Try again in a moment.");
    EXPECT_EQ(m.state().failure->severity, FailureSeverity::blocked);
    EXPECT_EQ(m.state().failure->kind, FailureKind::localService);

    m.setDraftTitle("  Buy stamps ");
    EXPECT_EQ(h.write([](ProjectsModel& model, Done d) { model.addAction(std::nullopt, d); }), false);
    // The words come back with their spaces, exactly as typed. Trimming is for the stored record
    // and not for text handed back to its writer.
    EXPECT_EQ(m.state().failure->preservedInput, "  Buy stamps ");
    EXPECT_EQ(m.state().failure->recoveryAction, "Your words are still here. Try again in a moment.");
    EXPECT_EQ(m.state().draftTitle, "  Buy stamps ");
    EXPECT_TRUE(h.events.empty());
    EXPECT_EQ(h.changes, 0);

    // Attaching makes the next load read.
    h.store->save(makeProject("p", "Launch"));
    // The project went into the store directly, so it can reach the portfolio only through a read.
    // Reads without a store did not count, which is why loadIfNeeded() still has one to do.
    m.attach(h.store);
    m.loadIfNeeded();
    h.executor->runAll();
    EXPECT_TRUE(m.state().hasRead);
    EXPECT_EQ(m.portfolio().entries.size(), 1u);
}

// The moving count is shown even at 0, while the waiting and stalled parts are left out when they
// are 0. In the full case A and A2 move, B waits and S has no task and is stalled; the five open
// tasks include the blocked one and the unfiled one.
TEST(ProjectsModelTest, TheHeadlineSumsUpTheWholePortfolio) {
    auto blocked = makeAction("w", "Wait", "b");
    // Waiting on a person takes project B out of the moving count, although its task is still
    // open.
    blocked.blockedBy = "Ann";
    struct Case {
        const char* name;
        std::vector<Project> projects;
        std::vector<NextAction> actions;
        std::string headline;
    } cases[] = {
        {"empty", {}, {}, "Nothing here yet. Import from OmniFocus in Settings, or add something below."},
        {"only an unfiled task", {}, {makeAction("u", "Loose")}, "0 moving · 1 open task"},
        {"moving, waiting and stalled",
         {makeProject("a", "A"), makeProject("a2", "A2"), makeProject("b", "B"), makeProject("s", "S")},
         {makeAction("1", "One", "a"), makeAction("2", "Two", "a2"), makeAction("3", "Three", "a2"), blocked,
          makeAction("u", "Loose")},
         "2 moving · 1 waiting on someone · 1 stalled · 5 open tasks"},
        {"no open task", {makeProject("s", "S")}, {}, "0 moving · 1 stalled · 0 open tasks"},
    };
    for (const auto& c : cases) {
        ProjectsHarness h(std::make_shared<InMemoryTasks>(c.projects, c.actions));
        h.load();
        EXPECT_EQ(h.model->headline(), c.headline) << c.name;
    }
}

// The finished project holds an open task, so the lookups at the end can show that its tasks are
// found too.
TEST(ProjectsModelTest, FiltersNarrowTheListButNotTheCounts) {
    auto done = makeProject("d", "Done", "chiefOfStaff", ProjectStatus::complete);
    ProjectsHarness h(std::make_shared<InMemoryTasks>(
        std::vector<Project>{makeProject("a", "Alpha", "homeOffice"), makeProject("b", "Beta"), done},
        std::vector<NextAction>{makeAction("1", "One", "a"), makeAction("2", "Two", "d"), makeAction("u", "Loose")}));
    h.load();
    auto& m = *h.model;
    auto names = [&] {
        std::vector<std::string> out;
        for (const auto* e : m.visible()) out.push_back(e->project.name);
        return out;
    };
    // Beta has no task and is therefore stalled, which puts it before Alpha.
    EXPECT_EQ(names(), (std::vector<std::string>{"Beta", "Alpha"}));  // stalled first
    m.setStatusFilter(ProjectStatus::complete);
    EXPECT_TRUE(names().empty());  // finished projects stay hidden without "Show finished"
    // The count is taken from everything that was read, so a filter can show 1 beside it while the
    // list itself is empty.
    EXPECT_EQ(m.count(ProjectStatus::complete, h.clock->now()), 1u);
    m.setShowsCompleted(true);
    // The status filter is still set, so showing finished projects brings in Done and leaves the
    // others out.
    EXPECT_EQ(names(), (std::vector<std::string>{"Done"}));
    m.setStatusFilter(std::nullopt);
    m.setOfficeFilter(Office("homeOffice"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha"}));

    // Drops the office filter and leaves finished projects showing, so a record to be revealed
    // cannot be hidden by either. All three projects are listed again.
    m.clearFiltersForReveal();
    EXPECT_EQ(names().size(), 3u);
    EXPECT_TRUE(m.state().showsCompleted);

    EXPECT_EQ(m.project(TaskID("2")), ProjectID("d"));  // a finished project's task
    // An unfiled task and an unknown one both answer with nothing, so the result alone does not
    // tell a caller whether the task exists.
    EXPECT_EQ(m.project(TaskID("u")), std::nullopt);    // the inbox
    EXPECT_EQ(m.project(TaskID("nowhere")), std::nullopt);
}

TEST(ProjectsModelTest, EachEditIsWrittenJournaledReadBackAndHandedOn) {
    // Starts out unflagged in spite of its name: it is the plain open task that the edits below
    // are made to.
    auto flagged = makeAction("t", "Call Ann", "p");
    auto complete = makeAction("t", "Call Ann", "p");
    // Completed a minute ago, so the same toggle that completes the plain task has to reopen this
    // one.
    complete.completedAt = projectsNow - 60;
    auto dated = makeAction("t", "Call Ann", "p");
    dated.dueBy = projectsNow;
    struct Case {
        const char* name;
        NextAction stored;
        std::function<void(ProjectsModel&, const NextAction&, Done)> edit;
        std::string sentence;
        std::string action;
        // Takes an optional because the deletion leaves no task to look at.
        std::function<void(const std::optional<NextAction>&)> check;
    } cases[] = {
        {"complete", flagged, [](auto& m, auto& a, Done d) { m.toggleComplete(a, d); }, "Completed \"Call Ann\".",
         "task.complete", [](const auto& t) { EXPECT_EQ(t->completedAt, projectsNow); }},
        {"reopen", complete, [](auto& m, auto& a, Done d) { m.toggleComplete(a, d); }, "Reopened \"Call Ann\".",
         "task.reopen", [](const auto& t) { EXPECT_FALSE(t->completedAt); }},
        {"flag", flagged, [](auto& m, auto& a, Done d) { m.setFlagged(a, true, d); }, "Flagged \"Call Ann\".",
         "task.flag", [](const auto& t) { EXPECT_TRUE(t->isFlagged); }},
        {"due", flagged,
         [](auto& m, auto& a, Done d) { m.setDue(a, at("2026-12-20T17:45:00Z"), d); },
         "Set \"Call Ann\" due Dec 20, 2026.", "task.due",
         [](const auto& t) { EXPECT_EQ(t->dueBy, at("2026-12-20T17:45:00Z")); }},
        {"clear due", dated, [](auto& m, auto& a, Done d) { m.setDue(a, std::nullopt, d); },
         "Cleared the due date on \"Call Ann\".", "task.due", [](const auto& t) { EXPECT_FALSE(t->dueBy); }},
        {"file", flagged, [](auto& m, auto& a, Done d) { m.move(a, ProjectID("q"), d); },
         "Filed \"Call Ann\" under Quarterly.", "task.file",
         [](const auto& t) {
             // Quarterly belongs to another office than the task, so an office copied over with
             // the project would show up here.
             EXPECT_EQ(t->project, ProjectID("q"));
             EXPECT_EQ(t->office, Office("chiefOfStaff"));  // the office stays
         }},
        {"unfile", flagged, [](auto& m, auto& a, Done d) { m.move(a, std::nullopt, d); },
         "Took \"Call Ann\" out of its project.", "task.file", [](const auto& t) { EXPECT_FALSE(t->project); }},
        {"delete", flagged, [](auto& m, auto& a, Done d) { m.deleteAction(a, d); }, "Deleted \"Call Ann\".",
         "task.delete", [](const auto& t) { EXPECT_FALSE(t); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store and journal for each case, so the single event and the single change counted
        // below belong to this edit.
        ProjectsHarness h(std::make_shared<InMemoryTasks>(
            std::vector<Project>{makeProject("p", "Launch"), makeProject("q", "Quarterly", "homeOffice")},
            std::vector<NextAction>{c.stored}));
        h.load();
        h.clock->advance(0);  // edits are stamped now
        EXPECT_EQ(h.write([&](ProjectsModel& m, Done d) { c.edit(m, c.stored, d); }), true);
        c.check(h.store->action(TaskID("t")));
        // The stored task was last modified an hour earlier, so this time can only come from the
        // edit. The deletion has no record left to check.
        if (auto t = h.store->action(TaskID("t"))) EXPECT_EQ(t->modifiedAt, projectsNow);
        ASSERT_EQ(h.events.size(), 1u);
        EXPECT_EQ(h.events[0].summary, c.sentence);
        EXPECT_EQ(h.events[0].kind, OrvelEventKind::userAction);
        EXPECT_EQ(h.events[0].actor, OrvelActor::user());
        EXPECT_EQ(h.events[0].audit, (AuditDetails{.action = c.action, .result = "saved"}));
        // Neither the load before the edit nor the read after it counts as a change.
        EXPECT_EQ(h.changes, 1);
        // Read back: the portfolio shows the store as it now is.
        std::size_t listed = h.model->portfolio().unfiled.size();
        // Unfiled tasks and those under projects are added up, since filing moves a task from one
        // list to the other without changing the total. After the deletion both sides are 0.
        for (const auto& e : h.model->portfolio().entries) listed += e.actions.size();
        EXPECT_EQ(listed, h.store->actions(true).size());
    }
}

TEST(ProjectsModelTest, NewRecordsTakeTheirOfficeFromTheProjectAndTheNameIsTrimmed) {
    // Its office and sensitivity both differ from what a task without a project gets, so inherited
    // values can be told from the fallback ones.
    auto other = makeProject("h", "Home things", "homeOffice", ProjectStatus::active, Sensitivity::internal);
    ProjectsHarness h(std::make_shared<InMemoryTasks>(std::vector<Project>{other}, std::vector<NextAction>{}));
    h.load();
    auto& m = *h.model;

    EXPECT_EQ(h.write([](ProjectsModel& model, Done d) { model.addProject("  Garden  ", Office("homeOffice"), d); }),
              true);
    const auto projects = h.store->projects(true);
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[1].name, "Garden");
    // A new project starts at the strictest level the tests use, without the caller having said
    // so.
    EXPECT_EQ(projects[1].sensitivity, Sensitivity::restricted);
    EXPECT_EQ(projects[1].status, ProjectStatus::active);
    EXPECT_EQ(h.events.back().summary, "Created the project \"Garden\" in Home Office.");
    EXPECT_EQ(h.events.back().audit->action, "project.create");

    struct Case {
        std::optional<std::string> project;
        std::string office;
        Sensitivity sensitivity;
    } cases[] = {{std::nullopt, "chiefOfStaff", Sensitivity::restricted},
                 {"h", "homeOffice", Sensitivity::internal},
                 {"gone", "chiefOfStaff", Sensitivity::restricted}};
    // A project id that matches nothing is kept on the task, while office and sensitivity fall
    // back to what an unfiled task gets.
    for (const auto& c : cases) {
        m.setDraftTitle(" Buy seeds\n");
        const auto id = c.project ? std::optional(ProjectID(*c.project)) : std::nullopt;
        EXPECT_EQ(h.write([&](ProjectsModel& model, Done d) { model.addAction(id, d); }), true);
        // Takes the last action the store returns as the one just added.
        const auto added = h.store->actions(true).back();
        EXPECT_EQ(added.title, "Buy seeds");
        EXPECT_EQ(added.project, id);
        EXPECT_EQ(added.office, Office(c.office));
        EXPECT_EQ(added.sensitivity, c.sensitivity);
        EXPECT_EQ(added.sortOrder, 0);
        // The field is emptied once the words are stored, which leaves it ready for the next case.
        EXPECT_EQ(m.state().draftTitle, "");
        EXPECT_EQ(h.events.back().summary, "Added \"Buy seeds\".");
    }
    EXPECT_EQ(m.portfolio().unfiled.size(), 1u);  // only the one without a project

    // Blank text is refused quietly.
    m.setDraftTitle(" \n\t");
    const auto events = h.events.size();
    EXPECT_EQ(h.write([](ProjectsModel& model, Done d) { model.addAction(std::nullopt, d); }), false);
    // Refused without a failure message: the callback still answers false, but there is nothing
    // the user has to be told or given back.
    EXPECT_FALSE(m.state().failure);
    EXPECT_EQ(h.events.size(), events);

    // Text typed while the write runs stays in the field.
    m.setDraftTitle("First");
    std::optional<bool> result;
    m.addAction(std::nullopt, [&](bool r) { result = r; });
    // Typed after the write was asked for and before it has ended. Clearing the field regardless
    // on success would lose these words.
    m.setDraftTitle("Second");
    h.executor->runAll();
    EXPECT_EQ(result, true);
    EXPECT_EQ(m.state().draftTitle, "Second");
}

TEST(ProjectsModelTest, FailuresNameTheVerbKeepTheDraftAndChangeNothing) {
    auto store = std::make_shared<InMemoryTasks>(std::vector<Project>{makeProject("p", "Launch")},
                                                 std::vector<NextAction>{makeAction("t", "Call", "p")});
    ProjectsHarness h(store);
    h.load();
    auto& m = *h.model;
    // Kept as a copy, to be compared after the failed read further down.
    const auto portfolio = m.state().portfolio;
    // Set after the load, so the model holds a good portfolio when the store begins to fail.
    store->failWith("disk full");

    struct Case {
        const char* name;
        std::function<void(ProjectsModel&, Done)> call;
        std::string summary;
        std::optional<std::string> preserved;
        std::string recovery;
    } cases[] = {
        {"delete", [](auto& model, Done d) { model.deleteAction(makeAction("t", "Call", "p"), d); },
         "Orvel could not delete that task.", std::nullopt,
         "The change was not saved. Try again; if it persists, check Settings › Vault."},
        {"add project", [](auto& model, Done d) { model.addProject(" Garden ", Office::chiefOfStaff(), d); },
         "Orvel could not add that project.", " Garden ",
         "Your words are still here. Try again; if it persists, check Settings › Vault."},
        {"add task",
         [](auto& model, Done d) {
             model.setDraftTitle("Buy stamps");
             model.addAction(std::nullopt, d);
         },
         "Orvel could not save that change.", "Buy stamps",
         "Your words are still here. Try again; if it persists, check Settings › Vault."},
    };
    // The cases share one model, and each failure replaces the one before. The last one leaves its
    // draft in the field, which is checked after the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(h.write(c.call), false);
        ASSERT_TRUE(m.state().failure);
        EXPECT_EQ(m.state().failure->summary, c.summary);
        EXPECT_EQ(m.state().failure->severity, FailureSeverity::degraded);
        EXPECT_EQ(m.state().failure->detail, "disk full");
        // Present where the user typed something and empty for the deletion. " Garden " keeps its
        // spaces, like the draft of a task.
        EXPECT_EQ(m.state().failure->preservedInput, c.preserved);
        EXPECT_EQ(m.state().failure->recoveryAction, c.recovery);
    }
    EXPECT_EQ(m.state().draftTitle, "Buy stamps");
    EXPECT_TRUE(h.events.empty());
    // The change callback stands for something written, so failed edits must not raise it.
    EXPECT_EQ(h.changes, 0);

    // A failed read keeps what was read before.
    h.load();
    EXPECT_EQ(m.state().failure->summary, "Orvel could not read your projects.");
    EXPECT_EQ(m.state().failure->recoveryAction, "Check the Vault in Settings › Vault.");
    // Goes back to false although the first load succeeded, while the portfolio from that load
    // stays on show. A reader has to take the two together: there is data, but the latest read did
    // not confirm it.
    EXPECT_FALSE(m.state().hasRead);
    EXPECT_EQ(m.state().portfolio, portfolio);
    // A failed read has to end the loading state too, or the screen would seem to load for ever.
    EXPECT_FALSE(m.state().isLoading);

    store->failWith(std::nullopt);
    h.load();
    // A successful read clears the earlier failure without the user dismissing it.
    EXPECT_FALSE(m.state().failure);
    EXPECT_TRUE(m.state().hasRead);
}

TEST(ProjectsModelTest, AnOlderReadThatEndsLastDoesNotReplaceTheNewerOne) {
    auto store = std::make_shared<InMemoryTasks>();
    ProjectsHarness h(store);
    h.model->reload();
    store->save(makeProject("p", "Launch"));
    h.model->reload();
    // Ends the second read while the first is still outstanding.
    h.executor->runNewest();
    EXPECT_EQ(h.model->portfolio().entries.size(), 1u);
    // The newest read decides when loading is over. Waiting for the older one would keep the
    // indicator on for an answer that is going to be dropped.
    EXPECT_FALSE(h.model->state().isLoading);
    h.executor->runAll();  // the first read, which saw no project
    EXPECT_EQ(h.model->portfolio().entries.size(), 1u);
}

}  // namespace
}  // namespace orvel::testing
