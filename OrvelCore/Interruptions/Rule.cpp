/*
 * Picks the rule that governs an office and converts rules to and from JSON. Selection takes two
 * passes: the first keeps the active rules that pass the caller's test and apply to the office,
 * the second ranks what was kept. The winner is returned as a copy, so it does not depend on the
 * caller's list.
 */
#include "OrvelCore/Interruptions/Rule.h"

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

bool Rule::applies(const std::optional<Office>& in) const {
    if (!office) return true;
    return in && *in == *office;
}

bool Rule::isEmpty() const { return text::isBlank(statement); }

std::optional<Rule> Rule::inForce(const std::vector<Rule>& rules, const std::optional<Office>& office,
                                  const std::function<bool(const RuleTerms&)>& deciding) {
    // Points into `rules`, which outlives the call, so nothing is copied until the winner is
    // returned.
    std::vector<const Rule*> kept;
    bool anyOwnRule = false;
    for (const auto& rule : rules) {
        if (!rule.isActive() || !deciding(rule.terms) || !rule.applies(office)) continue;
        kept.push_back(&rule);
        // A kept rule with an office has already matched the requested one. Whether such a rule
        // exists is known only after the whole list is read, hence the second pass.
        anyOwnRule = anyOwnRule || rule.office.has_value();
    }
    const Rule* best = nullptr;
    for (const Rule* candidate : kept) {
        if (anyOwnRule && !candidate->office) continue;
        // The comparisons are strict, so of two rules equal in both time and identifier the
        // earlier one stays.
        if (!best || candidate->updatedAt > best->updatedAt ||
            (candidate->updatedAt == best->updatedAt && best->id.rawValue < candidate->id.rawValue))
            best = candidate;
    }
    if (!best) return std::nullopt;
    return *best;
}

Json Codec<Rule>::encode(const Rule& value) {
    Json out = Json::object();
    out["id"] = orvel::encode(value.id);
    out["statement"] = value.statement;
    out["terms"] = orvel::encode(value.terms);
    putOptional(out, "office", value.office);
    out["createdAt"] = orvel::encode(value.createdAt);
    out["updatedAt"] = orvel::encode(value.updatedAt);
    putOptional(out, "retiredAt", value.retiredAt);
    out["provenance"] = orvel::encode(value.provenance);
    return out;
}

Rule Codec<Rule>::decode(const Decoder& decoder) {
    return Rule{
        .id = decoder.required<RuleID>("id"),
        .statement = decoder.required<std::string>("statement"),
        .terms = decoder.required<RuleTerms>("terms"),
        .office = decoder.optional<Office>("office"),
        .createdAt = decoder.required<Instant>("createdAt"),
        .updatedAt = decoder.required<Instant>("updatedAt"),
        .retiredAt = decoder.optional<Instant>("retiredAt"),
        .provenance = decoder.required<Provenance>("provenance"),
    };
}

}  // namespace orvel
