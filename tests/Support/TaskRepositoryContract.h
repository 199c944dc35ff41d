/*
 * Checks a task store through its public interface alone, so different implementations are held to
 * the same behaviour. Helpers build projects and actions with their fields filled in, and the
 * tests compare whole records, so a field lost in storage shows up as a failure. The tests cover
 * listing with and without finished records, replacing, deleting, batch saves, atomic updates and
 * concurrent calls. Each test gets its own empty store from the maker type.
 */
#pragma once

// Behaviour every TaskRepository must show, as a typed suite. A store
// instantiates it with a maker type whose `static std::shared_ptr<TaskRepository>
// make()` returns a fresh, empty store:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, TaskRepositoryContract, ::testing::Types<MakeInMemoryTasks>);

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "OrvelCore/Records/TaskRepository.h"
#include "Support/FixedClock.h"

namespace orvel::testing {

// A project with every field set.
inline Project contractProject(std::string name, ProjectStatus status = ProjectStatus::active) {
    // The time has a fraction of a second, so a store that rounds to whole seconds fails the
    // comparisons, as far as Instant itself holds the fraction. The other times are offsets from
    // it, on both sides.
    auto t = at("2026-12-16T09:30:00.123456Z");
    return Project{
        .id = ProjectID(),
        .name = std::move(name),
        .purpose = "Ship it",
        .status = status,
        .office = Office::chiefOfStaff(),
        .sensitivity = Sensitivity::confidential,
        .goal = GoalID("GOAL-1"),
        .lastMeaningfulActivity = t - 3600,
        .dueBy = t + 86400,
        .sourceFolder = "Work",
        .createdAt = t - 86400,
        .modifiedAt = t,
        .provenance = Provenance(Provenance::Source::connector(ConnectorID("omnifocus.import")), t, Freshness::asOf(t),
                                 "omnifocus:abc"),
    };
}

// An action with every field set.
inline NextAction contractAction(std::string title, std::optional<ProjectID> project = std::nullopt,
                                 std::optional<Instant> completedAt = std::nullopt) {
    // Several values are chosen to be easy to lose: a negative sort order, tags in mixed case and
    // in a given order, and a defer time before the creation-independent base time t while the due
    // time lies after it.
    auto t = at("2026-12-16T09:30:00.654321Z");
    return NextAction{
        .id = TaskID(),
        .title = std::move(title),
        .notes = "Bring the numbers",
        .project = std::move(project),
        .office = Office::homeOffice(),
        .sensitivity = Sensitivity::internal,
        .completedAt = completedAt,
        .dueBy = t + 7200,
        .deferUntil = t - 60,
        .isFlagged = true,
        .tags = {"calls", "Waiting"},
        .estimatedMinutes = 25,
        .blockedBy = "",
        .sortOrder = -3,
        .createdAt = t - 86400,
        .modifiedAt = t,
        .provenance = Provenance(Provenance::Source::human(OrvelActor::user()), t, Freshness::live()),
    };
}

// Compares whole records, so a record stored with a single field changed does not count as listed.
template <class Record>
bool listed(const std::vector<Record>& records, const Record& record) {
    return std::find(records.begin(), records.end(), record) != records.end();
}

// Compares identifiers only, so it also finds a duplicate whose other fields differ.
template <class Record, class ID>
std::size_t countWithID(const std::vector<Record>& records, const ID& id) {
    return static_cast<std::size_t>(
        std::count_if(records.begin(), records.end(), [&](const Record& r) { return r.id == id; }));
}

template <class Maker>
class TaskRepositoryContract : public ::testing::Test {
protected:
    // Made before the test body runs and released with the fixture, so the local references the
    // tests take to it stay valid throughout.
    std::shared_ptr<TaskRepository> store = Maker::make();
};

TYPED_TEST_SUITE_P(TaskRepositoryContract);

TYPED_TEST_P(TaskRepositoryContract, FinishedProjectsAreListedOnlyWhenAsked) {
    auto& store = *this->store;
    auto active = contractProject("Launch");
    // Abandoned and complete count as finished; active and stalled count as open. That makes two
    // of the four projects in the default listing.
    auto abandoned = contractProject("Old plan", ProjectStatus::abandoned);
    auto complete = contractProject("Done", ProjectStatus::complete);
    auto stalled = contractProject("Stuck", ProjectStatus::stalled);
    for (const auto& p : {active, abandoned, complete, stalled}) store.save(p);

    auto open = store.projects();
    EXPECT_EQ(open.size(), 2u);
    EXPECT_TRUE(listed(open, active));  // every field as saved
    EXPECT_TRUE(listed(open, stalled));
    auto all = store.projects(true);
    EXPECT_EQ(all.size(), 4u);
    for (const auto& p : {active, abandoned, complete, stalled}) EXPECT_TRUE(listed(all, p)) << p.name;
    // Looking up by identifier finds a finished project without having to ask for finished ones.
    EXPECT_EQ(store.project(abandoned.id), abandoned);
    EXPECT_EQ(store.project(ProjectID("missing")), std::nullopt);
}

TYPED_TEST_P(TaskRepositoryContract, CompletedActionsAreListedOnlyWhenAsked) {
    auto& store = *this->store;
    auto open = contractAction("Call Jane");
    auto done = contractAction("Send deck", std::nullopt, at("2026-12-15T10:00:00Z"));
    store.save(open);
    store.save(done);

    // Compares the entire list, so a completed action in it would fail as surely as a missing open
    // one.
    EXPECT_EQ(store.actions(), std::vector<NextAction>{open});
    auto all = store.actions(true);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_TRUE(listed(all, done));

    // Completion is decided by completedAt alone. Saving the same identifier with it cleared must
    // move the action back to the open listing, and the total stays at 2 because the record is
    // replaced.
    auto reopened = done;
    reopened.completedAt.reset();
    store.save(reopened);
    EXPECT_TRUE(listed(store.actions(), reopened));
    EXPECT_EQ(store.actions(true).size(), 2u);
    EXPECT_EQ(store.action(done.id), reopened);
}

TYPED_TEST_P(TaskRepositoryContract, SavingUnderAStoredIDReplaces) {
    auto& store = *this->store;
    auto action = contractAction("First title");
    store.save(action);
    action.title = "Second title";
    // Clearing an optional field tests that a save replaces the record: a store that merged only
    // the present values would keep the old blockedBy.
    action.blockedBy.reset();
    store.save(action);
    auto all = store.actions(true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front(), action);

    auto project = contractProject("Before");
    store.save(project);
    project.name = "After";
    // The same check for projects, which a store may keep apart from actions.
    project.goal.reset();
    store.save(project);
    EXPECT_EQ(store.projects(true), std::vector<Project>{project});
}

TYPED_TEST_P(TaskRepositoryContract, DeletedActionsAreGoneFromEveryListing) {
    auto& store = *this->store;
    auto keep = contractAction("Keep");
    // One deleted action is completed and the other open, so removal is tested for both kinds.
    auto gone = contractAction("Gone", std::nullopt, at("2026-12-15T10:00:00Z"));
    auto open = contractAction("Also gone");
    for (const auto& a : {keep, gone, open}) store.save(a);

    store.deleteAction(gone.id);
    store.deleteAction(open.id);
    // Deleting an unknown identifier must neither throw nor disturb the other actions.
    store.deleteAction(TaskID("never-stored"));
    EXPECT_EQ(store.actions(true), std::vector<NextAction>{keep});
    EXPECT_EQ(store.actions(false), std::vector<NextAction>{keep});
    EXPECT_EQ(store.action(gone.id), std::nullopt);
}

TYPED_TEST_P(TaskRepositoryContract, BatchSaveStoresEverythingAndRetriesWithoutDuplicates) {
    auto& store = *this->store;
    auto launch = contractProject("Launch");
    auto hiring = contractProject("Hiring", ProjectStatus::complete);
    // The batch mixes actions of an open project, of a finished one and of none, the last already
    // completed. The projects they name arrive in the same call.
    std::vector<NextAction> actions{contractAction("One", launch.id), contractAction("Two", hiring.id),
                                    contractAction("Three", std::nullopt, at("2026-12-01T08:00:00Z"))};
    store.save({launch, hiring}, actions);

    auto projects = store.projects(true);
    auto stored = store.actions(true);
    EXPECT_EQ(projects.size(), 2u);
    EXPECT_EQ(stored.size(), 3u);
    for (const auto& p : {launch, hiring}) EXPECT_TRUE(listed(projects, p)) << p.name;
    for (const auto& a : actions) EXPECT_TRUE(listed(stored, a)) << a.title;

    // The same batch again, one record refreshed: replaced, never doubled.
    launch.purpose = "Ship it well";
    actions[0].title = "One, again";
    // Sends the unchanged records again too. The counts must stay at 2 and 3, which makes
    // repeating a batch harmless.
    store.save({launch, hiring}, actions);
    projects = store.projects(true);
    stored = store.actions(true);
    EXPECT_EQ(projects.size(), 2u);
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_TRUE(listed(projects, launch));
    EXPECT_TRUE(listed(stored, actions[0]));

    // An empty batch changes nothing: a batch adds or replaces what it names and does not stand
    // for the store's whole content.
    store.save({}, {});
    EXPECT_EQ(store.actions(true).size(), 3u);
}

TYPED_TEST_P(TaskRepositoryContract, AcceptsConcurrentCalls) {
    auto& store = *this->store;
    constexpr int threads = 4, perThread = 20;
    // The actions are made before any thread starts, so the workers only read them and the test
    // knows every identifier to look for afterwards.
    std::vector<std::vector<NextAction>> batches(threads);
    for (auto& batch : batches)
        for (int i = 0; i < perThread; ++i) batch.push_back(contractAction("Task " + std::to_string(i)));
    {
        // The jthreads join when this block ends, so the listing below is read after every save is
        // done.
        std::vector<std::jthread> workers;
        for (const auto& batch : batches)
            workers.emplace_back([&store, &batch] {
                for (const auto& a : batch) {
                    store.save(a);
                    (void)store.actions(true);
                }
            });
    }
    auto stored = store.actions(true);
    // 4 threads with 20 actions each give 80. Titles repeat between batches, so records that share
    // a title must still be kept apart by identifier.
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(threads * perThread));
    for (const auto& batch : batches)
        for (const auto& a : batch) EXPECT_EQ(countWithID(stored, a.id), 1u);
}

TYPED_TEST_P(TaskRepositoryContract, AnUpdateChangesTheStoredActionAsOneStep) {
    auto& store = *this->store;
    auto action = contractAction("Call Ana");
    // Starts with no tags, so the count at the end of the test is exactly the number of updates.
    action.tags.clear();
    store.save(action);

    // An update of an unknown identifier returns nothing and must not create a record, as the next
    // line checks.
    EXPECT_EQ(store.updateAction(TaskID("never-stored"), [](NextAction& a) { a.title = "x"; }), std::nullopt);
    EXPECT_EQ(store.actions(true), std::vector<NextAction>{action});
    // The function changes the title before it throws. The exception must reach the caller and the
    // half-made change must not be stored, so the store cannot simply let the function edit its
    // live record without undoing it.
    EXPECT_THROW(store.updateAction(action.id,
                                    [](NextAction& a) {
                                        a.title = "half done";
                                        throw std::runtime_error("refused");
                                    }),
                 std::runtime_error);
    EXPECT_EQ(store.action(action.id), action);

    const auto done = store.updateAction(action.id, [](NextAction& a) { a.completedAt = at("2026-12-16T10:00:00Z"); });
    // Makes the same change to the local copy. The comparison then also shows that the store
    // altered no other field, modifiedAt included.
    action.completedAt = at("2026-12-16T10:00:00Z");
    EXPECT_EQ(done, action);
    EXPECT_EQ(store.action(action.id), action);
    EXPECT_TRUE(store.actions(false).empty());  // listed as complete from now on

    // Updates on many threads at once: each sees the one before it.
    constexpr int threads = 4, perThread = 25;
    {
        // Each update appends one tag to the list it is given. If two threads read the same list
        // and both wrote it back, one tag would be lost, so the total of 4 x 25 = 100 holds only
        // when reading, changing and writing are one step.
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&store, &action, t] {
                // The shared action is only read here, for its identifier; the lambda's parameter
                // is the record being changed.
                for (int i = 0; i < perThread; ++i)
                    store.updateAction(action.id, [&](NextAction& a) {
                        a.tags.push_back(std::to_string(t) + "." + std::to_string(i));
                    });
            });
    }
    EXPECT_EQ(store.action(action.id)->tags.size(), static_cast<std::size_t>(threads * perThread));
}

// gtest checks these names against the tests defined above, so a new test has to be added here
// too.
REGISTER_TYPED_TEST_SUITE_P(TaskRepositoryContract, FinishedProjectsAreListedOnlyWhenAsked,
                            CompletedActionsAreListedOnlyWhenAsked, SavingUnderAStoredIDReplaces,
                            DeletedActionsAreGoneFromEveryListing,
                            BatchSaveStoresEverythingAndRetriesWithoutDuplicates, AcceptsConcurrentCalls,
                            AnUpdateChangesTheStoredActionAsOneStep);

}  // namespace orvel::testing
