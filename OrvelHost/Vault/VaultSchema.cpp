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
    // Notes, listed by `updated_at`; `archived` is 1 once archived.
    std::string_view{"CREATE TABLE IF NOT EXISTS notes ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL UNIQUE,"
                     " updated_at INTEGER NOT NULL,"
                     " archived INTEGER NOT NULL,"
                     " body TEXT NOT NULL)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS notes_by_update ON notes (archived, updated_at)"},
    // The owner's projects and next actions.
    std::string_view{"CREATE TABLE IF NOT EXISTS projects ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL UNIQUE,"
                     " finished INTEGER NOT NULL,"
                     " body TEXT NOT NULL)"},
    std::string_view{"CREATE TABLE IF NOT EXISTS actions ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL UNIQUE,"
                     " complete INTEGER NOT NULL,"
                     " body TEXT NOT NULL)"},
    // Typed memory; a superseded record names its correction.
    std::string_view{"CREATE TABLE IF NOT EXISTS memory ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL UNIQUE,"
                     " kind TEXT NOT NULL,"
                     " office TEXT NOT NULL,"
                     " superseded_by TEXT,"
                     " body TEXT NOT NULL)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS memory_by_kind ON memory (kind, office)"},
    // Standing rules; `retired` is 1 once retired.
    std::string_view{"CREATE TABLE IF NOT EXISTS rules ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL UNIQUE,"
                     " retired INTEGER NOT NULL,"
                     " body TEXT NOT NULL)"},
    // Person records, joined ones included.
    std::string_view{"CREATE TABLE IF NOT EXISTS people ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL UNIQUE,"
                     " body TEXT NOT NULL)"},
    // Proposals with their state and the fingerprint that de-duplicates them.
    std::string_view{"CREATE TABLE IF NOT EXISTS proposals ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL UNIQUE,"
                     " state TEXT NOT NULL,"
                     " fingerprint TEXT NOT NULL,"
                     " body TEXT NOT NULL)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS proposals_by_state ON proposals (state, fingerprint)"},
    // The constitution: one row at most.
    std::string_view{"CREATE TABLE IF NOT EXISTS constitution ("
                     " slot INTEGER PRIMARY KEY CHECK (slot = 1),"
                     " body TEXT NOT NULL)"},
    // Delegation receipts.
    std::string_view{"CREATE TABLE IF NOT EXISTS delegations ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL UNIQUE,"
                     " body TEXT NOT NULL)"},
    // Daily briefs, read by their date.
    std::string_view{"CREATE TABLE IF NOT EXISTS briefs ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL UNIQUE,"
                     " date INTEGER NOT NULL,"
                     " body TEXT NOT NULL)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS briefs_by_date ON briefs (date)"},
    // Context bundles sent to models, newest read first.
    std::string_view{"CREATE TABLE IF NOT EXISTS contexts ("
                     " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                     " id TEXT NOT NULL UNIQUE,"
                     " assembled_at INTEGER NOT NULL,"
                     " body TEXT NOT NULL)"},
    std::string_view{"CREATE INDEX IF NOT EXISTS contexts_by_time ON contexts (assembled_at, seq)"},
};

constexpr int schemaVersion = 1;

// The table or index a statement makes: the word after "IF NOT EXISTS".
std::string_view objectName(std::string_view sql) {
    constexpr std::string_view marker = "IF NOT EXISTS ";
    auto start = sql.find(marker) + marker.size();
    return sql.substr(start, sql.find(' ', start) - start);
}

bool isUpToDate(SqliteConnection& c) {
    if (c.integerValue("PRAGMA user_version").value_or(0) < schemaVersion) return false;
    for (auto sql : statements)
        if (!c.integerValue("SELECT 1 FROM sqlite_schema WHERE name = ?", {objectName(sql)})) return false;
    return true;
}

}  // namespace

void migrate(SqliteDatabase& database) {
    // Reading needs no lock that another connection's write could hold up,
    // so a store that is up to date opens while another process writes.
    if (database.read(isUpToDate)) return;
    database.transaction([](SqliteConnection& c) {
        for (auto sql : statements) c.execute(sql);
        if (c.integerValue("PRAGMA user_version").value_or(0) < schemaVersion)
            c.execute("PRAGMA user_version = 1");
    });
}

}  // namespace orvel::vaultschema
