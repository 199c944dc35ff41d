#pragma once

#include <string>

#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// An answer to be spoken aloud, with the sensitivity of the material it rests
// on, which decides which voice may speak it.
struct SpokenAnswer {
    std::string text{};
    Sensitivity sensitivity = Sensitivity::general;

    friend bool operator==(const SpokenAnswer&, const SpokenAnswer&) = default;
};

}  // namespace orvel
