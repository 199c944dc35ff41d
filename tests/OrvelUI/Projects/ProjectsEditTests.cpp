#include <gtest/gtest.h>

#include "ProjectsFixtures.h"
#include "Support/SplitExecutor.h"

// A namespace of its own: the file shares a compile batch with others.
namespace orvel::testing::projects_edits {

// A projects model run by an executor that holds each continuation apart
// from its job, so edits pressed before the list is read back overlap.
struct EditFixture : ::testing::Test {
    std::shared_ptr<SplitExecutor> executor = std::make_shared<SplitExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(projectsNow);
    std::shared_ptr<InMemoryTasks> store = std::make_shared<InMemoryTasks>(
        std::vector<Project>{makeProject("p", "Launch")}, std::vector<NextAction>{makeAction("t", "Call Ana", "p")});
    std::vector<OrvelEvent> events;
    ProjectsModel model{store, [this](const OrvelEvent& e) { events.push_back(e); }, {}, executor, clock,
                        Calendar("UTC", "en_US")};

    EditFixture() {
        model.reload();
        executor->runAll();
    }
    NextAction shown() const { return model.portfolio().entries.at(0).actions.at(0); }
};

TEST_F(EditFixture, EditsPressedBeforeTheReadBackAllStay) {
    const auto row = shown();  // the row as listed, unflagged and open
    const auto due = projectsNow + 86400;
    model.setFlagged(row, true);
    model.toggleComplete(row);
    model.setDue(row, due);
    model.move(row, std::nullopt);
    executor->runJob(3);
    executor->runJob(1);
    executor->runJob(0);
    executor->runJob(0);
    executor->runJobsThenContinuationsNewestFirst();

    const auto stored = store->action(TaskID("t"));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->isFlagged);
    EXPECT_TRUE(stored->isComplete());
    EXPECT_EQ(stored->dueBy, std::optional<Instant>(due));
    EXPECT_FALSE(stored->project);
    EXPECT_EQ(stored->title, "Call Ana");
    EXPECT_EQ(events.size(), 4u);
    EXPECT_FALSE(model.state().failure);
}

TEST_F(EditFixture, AnEditOfATaskDeletedMeanwhileDoesNotBringItBack) {
    const auto row = shown();
    std::optional<bool> saved;
    model.deleteAction(row);
    model.setFlagged(row, true, [&](bool ok) { saved = ok; });
    executor->runAllJobs();
    executor->runContinuation(1);  // the flag's answer
    EXPECT_EQ(saved, std::optional<bool>(false));
    ASSERT_TRUE(model.state().failure);
    EXPECT_EQ(model.state().failure->summary, "Orvel could not save that change.");
    EXPECT_EQ(model.state().failure->detail, "That task is no longer in the Vault.");
    executor->runAll();
    EXPECT_FALSE(store->action(TaskID("t")));
    ASSERT_EQ(events.size(), 1u);  // the deletion only
    EXPECT_EQ(events[0].audit->action, "task.delete");
}

}  // namespace orvel::testing::projects_edits
