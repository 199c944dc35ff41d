/*
 * Three causes lead to the same rebuild: the periodic tick, refresh() and a settled calendar
 * change. Each checks isRefreshing and goes through runRebuild, whose completion callback records
 * the time, re-arms the loop and runs a rebuild owed to a calendar change. Every pending timer is
 * held in a member, so stop() can cancel it.
 */
#include "OrvelUI/Shell/RefreshCoordinator.h"

#include <cmath>

namespace orvel {

RefreshCoordinator::RefreshCoordinator(TimeInterval every, Rebuild rebuild, std::shared_ptr<Scheduler> scheduler,
                                       std::shared_ptr<const Clock> clock)
    : interval_(every), rebuild_(std::move(rebuild)), scheduler_(std::move(scheduler)), clock_(std::move(clock)) {}

// A rebuild still running may call back after destruction; it holds its own share of alive_ and
// returns before touching the object.
RefreshCoordinator::~RefreshCoordinator() {
    *alive_ = false;
    stop();
}

void RefreshCoordinator::start() {
    if (started_) return;
    started_ = true;
    scheduleTick();
}

void RefreshCoordinator::scheduleTick() {
    ticker_ = scheduler_->after(interval_, [this] {
        ticker_.reset();
        if (!started_) return;
        if (state().isRefreshing) {
            scheduleTick();
            return;
        }
        // The next tick is set only once the rebuild ends. If stop() and start() came meanwhile,
        // ticker_ is already set, and the check avoids a second loop.
        runRebuild([this] {
            if (started_ && !ticker_) scheduleTick();
        });
    });
}

void RefreshCoordinator::stop() {
    started_ = false;
    if (ticker_) std::exchange(ticker_, nullptr)->cancel();
    if (coalesce_) std::exchange(coalesce_, nullptr)->cancel();
    if (followGap_) std::exchange(followGap_, nullptr)->cancel();
    changeWhileRunning_ = false;
    followOwed_ = false;
}

void RefreshCoordinator::refresh() {
    if (state().isRefreshing) return;
    runRebuild();
}

// Each change restarts the delay: changes at 0, 1 and 2.5 seconds give one rebuild at 4.5.
void RefreshCoordinator::calendarStoreChanged() {
    if (coalesce_) coalesce_->cancel();
    coalesce_ = scheduler_->after(calendarSettleDelay, [this] {
        coalesce_.reset();
        if (state().isRefreshing)
            changeWhileRunning_ = true;
        else
            runRebuild();
        calendarSettled();
    });
}

void RefreshCoordinator::calendarSettled() {
    if (!calendarSettled_) return;
    if (followGap_) {
        followOwed_ = true;
        return;
    }
    tellCalendarSettled();
}

// With a telling at 0 s, bursts settling at 60 and 120 s are told together at 300 s, which opens a
// new gap.
void RefreshCoordinator::tellCalendarSettled() {
    followGap_ = scheduler_->after(calendarFollowGap, [this] {
        followGap_.reset();
        if (std::exchange(followOwed_, false)) tellCalendarSettled();
    });
    calendarSettled_();
}

void RefreshCoordinator::runRebuild(std::function<void()> after) {
    mutate([](RefreshState& s) { s.isRefreshing = true; });
    auto finished = std::make_shared<bool>(false);
    rebuild_([this, alive = alive_, finished, after = std::move(after)] {
        // A second call of done is ignored.
        if (!*alive || *finished) return;
        *finished = true;
        mutate([&](RefreshState& s) {
            s.lastRefresh = clock_->now();
            s.isRefreshing = false;
        });
        if (after) after();
        if (std::exchange(changeWhileRunning_, false)) runRebuild();
    });
}

std::optional<std::string> RefreshCoordinator::sinceLastRefresh(Instant now) const {
    if (!state().lastRefresh) return std::nullopt;
    return ageText(now - *state().lastRefresh);
}

// Fractions are dropped: 89 seconds is "just now", 90 is "1 min ago", 7199 is "1h ago". Negative
// ages also read "just now".
std::string RefreshCoordinator::ageText(TimeInterval seconds) {
    const auto whole = static_cast<long long>(std::trunc(seconds));
    if (whole < 90) return "just now";
    if (whole < 3600) return std::to_string(whole / 60) + " min ago";
    return std::to_string(whole / 3600) + "h ago";
}

}  // namespace orvel
