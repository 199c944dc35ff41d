/*
 * Finds the working window for an office, from its rule or the default, and works out how much of
 * it is left on a given day.
 */
#include "OrvelCore/Interruptions/WorkingHours.h"

#include <algorithm>

namespace orvel {

WorkingHours WorkingHours::stated() { return WorkingHours{*RuleWindow::make(480, 1080), std::nullopt}; }

WorkingHours WorkingHours::resolved(const std::vector<Rule>& rules, const std::optional<Office>& office) {
    auto rule = Rule::inForce(rules, office, [](const RuleTerms& terms) {
        return terms.kind() == RuleTerms::Case::officeHours;
    });
    if (rule) {
        // The citation travels with the window, which is how hoursPhrase later tells a rule's
        // hours from the default.
        if (auto window = rule->terms.window()) return WorkingHours{*window, rule->citation()};
    }
    return stated();
}

std::optional<DateInterval> WorkingHours::remaining(Instant day, Instant notBefore, const Calendar& calendar) const {
    Instant start;
    Instant end;
    try {
        start = calendar.adding(CalendarUnit::minute, window.startMinute(), day);
        end = calendar.adding(CalendarUnit::minute, window.endMinute(), day);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // With a window of 8:00 to 18:00, a `notBefore` of 17:00 leaves the last hour; one of 18:00
    // leaves nothing, as an empty interval counts as over.
    auto begin = std::max(start, notBefore);
    if (!(end > begin)) return std::nullopt;
    return DateInterval::between(begin, end);
}

std::string hoursPhrase(const RuleWindow& window, const std::optional<RuleCitation>& citation) {
    if (citation) return "your rule \u201C" + citation->statement + "\u201D";
    return "Orvel's stated day, " + window.clockDescription();
}

}  // namespace orvel
