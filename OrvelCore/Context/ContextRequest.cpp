/*
 * Writes a context request as a JSON object and reads it back field by field. Both directions use
 * the same eight keys, so a key renamed or added in one has to change in the other too, and
 * requests stored before a new required key existed would lack it.
 */
#include "OrvelCore/Context/ContextRequest.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<ContextRequest>::encode(const ContextRequest& value) {
    Json j = Json::object();
    j["task"] = value.task;
    j["office"] = orvel::encode(value.office);
    j["authorityTier"] = orvel::encode(value.authorityTier);
    j["targetResidency"] = orvel::encode(value.targetResidency);
    j["maxSensitivityPermitted"] = orvel::encode(value.maxSensitivityPermitted);
    j["tokenBudget"] = value.tokenBudget;
    j["now"] = orvel::encode(value.now);
    j["allowNarrative"] = value.allowNarrative;
    return j;
}

ContextRequest Codec<ContextRequest>::decode(const Decoder& decoder) {
    // The struct's defaults do not stand in for missing keys: every field is overwritten by a
    // required read, even a false flag or a zero budget.
    ContextRequest value;
    value.task = decoder.required<std::string>("task");
    value.office = decoder.required<Office>("office");
    value.authorityTier = decoder.required<AuthorityTier>("authorityTier");
    value.targetResidency = decoder.required<DataResidency>("targetResidency");
    value.maxSensitivityPermitted = decoder.required<Sensitivity>("maxSensitivityPermitted");
    value.tokenBudget = decoder.required<std::int64_t>("tokenBudget");
    value.now = decoder.required<Instant>("now");
    value.allowNarrative = decoder.required<bool>("allowNarrative");
    return value;
}

}  // namespace orvel
