// The SQLite repositories run the same contract suites as the in-memory
// reference stores.
#include "OrvelHost/Vault/SqliteConstitution.h"
#include "OrvelHost/Vault/SqliteContext.h"
#include "OrvelHost/Vault/SqliteJobs.h"
#include "OrvelHost/Vault/SqliteJournal.h"
#include "OrvelHost/Vault/SqliteMemory.h"
#include "OrvelHost/Vault/SqliteNotes.h"
#include "OrvelHost/Vault/SqlitePeople.h"
#include "OrvelHost/Vault/SqliteProposals.h"
#include "OrvelHost/Vault/SqliteRules.h"
#include "OrvelHost/Vault/SqliteTasks.h"
#include "ScratchVault.h"
#include "Support/ConstitutionRepositoryContract.h"
#include "Support/ContextRepositoryContract.h"
#include "Support/JobContractTests.h"
#include "Support/JournalContractTests.h"
#include "Support/MemoryRepositoryContract.h"
#include "Support/NoteRepositoryContract.h"
#include "Support/PersonRepositoryContract.h"
#include "Support/ProposalRepositoryContract.h"
#include "Support/RuleRepositoryContract.h"
#include "Support/TaskRepositoryContract.h"

namespace orvel::testing {

// Each call to make opens a store in a temporary directory of its own, so two repositories made by
// one test share no rows. The shared pointer owns the whole Scratch object though its type names
// just the interface: the database and its directory last until the last copy of the pointer goes.
struct SqliteJournalFactory {
    std::shared_ptr<JournalRepository> make() { return std::make_shared<Scratch<SqliteJournal>>(); }
};
// Here, as for the journal, make is an ordinary member, so it is called on a factory object; the
// factories below have it static.
struct SqliteJobsFactory {
    std::shared_ptr<JobRepository> make() { return std::make_shared<Scratch<SqliteJobs>>(); }
};
struct SqliteTasksFactory {
    static std::shared_ptr<TaskRepository> make() { return std::make_shared<Scratch<SqliteTasks>>(); }
};
// Unlike shared_ptr, a unique_ptr converted to the interface deletes through RuleRepository, so
// that type needs a virtual destructor for the scratch store and its directory to go too.
struct SqliteRulesFactory {
    static std::unique_ptr<RuleRepository> make() { return std::make_unique<Scratch<SqliteRules>>(); }
};
struct SqlitePeopleFactory {
    static std::shared_ptr<PersonRepository> make() { return std::make_shared<Scratch<SqlitePeople>>(); }
};
struct SqliteProposalsFactory {
    static std::shared_ptr<ProposalRepository> make() { return std::make_shared<Scratch<SqliteProposals>>(); }
};

// The first argument prefixes the names of the generated tests and must stay unique within one
// suite.
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, JournalContract, ::testing::Types<SqliteJournalFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, JobContract, ::testing::Types<SqliteJobsFactory>);
// This suite takes the repository type itself instead of a factory, which works because Scratch
// can be constructed without arguments.
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, NoteRepositoryContract, ::testing::Types<Scratch<SqliteNotes>>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, TaskRepositoryContract, ::testing::Types<SqliteTasksFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, MemoryRepositoryContract, ::testing::Types<Scratch<SqliteMemory>>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, RuleRepositoryContract, ::testing::Types<SqliteRulesFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, PersonRepositoryContract, ::testing::Types<SqlitePeopleFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, ProposalRepositoryContract, ::testing::Types<SqliteProposalsFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, ConstitutionRepositoryContract, ::testing::Types<Scratch<SqliteConstitution>>);
INSTANTIATE_TYPED_TEST_SUITE_P(Sqlite, ContextRepositoryContract, ::testing::Types<Scratch<SqliteContext>>);

}  // namespace orvel::testing
