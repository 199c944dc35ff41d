#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"

namespace orvel {

// Why something was left out of a context bundle.
enum class ContextExclusionReason {
    officeBoundary,
    sensitivityCeiling,
    externalModelDenied,
    tokenBudget,
    notRelevant,
    superseded
};

template <>
struct EnumTraits<ContextExclusionReason> {
    static constexpr std::string_view name = "Reason";
    static constexpr std::array cases{
        std::pair{ContextExclusionReason::officeBoundary, std::string_view{"officeBoundary"}},
        std::pair{ContextExclusionReason::sensitivityCeiling, std::string_view{"sensitivityCeiling"}},
        std::pair{ContextExclusionReason::externalModelDenied, std::string_view{"externalModelDenied"}},
        std::pair{ContextExclusionReason::tokenBudget, std::string_view{"tokenBudget"}},
        std::pair{ContextExclusionReason::notRelevant, std::string_view{"notRelevant"}},
        std::pair{ContextExclusionReason::superseded, std::string_view{"superseded"}}};
};

std::string displayName(ContextExclusionReason reason);

// Something the assembler left out of a bundle, kept so the owner can see
// what and why.
struct ContextExclusion {
    using Reason = ContextExclusionReason;

    std::string id{};
    std::string label{};  // a short name of what was left out
    Reason reason = Reason::notRelevant;
    std::string detail{};  // one sentence saying why
    std::optional<OrvelReference> reference{};

    friend bool operator==(const ContextExclusion&, const ContextExclusion&) = default;
};

template <>
struct Codec<ContextExclusion> {
    static Json encode(const ContextExclusion& value);
    static ContextExclusion decode(const Decoder& decoder);
};

}  // namespace orvel
