#include "OrvelCore/Records/TodaysWork.h"

#include <algorithm>

#include "OrvelCore/Support/Text.h"

namespace orvel {

TodaysWork TodaysWork::from(const std::vector<NextAction>& actions, Instant now, const Calendar& calendar) {
    const Instant endOfDay = calendar.startOfDay(now) + 86400;
    TodaysWork work;
    for (const auto& action : actions) {
        if (action.isComplete() || action.isDeferred(now)) continue;
        if (action.dueBy && *action.dueBy < now)
            work.overdue.push_back(action);
        else if (action.dueBy && *action.dueBy < endOfDay)
            work.due.push_back(action);
        else if (action.isFlagged)
            work.flagged.push_back(action);
    }
    auto byDue = [](const NextAction& a, const NextAction& b) { return *a.dueBy < *b.dueBy; };
    std::stable_sort(work.overdue.begin(), work.overdue.end(), byDue);
    std::stable_sort(work.due.begin(), work.due.end(), byDue);
    std::stable_sort(work.flagged.begin(), work.flagged.end(),
                     [](const NextAction& a, const NextAction& b) { return text::canonicalLess(a.title, b.title); });
    return work;
}

}  // namespace orvel
