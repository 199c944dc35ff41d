#pragma once

#include <memory>

#include "OrvelCore/Proposals/ProposalRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// Proposals in the Vault's record store with their state and fingerprint
// beside them, listed in the order each was first saved. The check for a
// pending duplicate and the save after it are one transaction.
class SqliteProposals : public ProposalRepository {
public:
    explicit SqliteProposals(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    std::vector<ProposedAction> proposals(ProposedAction::State state) const override;
    void save(const ProposedAction& proposal) override;
    bool hasPendingProposal(const std::string& fingerprint) const override;
    bool saveIfNoPendingDuplicate(const ProposedAction& proposal) override;

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
