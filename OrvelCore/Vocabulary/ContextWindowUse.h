#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// How a model call's context sat against the token budget it was assembled
// to and against the model's context window.
struct ContextWindowUse {
    std::int64_t estimatedTokens = 0;
    std::int64_t tokenBudget = 0;
    std::optional<std::int64_t> windowTokens{};
    std::int64_t itemsDroppedForBudget = 0;

    // estimated / budget; 0 when the budget is zero or negative. May exceed 1.
    double fractionOfBudget() const;
    // estimated / window; absent when the window is unknown, zero or negative.
    std::optional<double> fractionOfWindow() const;
    bool wasTrimmed() const { return itemsDroppedForBudget > 0; }
    // Anything dropped, or at least 90 % of a positive budget used.
    bool isUnderPressure() const;
    // "About 1200 of a 2500-token budget, inside a 8192-token window. 3 pieces
    // of context were dropped to fit."
    std::string summary() const;

    friend bool operator==(const ContextWindowUse&, const ContextWindowUse&) = default;
};

template <>
struct Codec<ContextWindowUse> {
    static Json encode(const ContextWindowUse& use);
    static ContextWindowUse decode(const Decoder& decoder);
};

}  // namespace orvel
