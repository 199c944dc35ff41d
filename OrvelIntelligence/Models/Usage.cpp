/*
 * Stores what a call consumed as JSON and reads it back, treating token counts as optional because
 * a provider may not report them.
 */
#include "OrvelIntelligence/Models/Usage.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<Usage>::encode(const Usage& value) {
    Json j = Json::object();
    putOptional(j, "inputTokens", value.inputTokens);
    putOptional(j, "outputTokens", value.outputTokens);
    j["latency"] = orvel::encode(value.latency);
    j["estimatedCostMinorUnits"] = value.estimatedCostMinorUnits;
    j["costIsUnknown"] = value.costIsUnknown;
    return j;
}

Usage Codec<Usage>::decode(const Decoder& decoder) {
    Usage value;
    // An absent count stays empty instead of becoming 0, so "not reported" and "none used" remain
    // distinct. Latency and cost have no such state and are required.
    value.inputTokens = decoder.optional<std::int64_t>("inputTokens");
    value.outputTokens = decoder.optional<std::int64_t>("outputTokens");
    value.latency = decoder.required<double>("latency");
    value.estimatedCostMinorUnits = decoder.required<std::int64_t>("estimatedCostMinorUnits");
    value.costIsUnknown = decoder.value<bool>("costIsUnknown", false);
    return value;
}

}  // namespace orvel
