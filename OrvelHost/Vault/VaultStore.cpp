/*
 * Assembles the record store over one SQLite database: open() gets the database, and the
 * constructor migrates it and then builds each repository on the same shared pointer. Callers
 * receive those repositories through abstract types, while the concrete classes are chosen here.
 */
#include "OrvelHost/Vault/VaultStore.h"

#include "OrvelHost/Vault/SqliteBriefs.h"
#include "OrvelHost/Vault/SqliteConstitution.h"
#include "OrvelHost/Vault/SqliteContext.h"
#include "OrvelHost/Vault/SqliteDelegations.h"
#include "OrvelHost/Vault/SqliteJobs.h"
#include "OrvelHost/Vault/SqliteJournal.h"
#include "OrvelHost/Vault/SqliteMemory.h"
#include "OrvelHost/Vault/SqliteNotes.h"
#include "OrvelHost/Vault/SqlitePeople.h"
#include "OrvelHost/Vault/SqliteProposals.h"
#include "OrvelHost/Vault/SqliteRules.h"
#include "OrvelHost/Vault/SqliteTasks.h"
#include "OrvelHost/Vault/VaultSchema.h"

namespace orvel {

std::shared_ptr<VaultStore> VaultStore::open(const std::filesystem::path& file, SqliteDatabase::Mode mode) {
    std::shared_ptr<SqliteDatabase> database = SqliteDatabase::open(file, mode);
    return std::make_shared<VaultStore>(std::move(database));
}

VaultStore::VaultStore(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {
    // Migration runs before the first repository is made, so none of them can meet an older set of
    // tables. The database pointer must not be null, and a throw here leaves no VaultStore behind.
    vaultschema::migrate(*database_);
    journal_ = std::make_shared<SqliteJournal>(database_);
    jobs_ = std::make_shared<SqliteJobs>(database_);
    notes_ = std::make_shared<SqliteNotes>(database_);
    tasks_ = std::make_shared<SqliteTasks>(database_);
    memory_ = std::make_shared<SqliteMemory>(database_);
    rules_ = std::make_shared<SqliteRules>(database_);
    people_ = std::make_shared<SqlitePeople>(database_);
    proposals_ = std::make_shared<SqliteProposals>(database_);
    constitution_ = std::make_shared<SqliteConstitution>(database_);
    delegations_ = std::make_shared<SqliteDelegations>(database_);
    briefs_ = std::make_shared<SqliteBriefs>(database_);
    contexts_ = std::make_shared<SqliteContext>(database_);
}

VaultStore::~VaultStore() = default;

std::int64_t VaultStore::journalEventCount() { return journal_->eventCount(); }

// The casts have no runtime check: they hold only while the constructor fills tasks_ with a
// SqliteTasks and people_ with a SqlitePeople. Change the class made there and this must change
// with it.
void VaultStore::releaseDecoded() {
    // Both were made above as the store's own.
    static_cast<const SqliteTasks&>(*tasks_).releaseShared();
    static_cast<const SqlitePeople&>(*people_).releaseShared();
}

}  // namespace orvel
