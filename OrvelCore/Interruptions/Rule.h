#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/RuleCitation.h"
#include "OrvelCore/Interruptions/RuleTerms.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Provenance.h"

namespace orvel {

// A standing rule: stated once in the owner's words and obeyed until it is
// retired. A rule is never deleted; rewriting it keeps `id` and moves
// `updatedAt`. Build with designated initialisers; `office` and `retiredAt`
// may be left out.
struct Rule {
    RuleID id{};
    std::string statement{};
    RuleTerms terms = RuleTerms::standing();
    std::optional<Office> office{};  // absent: every office
    Instant createdAt{};
    Instant updatedAt{};
    std::optional<Instant> retiredAt{};
    Provenance provenance{};

    bool isActive() const { return !retiredAt.has_value(); }
    // A rule without an office applies everywhere; one with an office
    // applies only in that office, never when no office is given.
    bool applies(const std::optional<Office>& in) const;
    // The statement is blank.
    bool isEmpty() const;
    RuleCitation citation() const { return RuleCitation{id, statement}; }

    // The rule in force for the office among the active rules whose terms
    // pass `deciding`: the office's own rules before general ones, then the
    // latest `updatedAt`, then the greatest identifier, then the first given.
    static std::optional<Rule> inForce(const std::vector<Rule>& rules, const std::optional<Office>& office,
                                       const std::function<bool(const RuleTerms&)>& deciding);

    friend bool operator==(const Rule&, const Rule&) = default;
};

template <>
struct Codec<Rule> {
    static Json encode(const Rule& value);
    static Rule decode(const Decoder& decoder);
};

}  // namespace orvel
