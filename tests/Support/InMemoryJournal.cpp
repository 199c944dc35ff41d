/*
 * Keeps the events in one vector in append order and answers queries by sorting a list of indices,
 * so the vector itself stays untouched by reads. Both event queries take the mutex, then pass a
 * filter and a limit to one shared helper that orders, filters and cuts. The same mutex guards the
 * call count, the recorded limits and the failure countdown.
 */
#include "InMemoryJournal.h"

#include <algorithm>
#include <numeric>

#include "OrvelCore/Support/Errors.h"

namespace orvel::testing {

InMemoryJournal::InMemoryJournal(std::vector<OrvelEvent> events) : events_(std::move(events)) {}

void InMemoryJournal::append(const OrvelEvent& event) {
    std::lock_guard lock(mutex_);
    ++appendCalls_;
    // After failAppendAt(2), the next append takes the countdown from 2 to 1 and records; the one
    // after reaches 0 and throws before the push_back. Later appends find 0, skip the decrement
    // and record again.
    if (failAt_ > 0 && --failAt_ == 0) throw OrvelError("The journal refused the event.");
    events_.push_back(event);
}

std::vector<OrvelEvent> InMemoryJournal::newestFirst(const std::function<bool(const OrvelEvent&)>& keep,
                                                     std::int64_t limit) const {
    // Caller holds the mutex.
    std::vector<std::size_t> order(events_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Events with times 5, 9, 5 at indices 0, 1, 2 come out as 1, 2, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (events_[a].occurredAt != events_[b].occurredAt) return events_[a].occurredAt > events_[b].occurredAt;
        return a > b;
    });
    std::vector<OrvelEvent> out;
    // A limit of zero or less gives an empty result. Without the clamp, the cast would turn -1
    // into a huge cap.
    const auto cap = static_cast<std::uint64_t>(std::max<std::int64_t>(limit, 0));
    for (auto i : order) {
        if (out.size() >= cap) break;
        if (keep(events_[i])) out.push_back(events_[i]);
    }
    return out;
}

std::vector<OrvelEvent> InMemoryJournal::events(const std::optional<std::set<OrvelEventKind>>& kinds,
                                                const std::optional<Office>& office, std::optional<Instant> since,
                                                std::int64_t limit) {
    std::lock_guard lock(mutex_);
    limits_.push_back(limit);
    return newestFirst(
        [&](const OrvelEvent& e) {
            // A set that is present but empty matches no event; only nullopt lifts this filter.
            if (kinds && !kinds->contains(e.kind)) return false;
            if (office && e.office != office) return false;
            // The bound is inclusive: an event exactly at `since` is kept.
            if (since && e.occurredAt < *since) return false;
            return true;
        },
        limit);
}

std::vector<OrvelEvent> InMemoryJournal::events(const OrvelReference& about, std::int64_t limit) {
    std::lock_guard lock(mutex_);
    return newestFirst(
        [&](const OrvelEvent& e) { return e.subject && e.subject->kind == about.kind && e.subject->id == about.id; },
        limit);
}

void InMemoryJournal::failAppendAt(int n) {
    std::lock_guard lock(mutex_);
    failAt_ = std::max(n, 0);
}

int InMemoryJournal::appendCallCount() const {
    std::lock_guard lock(mutex_);
    return appendCalls_;
}

std::vector<std::int64_t> InMemoryJournal::requestedLimits() const {
    std::lock_guard lock(mutex_);
    return limits_;
}

std::vector<OrvelEvent> InMemoryJournal::all() const {
    std::lock_guard lock(mutex_);
    return events_;
}

}  // namespace orvel::testing
