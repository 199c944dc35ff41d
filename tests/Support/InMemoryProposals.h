#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Proposals/ProposalRepository.h"

namespace orvel::testing {

// The reference proposal store: proposals kept in memory in the order first
// saved. `failWith` makes every later operation throw until cleared, so
// callers' error paths can be tested.
class InMemoryProposals final : public ProposalRepository {
public:
    InMemoryProposals() = default;
    explicit InMemoryProposals(std::vector<ProposedAction> proposals);

    std::vector<ProposedAction> proposals(ProposedAction::State state) const override;
    void save(const ProposedAction& proposal) override;
    bool hasPendingProposal(const std::string& fingerprint) const override;
    bool saveIfNoPendingDuplicate(const ProposedAction& proposal) override;

    // A message to fail every operation with (an OrvelError); nullopt heals.
    void failWith(std::optional<std::string> message);

private:
    void checkFailure() const;
    void saveLocked(const ProposedAction& proposal);
    bool hasPendingLocked(const std::string& fingerprint) const;

    mutable std::mutex mutex_;
    std::vector<ProposedAction> proposals_;
    std::optional<std::string> failure_;
};

}  // namespace orvel::testing
