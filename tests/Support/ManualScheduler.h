#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Scheduler.h"

namespace orvel::testing {

// A clock and scheduler whose time moves only when the test advances it.
// Timers due by the new time fire in time order (equal times in the order
// they were set), each seeing the clock at its own moment.
class ManualScheduler final : public Scheduler, public Clock {
public:
    explicit ManualScheduler(Instant start = Instant::fromSeconds(1'797'000'000)) : now_(start) {}

    Instant now() const override { return now_; }
    std::shared_ptr<ScheduledAction> after(TimeInterval delay, Action action) override;
    std::shared_ptr<ScheduledAction> every(TimeInterval interval, Action action) override;

    void advance(TimeInterval seconds);
    // Timers set and not yet fired or cancelled.
    std::size_t pendingTimers() const;

private:
    struct Timer;
    std::shared_ptr<ScheduledAction> add(TimeInterval delay, TimeInterval repeat, Action action);

    Instant now_;
    std::uint64_t sequence_ = 0;
    std::vector<std::shared_ptr<Timer>> timers_;
};

}  // namespace orvel::testing
