/*
 * Turns the day's records into the numbered brief a model reads, and renders that brief in two
 * halves. The static openWindows finds free gaps in the form compose accepts, and compose gives
 * signals and rules their handles. evidence then lists the signals under those handles, while
 * prompt lists the rules and tells the model to answer with ids from both. The handles are the
 * link between the halves, so they must stay unchanged from compose until the answer has been read
 * back.
 */
#include "OrvelCore/Attention/SignalBrief.h"

#include <algorithm>

#include "OrvelCore/Records/FocusWindow.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

SignalBrief SignalBrief::compose(const std::vector<SlackMessage>& messages, const std::vector<CalendarEvent>& events,
                                 const std::vector<DateInterval>& openWindows, const std::vector<NextAction>& tasks,
                                 const std::vector<Rule>& rules, const WorkingHours& hours, const Office& office,
                                 Instant now) {
    SignalBrief brief;
    brief.hours = hours;
    // One counter serves the four loops below, so their order fixes the numbering: two messages,
    // one event and one window become S1, S2, S3 and S4, and the first task is S5.
    int next = 1;
    auto handle = [&next] { return "S" + std::to_string(next++); };
    for (const auto& m : messages) brief.signals.push_back(Signal::message(m, handle()));
    for (const auto& e : events) brief.signals.push_back(Signal::commitment(e, handle()));
    for (const auto& w : openWindows) brief.signals.push_back(Signal::availability(w, hours, office, handle()));
    for (const auto& t : tasks) brief.signals.push_back(Signal::task(t, handle(), now));
    for (std::size_t i = 0; i < rules.size(); ++i) brief.rules.emplace("R" + std::to_string(i + 1), rules[i]);
    return brief;
}

std::vector<DateInterval> SignalBrief::openWindows(const std::vector<CalendarEvent>& events,
                                                   const WorkingHours& hours, Instant from, int days,
                                                   int minimumMinutes, const Calendar& calendar) {
    std::vector<DateInterval> out;
    // The starting day counts as the first, so days = 1 covers only the rest of that day and zero
    // or less yields no windows.
    if (days < 1) return out;
    const auto firstDay = calendar.startOfDay(from);
    for (int d = 0; d < days; ++d) {
        Instant day;
        try {
            // Each day is reckoned from firstDay, not from the day before, so a date the calendar
            // cannot produce skips that day alone.
            day = calendar.addingDays(d, firstDay);
        } catch (const std::exception&) {
            continue;
        }
        // On the first day the search starts at from itself, which keeps hours already past from
        // being offered as free.
        const auto lowerBound = d == 0 ? from : day;
        const auto working = hours.remaining(day, lowerBound, calendar);
        if (!working) continue;
        for (const auto& w : FocusWindow::windows(events, *working, minimumMinutes)) out.push_back(w.interval);
    }
    return out;
}

std::vector<ContextItem> SignalBrief::evidence(Instant now) const {
    std::vector<ContextItem> items;
    items.reserve(signals.size());
    for (const auto& s : signals) {
        // This is a copy, so moving it into the item leaves the signal intact; the provenance
        // still receives the full reference list.
        std::optional<OrvelReference> first;
        if (!s.references.empty()) first = s.references.front();
        items.emplace_back(s.handle, s.briefLine(), std::move(first), std::nullopt,
                           Provenance(Provenance::Source::derived(s.references), now, Freshness::asOf(now)),
                           s.sensitivity, Confidence::high());
    }
    return items;
}

std::string SignalBrief::prompt() const {
    // The map iterates its keys in string order, which puts R10 before R2, so pointers to the
    // entries are sorted separately for display.
    std::vector<const std::pair<const std::string, Rule>*> ordered;
    for (const auto& entry : rules) ordered.push_back(&entry);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
        return text::localizedStandardCompare(a->first, b->first) < 0;
    });
    std::string ruleLines;
    for (const auto* entry : ordered) {
        if (!ruleLines.empty()) ruleLines += '\n';
        ruleLines += entry->first + "  \u201C" + entry->second.statement + "\u201D";
    }
    if (ruleLines.empty()) ruleLines = "None written.";

    // SuggestionGrounding::read parses this answer format, so the prefix, the bar separators and
    // the field order must change in both places together. A bare NONE line lacks the prefix and
    // therefore reads back as no suggestions.
    return "The Source evidence section above lists everything Orvel noticed today, one signal per line, each "
           "starting with its id. Decide whether anything there calls for an action, and say what it is.\n"
           "\n"
           "The owner's standing rules:\n" +
           ruleLines +
           "\n"
           "\n"
           "For each thing worth doing, output exactly one line:\n"
           "SUGGEST: <one short thing to do> | <the signal ids it rests on> | <the rule ids it follows, or NONE>\n"
           "\n"
           "Every id must be one listed above or in the Source evidence section. Never invent an id, and never "
           "suggest anything you cannot tie to one. Prefer one good suggestion to several weak ones.\n"
           "\n"
           "Output nothing else. If nothing there calls for an action, output exactly:\n"
           "NONE";
}

}  // namespace orvel
