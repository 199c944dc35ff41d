#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// The cloud models the owner can choose, in the order the settings list them.
enum class ClaudeModel { opus5, sonnet5, haiku45 };

template <>
struct EnumTraits<ClaudeModel> {
    static constexpr std::string_view name = "ClaudeModel";
    static constexpr std::array cases{std::pair{ClaudeModel::opus5, std::string_view{"claude-opus-5"}},
                                      std::pair{ClaudeModel::sonnet5, std::string_view{"claude-sonnet-5"}},
                                      std::pair{ClaudeModel::haiku45, std::string_view{"claude-haiku-4-5"}}};
};

inline constexpr std::array allClaudeModels{ClaudeModel::opus5, ClaudeModel::sonnet5, ClaudeModel::haiku45};

std::string displayName(ClaudeModel model);
std::string summary(ClaudeModel model);
std::int64_t contextWindowTokens(ClaudeModel model);
// Cents per million tokens.
std::int64_t inputPrice(ClaudeModel model);
std::int64_t outputPrice(ClaudeModel model);

}  // namespace orvel
