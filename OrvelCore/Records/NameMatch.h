#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// How two names matched (PersonName::match).
enum class NameMatch {
    fullName,       // every token of the shorter name is in the other, and that is more than one word
    firstNameOnly,  // one name is a single word that the other, longer name contains
};

template <>
struct EnumTraits<NameMatch> {
    static constexpr std::string_view name = "NameMatch";
    static constexpr std::array cases{std::pair{NameMatch::fullName, std::string_view{"fullName"}},
                                      std::pair{NameMatch::firstNameOnly, std::string_view{"firstNameOnly"}}};
};

}  // namespace orvel
