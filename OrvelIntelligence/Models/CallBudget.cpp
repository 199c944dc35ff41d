/*
 * Converts a CallBudget to and from JSON. Both directions must use the same three key names, and
 * decoding asks for each field as required, with no default supplied here.
 */
#include "OrvelIntelligence/Models/CallBudget.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<CallBudget>::encode(const CallBudget& value) {
    return Json{{"maxOutputTokens", value.maxOutputTokens},
                {"timeout", orvel::encode(value.timeout)},
                {"maxRetries", value.maxRetries}};
}

CallBudget Codec<CallBudget>::decode(const Decoder& decoder) {
    return CallBudget{.maxOutputTokens = decoder.required<std::int64_t>("maxOutputTokens"),
                      .timeout = decoder.required<double>("timeout"),
                      .maxRetries = decoder.required<std::int64_t>("maxRetries")};
}

}  // namespace orvel
