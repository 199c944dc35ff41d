/*
 * Converts a rationale to a JSON object and back, with both directions relying on the same three
 * key names.
 */
#include "OrvelCore/Attention/Rationale.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<Rationale>::encode(const Rationale& value) {
    Json j = Json::object();
    j["summary"] = value.summary;
    putOptional(j, "assessment", value.assessment);
    j["openQuestions"] = orvel::encode(value.openQuestions);
    return j;
}

Rationale Codec<Rationale>::decode(const Decoder& decoder) {
    Rationale r;
    r.summary = decoder.required<std::string>("summary");
    r.assessment = decoder.optional<AttentionAssessment>("assessment");
    // Can be required because encoding writes the list even when it is empty.
    r.openQuestions = decoder.required<std::vector<std::string>>("openQuestions");
    return r;
}

}  // namespace orvel
