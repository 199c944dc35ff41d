/*
 * Measures how much time a set of intervals covers and finds where two intervals meet, without
 * changing its input or keeping state.
 */
#include "OrvelCore/Interruptions/CommittedTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "OrvelCore/Support/Saturating.h"

namespace orvel::CommittedTime {

int minutes(const std::vector<DateInterval>& intervals) {
    auto sorted = intervals;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const DateInterval& a, const DateInterval& b) { return a.start < b.start; });
    std::optional<Instant> coveredUntil;
    double total = 0;
    for (const auto& interval : sorted) {
        // Counts only from where earlier intervals stopped: 9:00 to 10:00 followed by 9:30 to
        // 10:30 adds 60, then 30.
        auto begin = coveredUntil ? std::max(interval.start, *coveredUntil) : interval.start;
        auto end = interval.end();
        if (end > begin) total += std::trunc((end - begin) / 60.0);
        // The max stops a short interval nested in a longer one from moving the mark back, which
        // would count later time twice.
        coveredUntil = coveredUntil ? std::max(*coveredUntil, end) : end;
    }
    // Spans of thousands of years would not fit; they saturate.
    return saturatingTrunc<int>(total);
}

std::optional<DateInterval> overlap(const DateInterval& a, const DateInterval& b) {
    auto start = std::max(a.start, b.start);
    auto end = std::min(a.end(), b.end());
    if (!(end > start)) return std::nullopt;
    return DateInterval::between(start, end);
}

}  // namespace orvel::CommittedTime
