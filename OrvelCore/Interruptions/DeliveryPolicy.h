#pragma once

#include <optional>
#include <vector>

#include "OrvelCore/Interruptions/DeliveryDecision.h"
#include "OrvelCore/Interruptions/FocusSession.h"
#include "OrvelCore/Interruptions/NotifyingLevels.h"
#include "OrvelCore/Interruptions/Rule.h"
#include "OrvelCore/Interruptions/RuleCitation.h"
#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Support/Calendar.h"

namespace orvel {

// Whether a notification of a level may reach the owner at a moment: the
// notifying levels first, then a running focus block, then the working
// hours. Writes nothing and keeps no state.
struct DeliveryPolicy {
    WorkingHours hours = WorkingHours::stated();
    NotifyingLevels levels = NotifyingLevels::stated();
    std::optional<RuleCitation> levelsCitation{};

    // 08:00 to 18:00, critical and important, no rules cited.
    static DeliveryPolicy stated() { return DeliveryPolicy{}; }
    // The office-hours and notifications rules in force for the office.
    static DeliveryPolicy resolved(const std::vector<Rule>& rules, const std::optional<Office>& office);

    DeliveryDecision decide(InterruptionLevel level, Instant at, const std::optional<FocusSession>& during,
                            const Calendar& calendar) const;

    friend bool operator==(const DeliveryPolicy&, const DeliveryPolicy&) = default;
};

}  // namespace orvel
