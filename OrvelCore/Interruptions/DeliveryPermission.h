#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Interruptions/NotifyingLevels.h"
#include "OrvelCore/Interruptions/RuleCitation.h"
#include "OrvelCore/Interruptions/RuleWindow.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// Why a notification may interrupt now: the level allowed, and the working
// window and notifying levels in force with the rules they come from
// (absent citations: the stated defaults).
struct DeliveryPermission {
    InterruptionLevel level = InterruptionLevel::critical;
    RuleWindow hours = *RuleWindow::make(480, 1080);
    std::optional<RuleCitation> hoursCitation{};
    NotifyingLevels levels = NotifyingLevels::stated();
    std::optional<RuleCitation> levelsCitation{};

    // "Allowed by <hours phrase>, and Critical may interrupt under …."
    std::string sentence() const;

    friend bool operator==(const DeliveryPermission&, const DeliveryPermission&) = default;
};

// {"level", "hours", "hoursCitation"?, "levels", "levelsCitation"?}.
template <>
struct Codec<DeliveryPermission> {
    static Json encode(const DeliveryPermission& value);
    static DeliveryPermission decode(const Decoder& decoder);
};

}  // namespace orvel
