/*
 * Words a delivery decision for the owner and hands out its permission or withholding. The
 * decision's sentence comes from whichever of the two it holds.
 */
#include "OrvelCore/Interruptions/DeliveryDecision.h"

namespace orvel {

std::string DeliveryDecision::Withholding::sentence() const {
    if (const auto* level = levelDoesNotNotifyPayload()) {
        // Handled first because the general wording below lists the allowed levels, and here there
        // are none to list.
        if (level->allowed.levels().empty()) {
            if (level->citation) return "Nothing interrupts you: \u201C" + level->citation->statement + "\u201D";
            return "Nothing interrupts you. No level is allowed to.";
        }
        std::string by = level->citation ? "Your rule \u201C" + level->citation->statement + "\u201D allows"
                                         : std::string("Orvel interrupts for");
        return displayName(level->level) + " does not interrupt you. " + by + " " + level->allowed.sentence() + ".";
    }
    if (const auto* outside = outsideHoursPayload())
        return "Outside " + outside->hours.phrase() + ". It is on your brief for when you are back.";
    // The earlier branches return for the other two cases, so this payload is not null. A new case
    // needs its own branch above this dereference.
    const auto& session = duringFocusSessionPayload()->session;
    return "You asked for the time until " + session.endClock() +
           ", so Orvel is holding this. It is counted, it is on your brief, and it will not arrive late and loudly "
           "when the block ends.";
}

// Returns a copy, which may outlive the decision; a withheld notification gives nothing.
std::optional<DeliveryPermission> DeliveryDecision::permission() const {
    if (const auto* permission = std::get_if<DeliveryPermission>(&value_)) return *permission;
    return std::nullopt;
}

std::optional<DeliveryDecision::Withholding> DeliveryDecision::withholding() const {
    if (const auto* reason = std::get_if<Withholding>(&value_)) return *reason;
    return std::nullopt;
}

std::string DeliveryDecision::sentence() const {
    if (const auto* permission = std::get_if<DeliveryPermission>(&value_)) return permission->sentence();
    return std::get<Withholding>(value_).sentence();
}

}  // namespace orvel
