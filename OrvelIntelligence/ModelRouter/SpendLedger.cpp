/*
 * Keeps the day's spend and unpriced-call count and decides whether another call may go ahead.
 * Recording and checking both move the ledger to the day of the given instant first, so figures
 * from another day never count against the budget.
 */
#include "OrvelIntelligence/ModelRouter/SpendLedger.h"

#include "OrvelCore/Support/Money.h"

namespace orvel {

std::optional<std::int64_t> SpendLedger::dailyUnpricedCallLimit() const {
    if (!dailyLimit_) return std::nullopt;
    return unpricedCallsPerDay;
}

void SpendLedger::rollOver(Instant at) {
    const auto calendar = Calendar::current();
    // The day is half-open: an instant equal to dayEnd_ belongs to the next day. A changed
    // calendar also forces a fresh look at the bounds.
    if (day_ && dayCalendar_ == calendar && *day_ <= at && at < dayEnd_) return;
    const auto start = calendar.startOfDay(at);
    // If a new calendar gives the same day start, the counters survive and only the bounds are
    // refreshed.
    if (!day_ || *day_ != start) {
        spent_ = 0;
        unpriced_ = 0;
    }
    day_ = start;
    dayEnd_ = calendar.addingDays(1, start);
    dayCalendar_ = calendar;
}

void SpendLedger::record(std::int64_t minorUnits, Instant at) {
    rollOver(at);
    spent_ += minorUnits;
}

void SpendLedger::recordUnpricedCall(Instant at) {
    rollOver(at);
    ++unpriced_;
}

void SpendLedger::record(const Usage& usage, Instant at) {
    // Must come before the addition, or the cost would land on the old day and be wiped at the
    // next rollover.
    rollOver(at);
    if (usage.costIsUnknown)
        ++unpriced_;
    else
        spent_ += usage.estimatedCostMinorUnits;
}

void SpendLedger::seed(std::int64_t spent, std::int64_t unpricedCalls, Instant asOf) {
    const auto calendar = Calendar::current();
    day_ = calendar.startOfDay(asOf);
    dayEnd_ = calendar.addingDays(1, *day_);
    // Stored with the bounds so that the next rollOver within this day keeps the seeded figures.
    dayCalendar_ = calendar;
    spent_ = spent;
    unpriced_ = unpricedCalls;
}

std::optional<ModelError> SpendLedger::wouldBreach(Instant at) {
    rollOver(at);
    if (!dailyLimit_) return std::nullopt;
    // Reaching the limit already refuses: with a limit of 1000, 999 spent lets a call through and
    // 1000 does not. A limit of 0 refuses from the start.
    if (spent_ >= *dailyLimit_)
        return ModelError::noProviderAvailable("Today's cloud model budget of " + money(*dailyLimit_) + " is spent (" +
                                               money(spent_) +
                                               " so far). Raise or clear the cap in Settings › Providers. On-device "
                                               "models cost nothing and still work.");
    if (unpriced_ >= unpricedCallsPerDay)
        return ModelError::noProviderAvailable(
            "Orvel cannot price the endpoints it has been sending this work to, so it counts the calls instead — and "
            "today's allowance of " +
            std::to_string(unpricedCallsPerDay) + " is used up (" + std::to_string(unpriced_) +
            " so far). Those calls are not free; Orvel simply has no rate card for them. Raise or clear the daily "
            "budget in Settings › Providers. On-device models cost nothing and still work.");
    return std::nullopt;
}

std::string SpendLedger::money(std::int64_t minorUnits) { return formatDollars(minorUnits); }

}  // namespace orvel
