/*
 * Gives a default-built rule identifier a new UUID and converts identifiers and citations to and
 * from JSON. A citation carries its own copy of the statement, so rewriting the rule later leaves
 * the cited words as they were.
 */
#include "OrvelCore/Interruptions/RuleCitation.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Uuid.h"

namespace orvel {

RuleID::RuleID() : rawValue(newUUIDString()) {}

Json Codec<RuleID>::encode(const RuleID& value) { return value.rawValue; }

RuleID Codec<RuleID>::decode(const Decoder& decoder) { return RuleID(decoder.string()); }

Json Codec<RuleCitation>::encode(const RuleCitation& value) {
    Json out = Json::object();
    out["rule"] = orvel::encode(value.rule);
    out["statement"] = value.statement;
    return out;
}

RuleCitation Codec<RuleCitation>::decode(const Decoder& decoder) {
    return RuleCitation{decoder.required<RuleID>("rule"), decoder.required<std::string>("statement")};
}

}  // namespace orvel
