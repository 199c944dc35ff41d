#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Proposals/ProposedAction.h"

namespace orvel {

// Where proposals are kept. Implementations are thread-safe; every operation
// may throw, and a caller treats a failed save as not made.
class ProposalRepository {
public:
    virtual ~ProposalRepository() = default;

    // Every stored proposal in the given state, in the store's own order.
    virtual std::vector<ProposedAction> proposals(ProposedAction::State state) const = 0;
    // Stores the proposal, replacing a stored one with the same id.
    virtual void save(const ProposedAction& proposal) = 0;
    // Whether a pending proposal has this fingerprint (ProposalFingerprint::of).
    virtual bool hasPendingProposal(const std::string& fingerprint) const = 0;
    // Saves the proposal only when no pending proposal has its fingerprint,
    // as one step that no other save can come between. True when it was
    // saved; false when the same suggestion is already waiting.
    virtual bool saveIfNoPendingDuplicate(const ProposedAction& proposal) = 0;

    // proposals(pending).
    std::vector<ProposedAction> pendingProposals() const { return proposals(ProposedAction::State::pending); }
};

}  // namespace orvel
