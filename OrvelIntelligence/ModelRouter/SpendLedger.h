#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelIntelligence/Models/ModelError.h"
#include "OrvelIntelligence/Models/Usage.h"

namespace orvel {

// The day's model spending, in memory: the cost of priced calls and the
// number of calls that came without a price, against the owner's daily
// budget. Counters belong to one calendar day of the current calendar and
// start again at the first check or record on another day. A plain value:
// its owner serialises access.
class SpendLedger {
public:
    // The daily allowance of calls without a price, once a budget is set.
    static constexpr std::int64_t unpricedCallsPerDay = 200;

    explicit SpendLedger(std::optional<std::int64_t> dailyLimitMinorUnits = std::nullopt)
        : dailyLimit_(dailyLimitMinorUnits) {}

    // The daily budget in cents; absent: no cap.
    std::optional<std::int64_t> dailyLimitMinorUnits() const { return dailyLimit_; }
    void setDailyLimitMinorUnits(std::optional<std::int64_t> limit) { dailyLimit_ = limit; }
    // Absent while there is no budget, else 200.
    std::optional<std::int64_t> dailyUnpricedCallLimit() const;

    // As stored, without moving to a new day.
    std::int64_t spent() const { return spent_; }
    std::int64_t unpricedCalls() const { return unpriced_; }
    // The start of the day the counters belong to; absent until first used.
    std::optional<Instant> day() const { return day_; }

    void record(std::int64_t minorUnits, Instant at);
    void recordUnpricedCall(Instant at);
    // An unpriced usage counts one call whatever cost it carries; a priced
    // one adds its cost.
    void record(const Usage& usage, Instant at);
    // Replaces both counters with figures for the day of `asOf`.
    void seed(std::int64_t spent, std::int64_t unpricedCalls, Instant asOf);

    // Nothing when a call may go ahead; otherwise the error that refuses it
    // (budget spent, or the allowance of unpriced calls used up). Looks only
    // at what has been recorded, not at the cost of the call to come.
    std::optional<ModelError> wouldBreach(Instant at);

    // "$12.34" for 1234, whatever the locale.
    static std::string money(std::int64_t minorUnits);

private:
    void rollOver(Instant at);

    std::optional<std::int64_t> dailyLimit_;
    std::int64_t spent_ = 0;
    std::int64_t unpriced_ = 0;
    std::optional<Instant> day_;
    // The end of `day_` and the calendar it was found in, so a check inside
    // the same day asks the calendar nothing.
    Instant dayEnd_{};
    std::optional<Calendar> dayCalendar_;
};

}  // namespace orvel
