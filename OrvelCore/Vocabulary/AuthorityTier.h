#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// How much the assistant may do on its own, lowest first. Stored and
// exchanged by its code ("A0" ... "A3", "AX"), never by its case name.
enum class AuthorityTier { observe, prepare, confirmToAct, delegatedAutonomy, prohibited };

template <>
struct EnumTraits<AuthorityTier> {
    static constexpr std::string_view name = "AuthorityTier";
    static constexpr std::array cases{std::pair{AuthorityTier::observe, std::string_view{"A0"}},
                                      std::pair{AuthorityTier::prepare, std::string_view{"A1"}},
                                      std::pair{AuthorityTier::confirmToAct, std::string_view{"A2"}},
                                      std::pair{AuthorityTier::delegatedAutonomy, std::string_view{"A3"}},
                                      std::pair{AuthorityTier::prohibited, std::string_view{"AX"}}};
};

inline std::string code(AuthorityTier tier) { return std::string(rawValue(tier)); }
std::string displayName(AuthorityTier tier);
std::string summary(AuthorityTier tier);
// True for every tier above prepare.
inline bool producesExternalEffect(AuthorityTier tier) { return tier > AuthorityTier::prepare; }

}  // namespace orvel
