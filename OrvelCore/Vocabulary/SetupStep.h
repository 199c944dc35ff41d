#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// One item of the setup checklist, in order of payoff. The first four are
// required; the raw value is also the step's id.
enum class SetupStep { calendar, companies, officeHours, people, slack, email, notifications };

template <>
struct EnumTraits<SetupStep> {
    static constexpr std::string_view name = "SetupStep";
    static constexpr std::array cases{
        std::pair{SetupStep::calendar, std::string_view{"calendar"}},
        std::pair{SetupStep::companies, std::string_view{"companies"}},
        std::pair{SetupStep::officeHours, std::string_view{"officeHours"}},
        std::pair{SetupStep::people, std::string_view{"people"}},
        std::pair{SetupStep::slack, std::string_view{"slack"}},
        std::pair{SetupStep::email, std::string_view{"email"}},
        std::pair{SetupStep::notifications, std::string_view{"notifications"}},
    };
};

// All seven steps, most useful first (the declaration order).
std::vector<SetupStep> inOrderOfPayoff();

std::string title(SetupStep step);
// What doing the step turns on, for the owner.
std::string switchesOn(SetupStep step);
bool isRequired(SetupStep step);
// The step this one has no effect without: the calendar, for the three
// steps that act on it.
std::optional<SetupStep> waitsOn(SetupStep step);
// Why the step does nothing yet while the step it waits on is missing.
std::optional<std::string> dormantSentence(SetupStep step);

}  // namespace orvel
