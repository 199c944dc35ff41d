/*
 * Turns an exclusion into JSON and back, and words each exclusion reason for a person to read. The
 * two spellings stay apart: decode does not read displayName's text, so that wording can change
 * without touching stored bundles.
 */
#include "OrvelCore/Context/ContextExclusion.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::string displayName(ContextExclusionReason reason) {
    switch (reason) {
        case ContextExclusionReason::officeBoundary: return "Office boundary";
        case ContextExclusionReason::sensitivityCeiling: return "Above the model's sensitivity ceiling";
        case ContextExclusionReason::externalModelDenied: return "Marked local-only";
        case ContextExclusionReason::tokenBudget: return "Did not fit the token budget";
        case ContextExclusionReason::notRelevant: return "Not relevant to this task";
        case ContextExclusionReason::superseded: return "Superseded by a newer record";
    }
    // Reached only by a value that matches no enumerator, such as one made by a cast; the result
    // is then empty text.
    return {};
}

Json Codec<ContextExclusion>::encode(const ContextExclusion& value) {
    Json j = Json::object();
    j["id"] = value.id;
    j["label"] = value.label;
    j["reason"] = orvel::encode(value.reason);
    j["detail"] = value.detail;
    // The one field that may be absent; decode insists on the other four.
    putOptional(j, "reference", value.reference);
    return j;
}

ContextExclusion Codec<ContextExclusion>::decode(const Decoder& decoder) {
    ContextExclusion value;
    value.id = decoder.required<std::string>("id");
    value.label = decoder.required<std::string>("label");
    value.reason = decoder.required<ContextExclusionReason>("reason");
    value.detail = decoder.required<std::string>("detail");
    value.reference = decoder.optional<OrvelReference>("reference");
    return value;
}

}  // namespace orvel
