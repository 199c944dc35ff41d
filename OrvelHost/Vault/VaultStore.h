#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// The record store of an open Vault ("records.store"): one SQLite database
// whose tables keep each record in its JSON form beside the columns its
// queries need. It hands out the repositories that serve the contracts;
// they share its database and may be used from any thread.
class VaultStore {
public:
    // Opens an existing database file and brings its tables up to date.
    // Throws SqliteError when the file is not a database or cannot be used.
    static std::shared_ptr<VaultStore> open(const std::filesystem::path& file);

    explicit VaultStore(std::shared_ptr<SqliteDatabase> database);

    const std::shared_ptr<SqliteDatabase>& database() const { return database_; }

    // The number of events in the journal, counted by the database.
    std::int64_t journalEventCount();

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
