#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Context/AssembledContext.h"
#include "OrvelIntelligence/Models/CallBudget.h"
#include "OrvelIntelligence/Models/OutputContract.h"

namespace orvel {

// One call to a model: the bundle it reads, what it is asked to do with it,
// the form of the answer and the call's limits.
struct ModelRequest {
    AssembledContext context{};
    std::string instruction{};
    OutputContract expectedOutput{};
    CallBudget budget{};
    std::optional<double> temperature{};  // absent: the provider's default
};

}  // namespace orvel
