#pragma once

#include <string>

#include "OrvelCore/Context/AssembledContext.h"
#include "OrvelCore/Context/DataResidency.h"
#include "OrvelIntelligence/Models/Usage.h"

namespace orvel {

// One finished answer, with the context the model read, who answered and
// where the data went. Not stored.
struct OrvelAnswer {
    std::string question{};  // as asked, trimmed of white space and line breaks
    std::string text{};      // the model's reply
    AssembledContext context{};
    std::string providerName{};
    DataResidency residency{};
    Usage usage{};

    // What a voice is chosen by.
    Sensitivity maxSensitivity() const { return context.maxSensitivity(); }

    friend bool operator==(const OrvelAnswer&, const OrvelAnswer&) = default;
};

}  // namespace orvel
