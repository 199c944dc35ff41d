#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// How carefully a piece of the owner's information must be handled,
// lowest first; the declaration order is the order of the levels.
enum class Sensitivity { general, internal, confidential, restricted };

template <>
struct EnumTraits<Sensitivity> {
    static constexpr std::string_view name = "Sensitivity";
    static constexpr std::array cases{std::pair{Sensitivity::general, std::string_view{"general"}},
                                      std::pair{Sensitivity::internal, std::string_view{"internal"}},
                                      std::pair{Sensitivity::confidential, std::string_view{"confidential"}},
                                      std::pair{Sensitivity::restricted, std::string_view{"restricted"}}};
};

std::string displayName(Sensitivity value);
// What the level means for sending material to a model.
std::string egressConsequence(Sensitivity value);

}  // namespace orvel
