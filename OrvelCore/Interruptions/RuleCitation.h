#pragma once

#include <compare>
#include <functional>
#include <string>
#include <utility>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The identifier of a standing rule. Written as a bare string; any text
// reads back unchanged.
struct RuleID {
    std::string rawValue;

    // A fresh identifier: the upper-case text of a new random UUID.
    RuleID();
    explicit RuleID(std::string raw) : rawValue(std::move(raw)) {}
    static RuleID fresh() { return RuleID(); }

    friend bool operator==(const RuleID&, const RuleID&) = default;
    friend std::strong_ordering operator<=>(const RuleID& a, const RuleID& b) {
        return a.rawValue.compare(b.rawValue) <=> 0;
    }
};

// Which rule a decision follows, as the rule read when the decision was made.
struct RuleCitation {
    RuleID rule;
    std::string statement;

    friend bool operator==(const RuleCitation&, const RuleCitation&) = default;
};

template <>
struct Codec<RuleID> {
    static Json encode(const RuleID& value);
    static RuleID decode(const Decoder& decoder);
};

// {"rule": <identifier>, "statement": <text>}, both required.
template <>
struct Codec<RuleCitation> {
    static Json encode(const RuleCitation& value);
    static RuleCitation decode(const Decoder& decoder);
};

}  // namespace orvel

template <>
struct std::hash<orvel::RuleID> {
    std::size_t operator()(const orvel::RuleID& id) const noexcept { return std::hash<std::string>{}(id.rawValue); }
};
