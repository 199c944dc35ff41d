/*
 * Maps an override to a JSON object and back; both functions spell out the same five keys, so a
 * key renamed in one must be renamed in the other.
 */
#include "OrvelCore/Interruptions/InterruptionOverride.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<InterruptionOverride>::encode(const InterruptionOverride& value) {
    Json out = Json::object();
    out["originalLevel"] = orvel::encode(value.originalLevel);
    out["newLevel"] = orvel::encode(value.newLevel);
    out["overriddenAt"] = orvel::encode(value.overriddenAt);
    out["overriddenBy"] = orvel::encode(value.overriddenBy);
    // The reason goes through putOptional here and optional on reading, so a record without one
    // still decodes, while the other four keys are required.
    putOptional(out, "reason", value.reason);
    return out;
}

InterruptionOverride Codec<InterruptionOverride>::decode(const Decoder& decoder) {
    return InterruptionOverride{
        .originalLevel = decoder.required<InterruptionLevel>("originalLevel"),
        .newLevel = decoder.required<InterruptionLevel>("newLevel"),
        .overriddenAt = decoder.required<Instant>("overriddenAt"),
        .overriddenBy = decoder.required<OrvelActor>("overriddenBy"),
        .reason = decoder.optional<std::string>("reason"),
    };
}

}  // namespace orvel
