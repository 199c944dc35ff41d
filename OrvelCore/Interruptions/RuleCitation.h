#pragma once

#include <compare>
#include <string>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The identifier of a standing rule.
struct RuleID {
    std::string rawValue;
    friend bool operator==(const RuleID&, const RuleID&) = default;
    friend auto operator<=>(const RuleID&, const RuleID&) = default;
};

// Which standing rule a decision follows, with the rule as the owner stated it.
struct RuleCitation {
    RuleID rule;
    std::string statement;
    friend bool operator==(const RuleCitation&, const RuleCitation&) = default;
};

}  // namespace orvel
