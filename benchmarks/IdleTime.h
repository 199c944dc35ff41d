#pragma once

// Time that stands still for benchmarks of the notes screen: timers that
// never fire (the benchmark measures the keystroke or the write, not what a
// timer would start) and a clock that always says one moment.
#include <memory>

#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/Scheduler.h"

namespace orvel::bench {

class IdleScheduler final : public Scheduler {
    struct Idle final : ScheduledAction {
        void cancel() override {}
    };

public:
    std::shared_ptr<ScheduledAction> after(TimeInterval, Action) override { return std::make_shared<Idle>(); }
    std::shared_ptr<ScheduledAction> every(TimeInterval, Action) override { return std::make_shared<Idle>(); }
};

class FixedNow final : public Clock {
public:
    explicit FixedNow(Instant at) : at_(at) {}
    Instant now() const override { return at_; }

private:
    Instant at_;
};

}  // namespace orvel::bench
