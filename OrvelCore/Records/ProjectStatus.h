#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// The status word of a project. Declaration order is the order of all cases;
// there is no other ordering.
enum class ProjectStatus { active, blocked, stalled, deferred, complete, abandoned };

template <>
struct EnumTraits<ProjectStatus> {
    static constexpr std::string_view name = "ProjectStatus";
    static constexpr std::array cases{std::pair{ProjectStatus::active, std::string_view{"active"}},
                                      std::pair{ProjectStatus::blocked, std::string_view{"blocked"}},
                                      std::pair{ProjectStatus::stalled, std::string_view{"stalled"}},
                                      std::pair{ProjectStatus::deferred, std::string_view{"deferred"}},
                                      std::pair{ProjectStatus::complete, std::string_view{"complete"}},
                                      std::pair{ProjectStatus::abandoned, std::string_view{"abandoned"}}};
};

// "Active", "Blocked", ...
std::string displayName(ProjectStatus status);
// Blocked and stalled projects need the owner's attention.
bool needsAttention(ProjectStatus status);

}  // namespace orvel
