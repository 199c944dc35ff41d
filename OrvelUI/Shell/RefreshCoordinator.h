#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Scheduler.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct RefreshState {
    std::optional<Instant> lastRefresh{};  // when the last rebuild finished
    bool isRefreshing = false;

    friend bool operator==(const RefreshState&, const RefreshState&) = default;
};

// Decides when the app rebuilds what it shows of the day: `interval` after
// the periodic loop's last rebuild ended, while started; two seconds after the last calendar change of a burst, and
// on demand. Never runs two rebuilds at once: a request while one runs is
// dropped, except a calendar change, which is kept for one more rebuild
// after the running one so that the change is never missed. A settled burst
// is also told to whoever reads the calendar outside the rebuild, at most
// once each `calendarFollowGap`. Lives on the screen thread.
class RefreshCoordinator final : public Observable<RefreshState> {
public:
    // The rebuild calls `done` on the screen thread when it has finished.
    using Rebuild = std::function<void(std::function<void()> done)>;
    static constexpr TimeInterval calendarSettleDelay = 2;
    // The least time between two tellings of a settled calendar change.
    static constexpr TimeInterval calendarFollowGap = 5 * 60;

    RefreshCoordinator(TimeInterval every, Rebuild rebuild, std::shared_ptr<Scheduler> scheduler,
                       std::shared_ptr<const Clock> clock);
    ~RefreshCoordinator();

    TimeInterval interval() const { return interval_; }
    bool isRefreshing() const { return state().isRefreshing; }
    const std::optional<Instant>& lastRefresh() const { return state().lastRefresh; }
    bool isStarted() const { return started_; }

    // Starts the periodic rebuild; twice is once. The first periodic
    // rebuild comes one interval later, and each next one an interval after
    // the previous one ended (a pass that finds a rebuild running is
    // skipped, and the loop sleeps again).
    void start();
    // Cancels the loop and any pending delayed rebuild.
    void stop();
    // One rebuild now, unless one is running.
    void refresh();
    // The calendar store changed: rebuild once the burst has settled.
    void calendarStoreChanged();
    // Called on the screen thread when a burst of calendar changes has
    // settled, beside its rebuild; but never twice within
    // `calendarFollowGap`: a burst settled sooner is told once when the gap
    // ends, however many settled meanwhile. Set once, before changes come.
    void onCalendarSettled(std::function<void()> follow) { calendarSettled_ = std::move(follow); }

    // "just now", "12 min ago", "3h ago"; nothing before the first rebuild.
    std::optional<std::string> sinceLastRefresh(Instant now) const;
    static std::string ageText(TimeInterval seconds);

private:
    void runRebuild(std::function<void()> after = {});
    void scheduleTick();
    void calendarSettled();
    void tellCalendarSettled();

    TimeInterval interval_{};
    Rebuild rebuild_{};
    std::shared_ptr<Scheduler> scheduler_{};
    std::shared_ptr<const Clock> clock_{};
    std::shared_ptr<ScheduledAction> ticker_{};
    std::shared_ptr<ScheduledAction> coalesce_{};
    std::function<void()> calendarSettled_{};
    std::shared_ptr<ScheduledAction> followGap_{};  // set while the last telling is within the gap
    bool followOwed_ = false;                       // a burst settled within it
    bool changeWhileRunning_ = false;
    bool started_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orvel
