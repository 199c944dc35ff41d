/*
 * Keeps proposals in a vector and can refuse one whose fingerprint matches a proposal still
 * pending. Public methods take the mutex and, apart from the one that sets the failure, check for
 * an injected failure before touching the data. The helpers ending in Locked take no lock
 * themselves, which lets the check for a duplicate and the save run under a single one.
 */
#include "Support/InMemoryProposals.h"

#include <algorithm>

#include "OrvelCore/Proposals/ProposalFingerprint.h"
#include "OrvelCore/Support/Errors.h"

namespace orvel::testing {

InMemoryProposals::InMemoryProposals(std::vector<ProposedAction> proposals) {
    // No other thread can reach the object yet, so no lock is needed. If an id is repeated, the
    // last proposal wins but keeps the first one's place.
    for (const auto& p : proposals) saveLocked(p);
}

void InMemoryProposals::checkFailure() const {
    if (failure_) throw OrvelError(*failure_);
}

void InMemoryProposals::saveLocked(const ProposedAction& proposal) {
    auto it = std::find_if(proposals_.begin(), proposals_.end(),
                           [&](const ProposedAction& p) { return p.id == proposal.id; });
    if (it != proposals_.end())
        *it = proposal;
    else
        proposals_.push_back(proposal);
}

bool InMemoryProposals::hasPendingLocked(const std::string& fingerprint) const {
    return std::any_of(proposals_.begin(), proposals_.end(), [&](const ProposedAction& p) {
        // Fingerprints are computed afresh from the stored proposals, so replacing one needs no
        // index update. Proposals that are no longer pending do not block a new one.
        return p.isPending() && ProposalFingerprint::of(p) == fingerprint;
    });
}

std::vector<ProposedAction> InMemoryProposals::proposals(ProposedAction::State state) const {
    std::lock_guard lock(mutex_);
    checkFailure();
    std::vector<ProposedAction> out;
    std::copy_if(proposals_.begin(), proposals_.end(), std::back_inserter(out),
                 [&](const ProposedAction& p) { return p.state == state; });
    return out;
}

void InMemoryProposals::save(const ProposedAction& proposal) {
    std::lock_guard lock(mutex_);
    checkFailure();
    saveLocked(proposal);
}

bool InMemoryProposals::hasPendingProposal(const std::string& fingerprint) const {
    std::lock_guard lock(mutex_);
    checkFailure();
    return hasPendingLocked(fingerprint);
}

bool InMemoryProposals::saveIfNoPendingDuplicate(const ProposedAction& proposal) {
    std::lock_guard lock(mutex_);
    checkFailure();
    // Check and save share one lock, so of two threads offering equal fingerprints only one gets
    // true. A pending proposal offered again under its own id also counts as a duplicate and is
    // not replaced.
    if (hasPendingLocked(ProposalFingerprint::of(proposal))) return false;
    saveLocked(proposal);
    return true;
}

void InMemoryProposals::failWith(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}

}  // namespace orvel::testing
