#pragma once

#include <cstddef>
#include <vector>

#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Instant.h"

namespace orvel {

// The open, not deferred next actions that belong to today.
struct TodaysWork {
    std::vector<NextAction> overdue{};  // due before now, earliest first
    std::vector<NextAction> due{};      // due from now until the day is out, earliest first
    std::vector<NextAction> flagged{};  // flagged and in neither list above, by title

    std::size_t count() const { return overdue.size() + due.size() + flagged.size(); }
    bool isEmpty() const { return count() == 0; }

    // The day is the calendar's start of the day holding `now` plus a fixed
    // 86,400 seconds.
    static TodaysWork from(const std::vector<NextAction>& actions, Instant now,
                           const Calendar& calendar = Calendar::current());

    friend bool operator==(const TodaysWork&, const TodaysWork&) = default;
};

}  // namespace orvel
