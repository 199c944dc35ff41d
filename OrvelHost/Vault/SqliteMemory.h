#pragma once

#include <memory>

#include "OrvelCore/Records/MemoryRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// Typed memory in the Vault's record store, listed in the order each record
// was first saved. A correction and the marking of the record it supersedes
// are one transaction.
class SqliteMemory : public MemoryRepository {
public:
    explicit SqliteMemory(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    std::optional<MemoryRecord> record(const MemoryRecordID& id) override;
    std::vector<MemoryRecord> records(std::optional<MemoryKind> kind, std::optional<Office> office,
                                      bool includeSuperseded) override;
    void save(const MemoryRecord& record) override;
    void supersede(const MemoryRecord& correction) override;

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
