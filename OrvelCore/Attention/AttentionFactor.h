#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// The seven questions an attention assessment answers, in their fixed order;
// every list of factor scores follows it.
enum class AttentionFactor {
    urgency,
    consequence,
    constitutionalRelevance,
    reversibility,
    dependency,
    confidence,
    currentContext,
};

template <>
struct EnumTraits<AttentionFactor> {
    static constexpr std::string_view name = "AttentionFactor";
    static constexpr std::array cases{
        std::pair{AttentionFactor::urgency, std::string_view{"urgency"}},
        std::pair{AttentionFactor::consequence, std::string_view{"consequence"}},
        std::pair{AttentionFactor::constitutionalRelevance, std::string_view{"constitutionalRelevance"}},
        std::pair{AttentionFactor::reversibility, std::string_view{"reversibility"}},
        std::pair{AttentionFactor::dependency, std::string_view{"dependency"}},
        std::pair{AttentionFactor::confidence, std::string_view{"confidence"}},
        std::pair{AttentionFactor::currentContext, std::string_view{"currentContext"}}};
};

std::string displayName(AttentionFactor factor);
// The question the factor answers, as the owner reads it.
std::string question(AttentionFactor factor);

}  // namespace orvel
