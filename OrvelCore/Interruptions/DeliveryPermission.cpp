/*
 * Explains in one sentence why a notification may interrupt and converts the permission to and
 * from JSON. The level, hours and allowed levels are required when read back, while both citations
 * may be absent.
 */
#include "OrvelCore/Interruptions/DeliveryPermission.h"

#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {

std::string DeliveryPermission::sentence() const {
    // A cited rule is quoted by its statement alone; the levels are spelled out only when there is
    // no citation and the stated default is named instead.
    std::string levelsPart = levelsCitation ? "your rule \u201C" + levelsCitation->statement + "\u201D"
                                            : "the stated default, " + levels.sentence();
    return "Allowed by " + hoursPhrase(hours, hoursCitation) + ", and " + displayName(level) +
           " may interrupt under " + levelsPart + ".";
}

Json Codec<DeliveryPermission>::encode(const DeliveryPermission& value) {
    Json out = Json::object();
    out["level"] = orvel::encode(value.level);
    out["hours"] = orvel::encode(value.hours);
    putOptional(out, "hoursCitation", value.hoursCitation);
    out["levels"] = orvel::encode(value.levels);
    putOptional(out, "levelsCitation", value.levelsCitation);
    return out;
}

// An absent levelsCitation stays empty, and sentence() then speaks of the stated default.
DeliveryPermission Codec<DeliveryPermission>::decode(const Decoder& decoder) {
    return DeliveryPermission{
        .level = decoder.required<InterruptionLevel>("level"),
        .hours = decoder.required<RuleWindow>("hours"),
        .hoursCitation = decoder.optional<RuleCitation>("hoursCitation"),
        .levels = decoder.required<NotifyingLevels>("levels"),
        .levelsCitation = decoder.optional<RuleCitation>("levelsCitation"),
    };
}

}  // namespace orvel
