#pragma once

#include <memory>

#include "OrvelCore/Context/ContextRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// Context bundles sent to models, in the Vault's record store: they may hold
// restricted material and never leave it.
class SqliteContext : public ContextRepository {
public:
    explicit SqliteContext(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    void save(const AssembledContext& context) override;
    std::optional<AssembledContext> context(const ContextBundleID& id) override;
    std::vector<AssembledContext> recentContexts(std::int64_t limit) override;

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
