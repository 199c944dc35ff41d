#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Attention/ConflictScan.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Support/Calendar.h"

namespace orvel {

// Looks over the coming days for the owner in two places at once, work of
// several offices due on one day while one of them is defining, and a day
// whose calendar goes mostly to an office weighed below another. Pure.
namespace ConflictDetector {

inline constexpr int maximum = 6;  // conflicts kept
inline constexpr double imbalanceRatio = 2.0;
inline constexpr int imbalanceGapMinutes = 90;

ConflictScan scan(const std::vector<CalendarEvent>& events, const std::vector<NextAction>& tasks,
                  const OfficeDirectory& offices, Instant from, int days, std::vector<SourceHealth> health,
                  const Calendar& calendar);

// "45 minutes", "1 hour", "1 hour 1 minutes", "2 hours 30 minutes".
std::string duration(int minutes);

}  // namespace ConflictDetector

}  // namespace orvel
