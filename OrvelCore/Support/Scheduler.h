#pragma once

#include <functional>
#include <memory>

#include "OrvelCore/Support/Instant.h"

namespace orvel {

// A pending timer: cancelling it before it fires keeps its action from
// running; cancelling afterwards, or twice, does nothing.
class ScheduledAction {
public:
    virtual ~ScheduledAction() = default;
    virtual void cancel() = 0;
};

// Delays and repeating timers on the screen thread. Models take one, so
// their tests move a manual scheduler's time instead of sleeping.
class Scheduler {
public:
    using Action = std::function<void()>;

    virtual ~Scheduler() = default;

    // Runs `action` once, `delay` seconds from now, on the screen thread.
    virtual std::shared_ptr<ScheduledAction> after(TimeInterval delay, Action action) = 0;
    // Runs `action` every `interval` seconds, the first time one interval
    // from now, until cancelled.
    virtual std::shared_ptr<ScheduledAction> every(TimeInterval interval, Action action) = 0;
};

}  // namespace orvel
