#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/Rule.h"
#include "OrvelCore/Interruptions/RuleCitation.h"
#include "OrvelCore/Interruptions/RuleWindow.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/DateInterval.h"

namespace orvel {

// The words every sentence uses to name a working window: "your rule “…”"
// with a citation, else "Orvel's stated day, " and the window's clock text.
std::string hoursPhrase(const RuleWindow& window, const std::optional<RuleCitation>& citation);

// The owner's working day: one window of the day, the same on every day of
// the week, with the office-hours rule it comes from (absent for the stated
// default of 08:00 to 18:00).
struct WorkingHours {
    RuleWindow window = *RuleWindow::make(480, 1080);
    std::optional<RuleCitation> citation{};

    static WorkingHours stated();
    // The office-hours rule in force for the office, else the stated default.
    static WorkingHours resolved(const std::vector<Rule>& rules, const std::optional<Office>& office);

    bool isFromRule() const { return citation.has_value(); }
    bool contains(Instant date, const Calendar& calendar) const { return window.contains(date, calendar); }
    // The part of the day's window not before `notBefore`; absent when the
    // window is over. `day` is the calendar's start of that day.
    std::optional<DateInterval> remaining(Instant day, Instant notBefore, const Calendar& calendar) const;

    // "your rule “…”" or "Orvel's stated day, 8:00 AM to 6:00 PM".
    std::string phrase() const { return hoursPhrase(window, citation); }

    friend bool operator==(const WorkingHours&, const WorkingHours&) = default;
};

}  // namespace orvel
