#pragma once

#include <vector>

#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/Support/DateInterval.h"

namespace orvel {

// A store of daily briefs. Thread-safe; every operation may throw.
class BriefRepository {
public:
    virtual ~BriefRepository() = default;

    // Stores the brief, replacing a stored brief with the same identifier.
    virtual void save(const DailyBrief& brief) = 0;
    // The stored briefs whose `date` lies in the span (both ends included),
    // earliest date first.
    virtual std::vector<DailyBrief> briefs(const DateInterval& dates) const = 0;
};

}  // namespace orvel
