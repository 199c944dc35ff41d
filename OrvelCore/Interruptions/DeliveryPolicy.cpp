/*
 * Builds a policy from the rules in force and uses it to decide on one notification. Resolving
 * starts from the stated defaults and replaces what the rules supply. Deciding returns the first
 * refusal it meets, or a permission that records the hours and levels it relied on.
 */
#include "OrvelCore/Interruptions/DeliveryPolicy.h"

namespace orvel {

DeliveryPolicy DeliveryPolicy::resolved(const std::vector<Rule>& rules, const std::optional<Office>& office) {
    DeliveryPolicy policy;
    policy.hours = WorkingHours::resolved(rules, office);
    auto rule = Rule::inForce(rules, office, [](const RuleTerms& terms) {
        return terms.kind() == RuleTerms::Case::notifications;
    });
    if (rule) {
        if (auto levels = rule->terms.notifyingLevels()) policy.levels = *levels;
        policy.levelsCitation = rule->citation();
    }
    return policy;
}

DeliveryDecision DeliveryPolicy::decide(InterruptionLevel level, Instant at, const std::optional<FocusSession>& during,
                                        const Calendar& calendar) const {
    using Withholding = DeliveryDecision::Withholding;
    // The order of the checks decides which reason the owner reads: a level that is not admitted
    // is reported as such even during a focus block.
    if (!levels.admits(level))
        return DeliveryDecision::withheld(Withholding::levelDoesNotNotify(level, levels, levelsCitation));
    // A session that has ended or passed its planned end holds nothing back, and the working hours
    // then decide.
    if (during && during->isRunning(at)) return DeliveryDecision::withheld(Withholding::duringFocusSession(*during));
    if (!hours.contains(at, calendar)) return DeliveryDecision::withheld(Withholding::outsideHours(hours));
    return DeliveryDecision::deliver(DeliveryPermission{
        .level = level,
        .hours = hours.window,
        .hoursCitation = hours.citation,
        .levels = levels,
        .levelsCitation = levelsCitation,
    });
}

}  // namespace orvel
