/*
 * Simulates time for timers: after() and every() store them through add(), and advance() moves the
 * clock from one due time to the next, calling each action on the caller's thread. The sequence
 * number breaks ties between equal due times. There is no lock, so calls belong on one thread.
 */
#include "Support/ManualScheduler.h"

#include <algorithm>

namespace orvel::testing {

struct ManualScheduler::Timer final : ScheduledAction {
    Instant due;
    TimeInterval repeat = 0;
    std::uint64_t sequence = 0;
    Action action;
    bool cancelled = false;

    void cancel() override { cancelled = true; }
};

std::shared_ptr<ScheduledAction> ManualScheduler::add(TimeInterval delay, TimeInterval repeat, Action action) {
    auto timer = std::make_shared<Timer>();
    timer->due = now_ + delay;
    timer->repeat = repeat;
    timer->sequence = sequence_++;
    timer->action = std::move(action);
    timers_.push_back(timer);
    return timer;
}

std::shared_ptr<ScheduledAction> ManualScheduler::after(TimeInterval delay, Action action) {
    return add(delay, 0, std::move(action));
}

std::shared_ptr<ScheduledAction> ManualScheduler::every(TimeInterval interval, Action action) {
    return add(interval, interval, std::move(action));
}

void ManualScheduler::advance(TimeInterval seconds) {
    const Instant end = now_ + seconds;
    for (;;) {
        // Cancelling just sets a flag; removal waits until here, between actions, so an action can
        // cancel timers, its own included.
        std::erase_if(timers_, [](const auto& t) { return t->cancelled; });
        auto next = std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
            return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
        });
        if (next == timers_.end() || (*next)->due > end) break;
        // This copy keeps the timer alive and reachable while its action runs, since the action
        // may add timers and invalidate the iterator.
        auto timer = *next;
        now_ = timer->due;
        // A repeating timer is rescheduled before its action runs. With every(10) and advance(25)
        // from 0, it fires at 10 and 20, is left due at 30, and the clock ends at 25.
        if (timer->repeat > 0) {
            timer->due = timer->due + timer->repeat;
            timer->sequence = sequence_++;
        } else {
            timer->cancelled = true;
        }
        timer->action();
    }
    now_ = end;
}

std::size_t ManualScheduler::pendingTimers() const {
    return std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return !t->cancelled; });
}

}  // namespace orvel::testing
