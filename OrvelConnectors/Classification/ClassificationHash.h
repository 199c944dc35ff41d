#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// The hash of a classification record: its name, office id, sensitivity's
// raw text and default flag, in that order.
inline std::size_t classificationHash(const std::string& name, const Office& office, Sensitivity sensitivity,
                                      bool isDefault) noexcept {
    std::size_t seed = 0;
    auto mix = [&seed](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::string>{}(name));
    mix(std::hash<std::string>{}(office.rawValue));
    mix(std::hash<std::string_view>{}(rawValue(sensitivity)));
    mix(std::hash<bool>{}(isDefault));
    return seed;
}

}  // namespace orvel
