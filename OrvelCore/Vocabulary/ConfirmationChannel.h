/*
 * Lists the ways an owner can approve an action and pairs each with a text form for use outside
 * the program's own types.
 */
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// How the owner confirms an action that needs confirmation.
enum class ConfirmationChannel { inApp, spokenWithReadback, trustedDevice };

template <>
struct EnumTraits<ConfirmationChannel> {
    static constexpr std::string_view name = "ConfirmationChannel";
    // The texts are separate literals, so renaming an enumerator does not change them. A new
    // channel needs a row here and a case in displayName.
    static constexpr std::array cases{
        std::pair{ConfirmationChannel::inApp, std::string_view{"inApp"}},
        std::pair{ConfirmationChannel::spokenWithReadback, std::string_view{"spokenWithReadback"}},
        std::pair{ConfirmationChannel::trustedDevice, std::string_view{"trustedDevice"}}};
};

std::string displayName(ConfirmationChannel channel);

}  // namespace orvel
