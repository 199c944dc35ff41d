#pragma once

#include <optional>

#include "OrvelCore/People/PersonStanding.h"
#include "OrvelCore/Proposals/ProposedAction.h"
#include "OrvelCore/Support/Clock.h"

namespace orvel {

// Turns someone left waiting on the owner for days, with nothing open naming
// them, into a proposal to reply. Proposes only; the approvals list decides.
// Days are counted in the owner's current calendar.
namespace FollowUpNudge {

// Whole days a message must have waited before a nudge is worth making.
inline constexpr int quietDays = 3;

// The oldest message has waited at least `quietDays`, and the owner neither
// waits on them nor has anything open with them.
bool isWorthNudging(const PersonStanding& standing, Instant now);

// A pending "Reply to …" task proposal for the first waiting message, or
// nothing. The task's creation time is read from `clock`.
std::optional<ProposedAction> proposal(const PersonStanding& standing, Instant now,
                                       const Clock& clock = *SystemClock::shared());

}  // namespace FollowUpNudge

}  // namespace orvel
