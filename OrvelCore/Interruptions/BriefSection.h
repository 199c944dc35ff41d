#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// Where an item stands in the daily brief; declaration order is the order
// the Today screen lays the sections out.
enum class BriefSection { mattersToday, decisions, responses, changed, canWait, focusWindows, recommendations };

template <>
struct EnumTraits<BriefSection> {
    static constexpr std::string_view name = "BriefSection";
    static constexpr std::array cases{std::pair{BriefSection::mattersToday, std::string_view{"mattersToday"}},
                                      std::pair{BriefSection::decisions, std::string_view{"decisions"}},
                                      std::pair{BriefSection::responses, std::string_view{"responses"}},
                                      std::pair{BriefSection::changed, std::string_view{"changed"}},
                                      std::pair{BriefSection::canWait, std::string_view{"canWait"}},
                                      std::pair{BriefSection::focusWindows, std::string_view{"focusWindows"}},
                                      std::pair{BriefSection::recommendations, std::string_view{"recommendations"}}};
};

// "What matters today", "Requires a decision", ...
std::string displayName(BriefSection section);

}  // namespace orvel
