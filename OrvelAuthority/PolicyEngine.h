#pragma once

#include <memory>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "OrvelAuthority/AuthorityError.h"
#include "OrvelAuthority/AuthorityEvaluating.h"
#include "OrvelAuthority/HumanConfirmation.h"
#include "OrvelAuthority/OrvelAction.h"
#include "OrvelAuthority/Sanctioned.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"

namespace orvel {

// Decides whether an action may go ahead, under the owner's standing
// policies, and sanctions actions against those decisions. A few refusals
// are fixed and no policy lifts them; when no policy matches, the implied
// observe-only policy answers, so every request gets a decision.
//
// Thread-safe. The policy list is guarded by the engine's own lock, which is
// never held while the engine calls its journal.
class PolicyEngine final : public AuthorityEvaluating {
public:
    // Throws std::invalid_argument without a journal.
    PolicyEngine(std::vector<AuthorityPolicy> policies, std::shared_ptr<JournalRepository> journal);

    std::vector<AuthorityPolicy> activePolicies() const override;
    // Takes effect for the next evaluation, never in the middle of one.
    void replacePolicies(std::vector<AuthorityPolicy> policies);
    AuthorityDecision evaluate(const AuthorityRequest& request) const override;

    // Evaluates the request, checks the confirmation the decision asks for,
    // journals the outcome (every refusal, and sanctions at confirm-to-act
    // and delegated autonomy) and hands back the proof of sanction. Throws
    // AuthorityError, after journaling the refusal, when:
    // - the request is not the action's own request for its requester and
    //   time (denied);
    // - the decision is denied (denied);
    // - a required confirmation is missing (confirmationRequired) or is not
    //   the owner's, on the required channel, given no earlier than the
    //   request (confirmationInsufficient);
    // - the action changes the owner's records but the decision only lets
    //   Orvel observe or prepare (denied, with the decision's reason).
    // A journal that fails to record never changes the outcome.
    template <SanctionableAction A>
    Sanctioned<A> sanction(const A& action, const AuthorityRequest& request,
                           const std::optional<HumanConfirmation>& confirmation, Instant now) {
        const bool isOwnRequest = action.authorityRequest(request.requestedBy, request.requestedAt) == request;
        auto decision =
            authorise(action.descriptor(), action.changesOwnerRecords(), isOwnRequest, request, confirmation, now);
        return Sanctioned<A>(action, std::move(decision), now, confirmation);
    }

    // The floor that answers when no policy grants an action.
    static const AuthorityPolicy& impliedObservePolicy();

private:
    // The decision to sanction under, or AuthorityError; journals either way.
    AuthorityDecision authorise(const OrvelActionDescriptor& descriptor, bool changesOwnerRecords, bool isOwnRequest,
                                const AuthorityRequest& request, const std::optional<HumanConfirmation>& confirmation,
                                Instant now);
    [[noreturn]] void refuse(const OrvelActionDescriptor& descriptor, const AuthorityRequest& request,
                             const AuthorityDecision* decision, const std::string& reason, Instant now,
                             const AuthorityError& error);
    void record(const OrvelEvent& event);

    mutable std::shared_mutex mutex_;
    std::vector<AuthorityPolicy> policies_;
    std::shared_ptr<JournalRepository> journal_;
};

}  // namespace orvel
