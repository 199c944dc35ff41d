#pragma once

#include <array>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// Why a reply ended: it was whole, hit the output limit, was declined by the
// model, or failed.
enum class FinishReason { complete, truncated, refused, failed };

template <>
struct EnumTraits<FinishReason> {
    static constexpr std::string_view name = "FinishReason";
    static constexpr std::array cases{std::pair{FinishReason::complete, std::string_view{"complete"}},
                                      std::pair{FinishReason::truncated, std::string_view{"truncated"}},
                                      std::pair{FinishReason::refused, std::string_view{"refused"}},
                                      std::pair{FinishReason::failed, std::string_view{"failed"}}};
};

}  // namespace orvel
