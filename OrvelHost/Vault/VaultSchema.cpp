#include "OrvelHost/Vault/VaultSchema.h"

#include <array>
#include <string_view>

namespace orvel::vaultschema {

namespace {

// Times are microseconds since 1970; each record's JSON form is in `body`.
constexpr std::array statements = {
    // The journal: append-only; `seq` keeps the order of appending.
    std::string_view{"CREATE TABLE IF NOT EXISTS journal ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL,"
                     " kind TEXT NOT NULL,"
                     " office TEXT,"
                     " occurred_at INTEGER NOT NULL,"
                     " subject_kind TEXT,"
                     " subject_id TEXT,"
                     " body TEXT NOT NULL)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS journal_by_time ON journal (occurred_at, seq)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS journal_by_kind ON journal (kind, occurred_at, seq)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS journal_by_office ON journal (office, occurred_at, seq)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS journal_by_subject"
                     " ON journal (subject_kind, subject_id, occurred_at, seq)"},
    // Agent jobs: the last saved version of each; `seq` keeps the order in
    // which each job was first saved.
    std::string_view{"CREATE TABLE IF NOT EXISTS jobs ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL UNIQUE,"
                     " body TEXT NOT NULL)"},
};

constexpr int schemaVersion = 1;

}  // namespace

void migrate(SqliteDatabase& database) {
    database.transaction([](SqliteConnection& c) {
        for (auto sql : statements) c.execute(sql);
        if (c.integerValue("PRAGMA user_version").value_or(0) < schemaVersion)
            c.execute("PRAGMA user_version = 1");
    });
}

}  // namespace orvel::vaultschema
