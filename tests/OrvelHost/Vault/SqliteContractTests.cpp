// The SQLite repositories run the same contract suites as the in-memory
// reference stores.
#include "OrvelHost/Vault/SqliteJobs.h"
#include "OrvelHost/Vault/SqliteJournal.h"
#include "OrvelHost/Vault/SqliteMemory.h"
#include "OrvelHost/Vault/SqliteNotes.h"
#include "OrvelHost/Vault/SqliteRules.h"
#include "OrvelHost/Vault/SqliteTasks.h"
#include "ScratchVault.h"
#include "Support/JobContractTests.h"
#include "Support/JournalContractTests.h"
#include "Support/MemoryRepositoryContract.h"
#include "Support/NoteRepositoryContract.h"
#include "Support/RuleRepositoryContract.h"
#include "Support/TaskRepositoryContract.h"

namespace orvel::testing {

struct SqliteJournalFactory {
    std::shared_ptr<JournalRepository> make() { return std::make_shared<Scratch<SqliteJournal>>(); }
};
struct SqliteJobsFactory {
    std::shared_ptr<JobRepository> make() { return std::make_shared<Scratch<SqliteJobs>>(); }
};
struct SqliteTasksFactory {
    static std::shared_ptr<TaskRepository> make() { return std::make_shared<Scratch<SqliteTasks>>(); }
};
struct SqliteRulesFactory {
    static std::unique_ptr<RuleRepository> make() { return std::make_unique<Scratch<SqliteRules>>(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, JournalContract, ::testing::Types<SqliteJournalFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, JobContract, ::testing::Types<SqliteJobsFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, NoteRepositoryContract, ::testing::Types<Scratch<SqliteNotes>>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, TaskRepositoryContract, ::testing::Types<SqliteTasksFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, MemoryRepositoryContract, ::testing::Types<Scratch<SqliteMemory>>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, RuleRepositoryContract, ::testing::Types<SqliteRulesFactory>);

}  // namespace orvel::testing
