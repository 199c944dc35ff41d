/*
 * Words the age of a search hit, rounding down at each step.
 */
#include "OrvelCore/Records/SearchHit.h"

#include <cmath>
#include <cstdint>

namespace orvel {

std::string SearchHit::age(Instant asOf) const {
    const auto seconds = asOf - occurredAt;
    if (seconds < 0) return "dated ahead";
    const double wholeMinutes = std::floor(seconds / 60);
    // Instants lie within years 1 to 9999, so the minutes fit.
    const auto m = static_cast<std::int64_t>(std::min(wholeMinutes, 9.0e15));
    if (m < 2) return "just now";
    if (m <= 59) return std::to_string(m) + " min ago";
    if (m <= 1439) return std::to_string(m / 60) + "h ago";
    // Days run to 59, so months of 30 days begin at 86400 / 43200 = 2. Years of 365 days begin at
    // 720 days, where 1036800 / 525600 gives 1.
    if (m <= 86399) return std::to_string(m / 1440) + "d ago";
    if (m <= 1036799) return std::to_string(m / 43200) + " months ago";
    return std::to_string(m / 525600) + " years ago";
}

}  // namespace orvel
