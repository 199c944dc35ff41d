#pragma once

#include <memory>

#include "OrvelCore/Authority/DelegationRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// Delegation receipts in the Vault's record store, listed in the order each
// was first saved.
class SqliteDelegations : public DelegationRepository {
public:
    explicit SqliteDelegations(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    void save(const DelegationReceipt& receipt) override;
    std::optional<DelegationReceipt> receipt(const DelegationID& id) const override;
    std::vector<DelegationReceipt> all() const override;

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
