/*
 * Turns an authority tier into words for a person: a short title and a one-sentence rule. Both
 * functions are plain switches over the five tiers and keep no state; the stored codes such as
 * "A0" come from the table in the header instead.
 */
#include "OrvelCore/Vocabulary/AuthorityTier.h"

namespace orvel {

std::string displayName(AuthorityTier tier) {
    switch (tier) {
        case AuthorityTier::observe: return "Observe";
        case AuthorityTier::prepare: return "Prepare";
        case AuthorityTier::confirmToAct: return "Confirm to Act";
        case AuthorityTier::delegatedAutonomy: return "Delegated Autonomy";
        case AuthorityTier::prohibited: return "Prohibited / Special Control";
    }
    // Reached only by a value outside the five enumerators, such as one cast from an integer. A
    // new tier needs a case in both switches, or it shows as an empty string.
    return {};
}

std::string summary(AuthorityTier tier) {
    switch (tier) {
        case AuthorityTier::observe: return "Read, retrieve, classify, summarize, compare, and detect.";
        case AuthorityTier::prepare: return "Draft or stage work without creating an external commitment.";
        case AuthorityTier::confirmToAct:
            return "Execute only after explicit human approval for the specific action or batch.";
        case AuthorityTier::delegatedAutonomy:
            return "Act without case-by-case approval only inside a narrow, revocable policy envelope.";
        case AuthorityTier::prohibited: return "Do not execute through ordinary Orvel authority.";
    }
    return {};
}

}  // namespace orvel
