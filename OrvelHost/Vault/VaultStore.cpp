#include "OrvelHost/Vault/VaultStore.h"

#include "OrvelHost/Vault/VaultSchema.h"

namespace orvel {

std::shared_ptr<VaultStore> VaultStore::open(const std::filesystem::path& file) {
    std::shared_ptr<SqliteDatabase> database = SqliteDatabase::open(file, SqliteDatabase::Mode::openExisting);
    return std::make_shared<VaultStore>(std::move(database));
}

VaultStore::VaultStore(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {
    vaultschema::migrate(*database_);
}

std::int64_t VaultStore::journalEventCount() {
    return database_->read([](SqliteConnection& c) { return c.integerValue("SELECT count(*) FROM journal").value_or(0); });
}

}  // namespace orvel
