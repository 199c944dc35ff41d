#pragma once

#include <memory>

#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// The journal in the Vault's record store. Each event is one row: its JSON
// form with its time, kind, office and subject beside it for the indexed
// reads. A batch is appended in one transaction, all or nothing; the count
// is counted by the database.
class SqliteJournal : public JournalRepository {
public:
    explicit SqliteJournal(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    void append(const OrvelEvent& event) override;
    void appendContentsOf(const std::vector<OrvelEvent>& events) override;
    std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>& kinds,
                                   const std::optional<Office>& office, std::optional<Instant> since,
                                   std::int64_t limit) override;
    std::vector<OrvelEvent> events(const OrvelReference& about, std::int64_t limit) override;
    std::int64_t eventCount() override;

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
