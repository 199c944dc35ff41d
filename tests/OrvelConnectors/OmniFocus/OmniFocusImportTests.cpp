/*
 * Tests how an import is planned: from the items just read and the projects and actions already
 * stored, plan() works out the records to keep and a summary of counts. Several tests feed one
 * plan's output back in as the stored records with a later time, to show what a refresh overwrites
 * and what it leaves alone. Items and stored records are matched by the original reference in
 * their provenance. The flag passed to plan() decides whether completed items are taken in.
 */
#include <gtest/gtest.h>

#include "OrvelConnectors/OmniFocus/OmniFocusImport.h"
#include "Support/FixedClock.h"

namespace orvel::testing {
namespace {

// Reading, first import and second import have different times, so a timestamp in a result shows
// where it came from.
const Instant readAt = at("2026-12-15T08:00:00Z");
const Instant first = at("2026-12-16T09:30:00Z");
const Instant second = at("2026-12-17T09:30:00Z");

// A project names itself as its project. The provenance holds the bare id, without the prefix used
// in the TaskID.
OmniFocusItem project(const std::string& id, std::optional<std::string> status = "active") {
    OmniFocusItem item;
    item.id = TaskID("omnifocus:" + id);
    item.name = "Project " + id;
    item.isProject = true;
    item.projectID = item.id;
    item.projectStatus = std::move(status);
    item.folderName = "Work";
    item.office = Office("kpvOperations");
    item.sensitivity = Sensitivity::internal;
    item.provenance =
        Provenance(Provenance::Source::connector(ConnectorID("omnifocus")), readAt, Freshness::asOf(readAt), id);
    return item;
}

// Starts from a project and clears what only projects have, so folder, office, sensitivity and
// provenance are filled in alike. The project id gets the same prefix as in project(), otherwise
// the two would not match.
OmniFocusItem task(const std::string& id, std::optional<std::string> projectID = std::nullopt) {
    auto item = project(id);
    item.name = "Task " + id;
    item.isProject = false;
    item.projectStatus.reset();
    item.projectID = projectID ? std::optional(TaskID("omnifocus:" + *projectID)) : std::nullopt;
    return item;
}

OmniFocusItem completed(OmniFocusItem item) {
    item.completed = readAt;
    return item;
}

TEST(OmniFocusImport, PlansProjectsThenActionsFiledUnderThem) {
    auto p = project("p");
    p.note = "Why";
    p.due = second;
    p.modified = readAt;
    auto t = task("t", "p");
    t.tags = {"WAITING"};
    t.estimatedMinutes = 15;
    t.isFlagged = true;
    const auto result =
        OmniFocusImport::plan({project("q", "on-hold"), p, t, task("orphan", "gone")}, {}, {}, true, first);

    ASSERT_EQ(result.projects.size(), 2u);
    // Projects keep the order of the items, so `q` comes first and `p` second.
    const auto& planned = result.projects[1];
    EXPECT_EQ(planned.name, "Project p");
    EXPECT_EQ(planned.purpose, "Why");
    EXPECT_EQ(planned.status, ProjectStatus::active);
    EXPECT_EQ(planned.office, Office("kpvOperations"));
    EXPECT_EQ(planned.sensitivity, Sensitivity::internal);
    EXPECT_EQ(planned.lastMeaningfulActivity, readAt);
    EXPECT_EQ(planned.dueBy, second);
    EXPECT_EQ(planned.sourceFolder, "Work");
    EXPECT_EQ(planned.createdAt, first);
    EXPECT_EQ(planned.provenance, p.provenance);
    EXPECT_EQ(result.projects[0].status, ProjectStatus::deferred);
    EXPECT_EQ(result.projects[0].purpose, "");

    ASSERT_EQ(result.actions.size(), 2u);
    const auto& action = result.actions[0];
    EXPECT_EQ(action.title, "Task t");
    EXPECT_EQ(action.project, planned.id);
    // Derived from the WAITING tag.
    EXPECT_EQ(action.blockedBy, "Waiting on someone");
    EXPECT_EQ(action.sortOrder, 2);  // its position among all items
    EXPECT_EQ(action.estimatedMinutes, 15);
    EXPECT_TRUE(action.isFlagged);
    EXPECT_EQ(action.tags, std::vector<std::string>{"WAITING"});
    // The orphan names a project that is not among the items; it is still imported, just without a
    // project.
    EXPECT_EQ(result.actions[1].project, std::nullopt);
    EXPECT_EQ(result.actions[1].blockedBy, std::nullopt);
    // The fields are new projects, refreshed projects, new actions, refreshed actions and skipped
    // items, in that order.
    EXPECT_EQ(result.summary, (OmniFocusImport::Summary{2, 0, 2, 0, 0}));
    EXPECT_EQ(result.summary.sentence(), "Imported 2 projects and 2 tasks.");
}

// A completion date turns an active project into a complete one, and a missing status counts as
// active.
TEST(OmniFocusImport, StatusFollowsOmniFocusThenCompletion) {
    const std::vector<std::pair<OmniFocusItem, ProjectStatus>> cases{
        {project("a", "done"), ProjectStatus::complete},
        {project("b", "dropped"), ProjectStatus::abandoned},
        {project("c", "on-hold"), ProjectStatus::deferred},
        {completed(project("d", "active")), ProjectStatus::complete},
        {project("e", "Active"), ProjectStatus::active},
        {project("f", std::nullopt), ProjectStatus::active},
    };
    for (const auto& [item, status] : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(OmniFocusImport::plan({item}, {}, {}, true, first).projects.at(0).status, status);
    }
}

TEST(OmniFocusImport, ASecondImportRefreshesInsteadOfDuplicating) {
    const std::vector<OmniFocusItem> items{project("p"), task("t1", "p"), task("t2")};
    auto stored = OmniFocusImport::plan(items, {}, {}, true, first);
    // Stands for edits made in between. The goal and the sort order must survive the refresh,
    // because the items say nothing about them; the purpose survives only while the item has no
    // note.
    stored.projects[0].goal = GoalID("goal");
    stored.projects[0].purpose = "Kept purpose";
    stored.actions[0].sortOrder = 40;
    stored.actions[1].blockedBy = "Old reason";

    const auto again = OmniFocusImport::plan(items, stored.projects, stored.actions, true, second);
    EXPECT_EQ(again.summary, (OmniFocusImport::Summary{0, 1, 0, 2, 0}));
    EXPECT_EQ(again.summary.sentence(), "Imported nothing new; refreshed 3 already here.");
    const auto& p = again.projects[0];
    EXPECT_EQ(p.id, stored.projects[0].id);
    EXPECT_EQ(p.goal, GoalID("goal"));
    EXPECT_EQ(p.purpose, "Kept purpose");  // the item has no note
    EXPECT_EQ(p.createdAt, first);
    EXPECT_EQ(p.modifiedAt, second);
    EXPECT_EQ(again.actions[0].id, stored.actions[0].id);
    EXPECT_EQ(again.actions[0].sortOrder, 40);
    EXPECT_EQ(again.actions[0].project, p.id);
    EXPECT_EQ(again.actions[0].createdAt, first);
    // Worked out again from the tags on every import. `t2` has none, so the old reason is cleared.
    EXPECT_EQ(again.actions[1].blockedBy, std::nullopt);
}

TEST(OmniFocusImport, SkippedProjectsLeaveNewTasksUnfiledAndStoredOnesFiled) {
    const auto firstPass = OmniFocusImport::plan({project("p"), task("old", "p")}, {}, {}, true, first);
    // With the flag off, the completed project and the completed task are left out, which makes
    // the two skipped items in the summary.
    const auto result = OmniFocusImport::plan(
        {completed(project("p")), task("old", "p"), task("new", "p"), completed(task("done", "p"))}, firstPass.projects,
        firstPass.actions, false, second);
    EXPECT_TRUE(result.projects.empty());
    ASSERT_EQ(result.actions.size(), 2u);
    EXPECT_EQ(result.actions[0].project, firstPass.projects[0].id);  // a refresh keeps its filing
    // `p` is stored, but it was skipped in this run, so a new task is not filed under it.
    EXPECT_EQ(result.actions[1].project, std::nullopt);
    EXPECT_EQ(result.summary, (OmniFocusImport::Summary{0, 0, 1, 1, 2}));
}

TEST(OmniFocusImport, RecordsWithoutAReferenceAreNeverMatchedOrCounted) {
    auto unreferenced = task("x");
    unreferenced.provenance.originalSignalReference.reset();
    auto storedProject = OmniFocusImport::plan({project("p")}, {}, {}, true, first).projects;
    // Without its reference the stored project cannot be recognised as `p`, so the plan below
    // creates a second one with an id of its own.
    storedProject[0].provenance.originalSignalReference.reset();

    const auto result = OmniFocusImport::plan({unreferenced, project("p")}, storedProject, {}, true, second);
    // Only `p` is counted. The task without a reference is left out and does not show up as
    // skipped either.
    EXPECT_EQ(result.summary, (OmniFocusImport::Summary{1, 0, 0, 0, 0}));
    EXPECT_NE(result.projects[0].id, storedProject[0].id);
}

TEST(OmniFocusImport, SummarySentencesAndTotal) {
    const std::vector<std::pair<OmniFocusImport::Summary, std::string>> cases{
        {{2, 1, 1, 2, 0}, "Imported 2 projects and 1 task; refreshed 3 already here."},
        {{1, 0, 0, 0, 9}, "Imported 1 project."},
        {{0, 0, 4, 1, 0}, "Imported 4 tasks; refreshed 1 already here."},
        {{0, 5, 0, 0, 0}, "Imported nothing new; refreshed 5 already here."},
        {{0, 0, 0, 0, 0}, "Imported nothing new."},
        {{0, 0, 12345, 0, 0}, "Imported 12345 tasks."},
    };
    // Skipped items are not mentioned: the row with 9 of them reads the same as if there were
    // none. Refreshed projects and actions are added together, so 1 and 2 give 3.
    for (const auto& [summary, sentence] : cases) EXPECT_EQ(summary.sentence(), sentence);
    // The total is 2 + 3 + 4 + 5 and leaves out the 6 skipped.
    EXPECT_EQ((OmniFocusImport::Summary{2, 3, 4, 5, 6}).total(), 14);
}

}  // namespace
}  // namespace orvel::testing
