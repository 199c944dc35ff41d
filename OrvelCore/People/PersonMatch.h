#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// Why one person record was joined to another.
enum class PersonMatch { fullName, contactCard, confirmedByYou };

template <>
struct EnumTraits<PersonMatch> {
    static constexpr std::string_view name = "PersonMatch";
    static constexpr std::array cases{std::pair{PersonMatch::fullName, std::string_view{"fullName"}},
                                      std::pair{PersonMatch::contactCard, std::string_view{"contactCard"}},
                                      std::pair{PersonMatch::confirmedByYou, std::string_view{"confirmedByYou"}}};
};

std::string displayName(PersonMatch value);
// What the people screens show beside a join.
std::string caveat(PersonMatch value);

}  // namespace orvel
