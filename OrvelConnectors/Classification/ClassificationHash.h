#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "OrvelConnectors/Support/HashCombine.h"
#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// The hash of a classification record: its name, office id, sensitivity's
// raw text and default flag, in that order.
inline std::size_t classificationHash(const std::string& name, const Office& office, Sensitivity sensitivity,
                                      bool isDefault) noexcept {
    std::size_t seed = 0;
    hashCombine(seed, std::hash<std::string>{}(name));
    hashCombine(seed, std::hash<std::string>{}(office.rawValue));
    hashCombine(seed, std::hash<std::string_view>{}(rawValue(sensitivity)));
    hashCombine(seed, std::hash<bool>{}(isDefault));
    return seed;
}

}  // namespace orvel
