/*
 * Words the answer's form as a prompt sentence and stores it as JSON tagged with its case.
 */
#include "OrvelIntelligence/Models/OutputContract.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

std::string OutputContract::instruction() const {
    return case_ == Case::prose ? std::string() : "Respond with JSON matching: " + schemaDescription_;
}

Json Codec<OutputContract>::encode(const OutputContract& value) {
    if (value.kind() == OutputContract::Case::prose) return taggedCase("prose");
    return taggedCase("json", Json{{"schemaDescription", value.schemaDescription()}});
}

OutputContract Codec<OutputContract>::decode(const Decoder& decoder) {
    // Only the json tag has a payload that is read; prose ignores whatever its payload holds,
    // since it has no schema.
    auto c = decodeTagged(decoder, {"prose", "json"});
    if (c.key == "json") return OutputContract::json(c.payload.required<std::string>("schemaDescription"));
    return OutputContract::prose();
}

}  // namespace orvel
