#pragma once

#include <optional>
#include <vector>

#include "OrvelCore/Support/DateInterval.h"

namespace orvel::CommittedTime {

// Minutes the intervals cover, overlaps counted once. Each newly covered
// stretch is cut to whole minutes on its own, so two separate 90-second
// intervals count 2.
int minutes(const std::vector<DateInterval>& intervals);

// The stretch both intervals cover; none when they are disjoint or only touch.
std::optional<DateInterval> overlap(const DateInterval& a, const DateInterval& b);

}  // namespace orvel::CommittedTime
