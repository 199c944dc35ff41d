/*
 * Runs the shared repository contract against InMemoryTasks, then checks its injected failure:
 * once failWith is given a message, saving, deleting and reading throw until it is given nullopt.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Errors.h"
#include "Support/InMemoryTasks.h"
#include "Support/TaskRepositoryContract.h"

namespace orvel::testing {

struct MakeInMemoryTasks {
    static std::shared_ptr<TaskRepository> make() { return std::make_shared<InMemoryTasks>(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, TaskRepositoryContract, ::testing::Types<MakeInMemoryTasks>);

namespace {

TEST(InMemoryTasks, InjectedFailureChangesNothing) {
    InMemoryTasks store;
    auto kept = contractAction("Kept");
    store.save(kept);
    store.failWith("The disk is full.");
    // Passes a project and an action together, so a partly applied save would show in the lists
    // read below.
    EXPECT_THROW(store.save({contractProject("New")}, {contractAction("New")}), OrvelError);
    EXPECT_THROW(store.deleteAction(kept.id), OrvelError);
    EXPECT_THROW((void)store.actions(), OrvelError);
    store.failWith(std::nullopt);
    EXPECT_EQ(store.actions(true), std::vector<NextAction>{kept});
    EXPECT_TRUE(store.projects(true).empty());
}

}  // namespace
}  // namespace orvel::testing
