#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// How loudly something may reach the owner. Listed loudest first (that is
// the order of allCases), but the enumerators carry their loudness, so the
// built-in comparisons order levels quietest first:
// archive < routine < important < critical.
enum class InterruptionLevel { critical = 3, important = 2, routine = 1, archive = 0 };

template <>
struct EnumTraits<InterruptionLevel> {
    static constexpr std::string_view name = "InterruptionLevel";
    static constexpr std::array cases{std::pair{InterruptionLevel::critical, std::string_view{"critical"}},
                                      std::pair{InterruptionLevel::important, std::string_view{"important"}},
                                      std::pair{InterruptionLevel::routine, std::string_view{"routine"}},
                                      std::pair{InterruptionLevel::archive, std::string_view{"archive"}}};
};

// 3 for critical down to 0 for archive.
constexpr int loudness(InterruptionLevel level) { return static_cast<int>(level); }

// "Critical", "Important", "Routine", "Archive".
std::string displayName(InterruptionLevel level);
// The one-line promise shown beside each level.
std::string behavior(InterruptionLevel level);

// One step louder (none above critical) and one step quieter (none below archive).
std::optional<InterruptionLevel> promoted(InterruptionLevel level);
std::optional<InterruptionLevel> demoted(InterruptionLevel level);

}  // namespace orvel
