/*
 * Turns a request and the stored policies into a decision, and turns that decision into either a
 * sanction or a thrown refusal. Evaluation runs under a shared lock: fixed refusals come first,
 * then the best matching policy, its value limit and its tier. Sanctioning starts in the header's
 * template, which compares the request with the action's own. It then calls authorise(), which
 * evaluates once, checks any confirmation and journals after the lock is released. Refusals meet
 * in one function that records and then throws.
 */
#include "OrvelAuthority/PolicyEngine.h"

#include <mutex>
#include <stdexcept>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

// Compares plain text, not dotted segments: the prefix "finance.trade" matches "finance.trade.buy"
// and also "finance.trader".
bool beginsWithAny(const std::string& identifier, std::initializer_list<std::string_view> prefixes) {
    for (auto p : prefixes)
        if (identifier.starts_with(p)) return true;
    return false;
}

// Refusals no policy can lift, in the order they are tested.
std::optional<AuthorityDecision> fixedRefusal(const AuthorityRequest& request) {
    // These tests run before any policy is looked at, so not even a policy granting delegated
    // autonomy can reach past them. A request holding both credential and clinical data gets the
    // credential refusal.
    if (request.dataClasses.contains(DataClass::credential)) {
        return AuthorityDecision::denied("Orvel does not handle raw credentials.",
                                         "Use the system keyring or a password manager directly.");
    }
    if (beginsWithAny(request.action.identifier, {"finance.trade", "finance.transfer", "finance.withdraw"})) {
        return AuthorityDecision::denied("Orvel does not execute trades or transfers through ordinary authority.",
                                         "This requires a separately designed and approved financial workflow.");
    }
    if (request.dataClasses.contains(DataClass::clinical)) {
        return AuthorityDecision::denied("Clinical data is out of scope for ordinary Orvel workflows.",
                                         "A compliant PHI workflow must be formally designed before this is possible.");
    }
    return std::nullopt;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// Works only on its arguments and takes no lock. The chosen pointer refers into the policy list,
// so the caller must keep that list unchanged until this returns.
AuthorityDecision decide(const AuthorityRequest& request, const std::vector<AuthorityPolicy>& policies) {
    if (auto refusal = fixedRefusal(request)) return *refusal;

    // The most specific match; of equally specific ones, the earliest.
    const AuthorityPolicy* chosen = nullptr;
    int chosenSpecificity = 0;
    for (const auto& policy : policies) {
        if (!policy.matches(request)) continue;
        const int specificity = policy.specificity();
        // The strict comparison keeps the earlier of two equals: matches with specificities 2, 5
        // and 5 select the second. Testing for a null choice first lets a match of specificity 0
        // be chosen too.
        if (!chosen || specificity > chosenSpecificity) {
            chosen = &policy;
            chosenSpecificity = specificity;
        }
    }
    if (!chosen) {
        // This is a permission, but only to observe: authorise() still refuses an action that
        // changes the owner's records. The identifier is that of the implied policy, which is not
        // in the stored list.
        return AuthorityDecision::permitted(
            AuthorityTier::observe, PolicyEngine::impliedObservePolicy().id,
            "No policy grants this action, so Orvel may only observe. Grant authority in Settings & Permissions if "
            "this should be possible.");
    }

    const auto name = quoted(chosen->name);
    // The limit applies only when both the policy and the request state a value, and reaching it
    // exactly is allowed: with a limit of 5000, 5000 passes and 5001 is denied. It is tested
    // before the tier, and a denial here does not fall back to a less specific policy.
    if (chosen->maxValueMinorUnits && request.valueAtRiskMinorUnits &&
        *request.valueAtRiskMinorUnits > *chosen->maxValueMinorUnits) {
        return AuthorityDecision::denied("Value at risk exceeds the limit on " + name + ".",
                                         "Raise the limit in Settings & Permissions, or approve this manually.");
    }

    switch (chosen->grantedTier) {
        case AuthorityTier::observe:
            return AuthorityDecision::permitted(AuthorityTier::observe, chosen->id,
                                                name + " allows Orvel to observe here.");
        case AuthorityTier::prepare:
            return AuthorityDecision::permitted(AuthorityTier::prepare, chosen->id,
                                                name + " allows Orvel to prepare here.");
        case AuthorityTier::confirmToAct:
            return AuthorityDecision::requiresConfirmation(AuthorityTier::confirmToAct, chosen->id,
                                                           chosen->confirmationChannel,
                                                           name + " requires your approval for this action.");
        case AuthorityTier::delegatedAutonomy:
            if (request.confidence.band == Confidence::Band::high) {
                return AuthorityDecision::permitted(
                    AuthorityTier::delegatedAutonomy, chosen->id,
                    name + " delegates this to Orvel without case-by-case approval.");
            }
            // The tier drops from delegated autonomy to confirm-to-act, so a sanction given after
            // confirmation is journaled at the tier that was really used. The channel is still the
            // policy's own.
            return AuthorityDecision::requiresConfirmation(
                AuthorityTier::confirmToAct, chosen->id, chosen->confirmationChannel,
                name + " allows this without approval, but Orvel is not confident enough in its reading of the request (" +
                    text::lowercased(displayName(request.confidence.band)) + "). Confirm before it proceeds.");
        case AuthorityTier::prohibited:
            return AuthorityDecision::denied(name + " prohibits this action.",
                                             "This requires a separately designed and approved workflow.");
    }
    // Reached only if the tier holds a value outside the enumerators; such a policy denies instead
    // of granting.
    return AuthorityDecision::denied(name + " prohibits this action.",
                                     "This requires a separately designed and approved workflow.");
}

// The authority journal entry for an action the engine sanctioned or
// refused, with its audit details begun.
OrvelEvent authorityEntry(const OrvelActionDescriptor& descriptor, const AuthorityRequest& request,
                          std::string summary, Instant now, std::string result) {
    // Policy and tier stay unset here because some refusals have no decision to take them from;
    // callers add them when they do.
    OrvelEvent entry;
    entry.kind = OrvelEventKind::authority;
    entry.summary = std::move(summary);
    entry.occurredAt = now;
    entry.actor = request.requestedBy;
    entry.office = request.office;
    AuditDetails audit;
    audit.action = descriptor.identifier;
    audit.destination = request.destination.displayName();
    audit.result = std::move(result);
    entry.audit = std::move(audit);
    return entry;
}

}  // namespace

PolicyEngine::PolicyEngine(std::vector<AuthorityPolicy> policies, std::shared_ptr<JournalRepository> journal)
    : policies_(std::move(policies)), journal_(std::move(journal)) {
    // Tests the member, since the parameter has already been moved from by now.
    if (!journal_) throw std::invalid_argument("PolicyEngine needs a journal");
}

std::vector<AuthorityPolicy> PolicyEngine::activePolicies() const {
    // The list is copied while the lock is held, so the caller's copy is unaffected by a later
    // replacement.
    std::shared_lock lock(mutex_);
    return policies_;
}

void PolicyEngine::replacePolicies(std::vector<AuthorityPolicy> policies) {
    // Waits for running evaluations to finish, so none sees a half-replaced list.
    std::unique_lock lock(mutex_);
    policies_ = std::move(policies);
}

AuthorityDecision PolicyEngine::evaluate(const AuthorityRequest& request) const {
    // Shared, so evaluations can run side by side. The lock ends with this call, before
    // authorise() reaches the journal.
    std::shared_lock lock(mutex_);
    return decide(request, policies_);
}

// Returns only for a sanctioned action. Since refuse() throws, each step below may rely on the
// earlier checks having passed, and reordering them would change which refusal the caller sees.
AuthorityDecision PolicyEngine::authorise(const OrvelActionDescriptor& descriptor, bool changesOwnerRecords,
                                          bool isOwnRequest, const AuthorityRequest& request,
                                          const std::optional<HumanConfirmation>& confirmation, Instant now) {
    // Never decide on one thing and carry out another.
    if (!isOwnRequest) {
        const std::string reason = "This request does not describe the action it was given, so Orvel will not carry "
                                   "it out.";
        refuse(descriptor, request, nullptr, reason, now, AuthorityError::denied(reason));
    }

    // Evaluated once: the checks, the journal entry and the returned proof all use this decision,
    // even if the policies are replaced meanwhile.
    const auto decision = evaluate(request);
    if (const auto* denied = decision.asDenied()) {
        refuse(descriptor, request, nullptr, denied->reason, now,
               AuthorityError::denied(denied->reason, denied->escalation));
    }
    if (const auto* needed = decision.asRequiresConfirmation()) {
        if (!confirmation) {
            refuse(descriptor, request, &decision, "confirmation required", now,
                   AuthorityError::confirmationRequired(needed->channel, needed->reason));
        }
        if (!confirmation->satisfies(needed->channel, request.requestedAt)) {
            refuse(descriptor, request, &decision, "confirmation insufficient", now,
                   AuthorityError::confirmationInsufficient(needed->channel, needed->reason));
        }
    }

    // A denied decision has already left through refuse(), so a tier is present here.
    const auto tier = *decision.tier();
    if (tier == AuthorityTier::observe || tier == AuthorityTier::prepare) {
        // Observing or preparing never covers a change to the owner's records.
        if (changesOwnerRecords) {
            refuse(descriptor, request, &decision, decision.reason(), now, AuthorityError::denied(decision.reason()));
        }
        // Sanctions at these two tiers return without a journal entry.
        return decision;
    }

    auto entry = authorityEntry(
        descriptor, request, (confirmation ? "Sanctioned, confirmed by a human: " : "Sanctioned: ") + descriptor.summary,
        now, "sanctioned");
    entry.audit->policy = decision.policy();
    entry.audit->authorityTier = tier;
    if (confirmation) entry.audit->confirmedVia = confirmation->channel;
    record(entry);
    return decision;
}

// Records before throwing, so the refusal reaches the journal ahead of the caller's handler. The
// decision is null when the request did not match the action or was denied outright, and the entry
// then names no policy or tier.
void PolicyEngine::refuse(const OrvelActionDescriptor& descriptor, const AuthorityRequest& request,
                          const AuthorityDecision* decision, const std::string& reason, Instant now,
                          const AuthorityError& error) {
    auto entry = authorityEntry(descriptor, request, "Refused: " + descriptor.summary + " \u2014 " + reason, now,
                                "refused");
    if (decision) {
        entry.audit->policy = decision->policy();
        entry.audit->authorityTier = decision->tier();
    }
    record(entry);
    throw error;
}

// Swallowing every exception keeps a journal failure from replacing the AuthorityError that
// refuse() is about to throw, or from undoing a sanction.
void PolicyEngine::record(const OrvelEvent& event) {
    // The outcome stands whether or not the journal takes the entry.
    try {
        journal_->append(event);
    } catch (...) {
    }
}

// Built on first use, which the language makes thread-safe, and kept for the life of the program,
// so callers may hold the reference.
const AuthorityPolicy& PolicyEngine::impliedObservePolicy() {
    static const AuthorityPolicy implied{
        .id = AuthorityPolicyID("policy.implied.observe"),
        .name = "Implied observe-only",
        .actionPrefix = "*",
        .offices = {},
        .dataClasses = {},
        .grantedTier = AuthorityTier::observe,
        .confirmationChannel = ConfirmationChannel::inApp,
        .maxValueMinorUnits = std::nullopt,
        .isRevocable = false,
        .isEnabled = true,
        .justification = "Orvel defaults to observe-only when no policy grants an action. This is the floor, not a "
                         "configured permission.",
    };
    return implied;
}

}  // namespace orvel
