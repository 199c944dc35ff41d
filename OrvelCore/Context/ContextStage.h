#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// The seven stages of a context bundle, in the order a model reads them;
// stages compare by that position.
enum class ContextStage { systemCore, liveState, openLoops, recentEvents, relevantFacts, narrative, sourceEvidence };

template <>
struct EnumTraits<ContextStage> {
    static constexpr std::string_view name = "ContextStage";
    static constexpr std::array cases{std::pair{ContextStage::systemCore, std::string_view{"systemCore"}},
                                      std::pair{ContextStage::liveState, std::string_view{"liveState"}},
                                      std::pair{ContextStage::openLoops, std::string_view{"openLoops"}},
                                      std::pair{ContextStage::recentEvents, std::string_view{"recentEvents"}},
                                      std::pair{ContextStage::relevantFacts, std::string_view{"relevantFacts"}},
                                      std::pair{ContextStage::narrative, std::string_view{"narrative"}},
                                      std::pair{ContextStage::sourceEvidence, std::string_view{"sourceEvidence"}}};
};

// The stage's position counted from 1.
int order(ContextStage stage);
std::string displayName(ContextStage stage);
// One sentence on what the stage holds.
std::string purpose(ContextStage stage);

}  // namespace orvel
