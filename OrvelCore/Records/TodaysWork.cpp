#include "OrvelCore/Records/TodaysWork.h"

#include <algorithm>
#include <string>

#include "OrvelCore/Support/Text.h"

namespace orvel {

TodaysWork TodaysWork::from(const std::vector<NextAction>& actions, Instant now, const Calendar& calendar) {
    const Instant endOfDay = calendar.startOfDay(now) + 86400;
    // The lists are sorted as references and each action is copied once, in
    // its place: an action is large, and a sort moves what it sorts many
    // times over. A flagged title is brought once to the form
    // text::canonicalCompare compares, not again on every comparison.
    struct Titled {
        std::u32string title;
        const NextAction* action;
    };
    std::vector<const NextAction*> overdue;
    std::vector<const NextAction*> due;
    std::vector<Titled> flagged;
    for (const auto& action : actions) {
        if (action.isComplete() || action.isDeferred(now)) continue;
        if (action.dueBy && *action.dueBy < now)
            overdue.push_back(&action);
        else if (action.dueBy && *action.dueBy < endOfDay)
            due.push_back(&action);
        else if (action.isFlagged)
            flagged.push_back({text::toUtf32(text::nfc(action.title)), &action});
    }
    auto byDue = [](const NextAction* a, const NextAction* b) { return *a->dueBy < *b->dueBy; };
    std::stable_sort(overdue.begin(), overdue.end(), byDue);
    std::stable_sort(due.begin(), due.end(), byDue);
    std::stable_sort(flagged.begin(), flagged.end(), [](const Titled& a, const Titled& b) { return a.title < b.title; });

    TodaysWork work;
    work.overdue.reserve(overdue.size());
    for (const auto* action : overdue) work.overdue.push_back(*action);
    work.due.reserve(due.size());
    for (const auto* action : due) work.due.push_back(*action);
    work.flagged.reserve(flagged.size());
    for (const auto& entry : flagged) work.flagged.push_back(*entry.action);
    return work;
}

}  // namespace orvel
