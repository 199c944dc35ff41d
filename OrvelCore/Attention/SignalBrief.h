#pragma once

#include <map>
#include <string>
#include <vector>

#include "OrvelCore/Attention/Signal.h"
#include "OrvelCore/Context/ContextItem.h"
#include "OrvelCore/Interruptions/Rule.h"
#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Support/Calendar.h"

namespace orvel {

// What one noticing reading shows the model: the day's signals, numbered
// S1, S2, ..., and the owner's rules, numbered R1, R2, ..., with the working
// hours the free windows were found in.
struct SignalBrief {
    std::vector<Signal> signals{};        // in handle order
    std::map<std::string, Rule> rules{};  // by handle
    WorkingHours hours = WorkingHours::stated();

    // Messages, then events, then free windows, then tasks, numbered in one
    // run; rules numbered in the order given.
    static SignalBrief compose(const std::vector<SlackMessage>& messages, const std::vector<CalendarEvent>& events,
                               const std::vector<DateInterval>& openWindows, const std::vector<NextAction>& tasks,
                               const std::vector<Rule>& rules, const WorkingHours& hours, const Office& office,
                               Instant now);

    // The free gaps of at least `minimumMinutes` inside the working hours of
    // `days` days from `from` (never before `from`), day by day.
    static std::vector<DateInterval> openWindows(const std::vector<CalendarEvent>& events, const WorkingHours& hours,
                                                 Instant from, int days, int minimumMinutes,
                                                 const Calendar& calendar);

    // One source-evidence item per signal, in signal order.
    std::vector<ContextItem> evidence(Instant now) const;
    // The instruction given to the model, with the "SUGGEST:" answer format.
    std::string prompt() const;
    bool isEmpty() const { return signals.empty(); }

    friend bool operator==(const SignalBrief&, const SignalBrief&) = default;
};

}  // namespace orvel
