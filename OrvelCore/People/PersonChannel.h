#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// The channel on which a person record was seen; also the order in which
// channels are listed.
enum class PersonChannel { calendar, slack, email, task };

template <>
struct EnumTraits<PersonChannel> {
    static constexpr std::string_view name = "PersonChannel";
    static constexpr std::array cases{std::pair{PersonChannel::calendar, std::string_view{"calendar"}},
                                      std::pair{PersonChannel::slack, std::string_view{"slack"}},
                                      std::pair{PersonChannel::email, std::string_view{"email"}},
                                      std::pair{PersonChannel::task, std::string_view{"task"}}};
};

std::string displayName(PersonChannel value);
// An address or an account stays with one person; a name written in a task
// does not.
bool keyIsStable(PersonChannel value);

}  // namespace orvel
