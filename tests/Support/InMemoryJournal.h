#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "OrvelCore/Vocabulary/JournalRepository.h"

namespace orvel::testing {

// The reference journal: every event kept in memory, thread-safe. Reads run
// newest first by `occurredAt`; events with equal times come back
// last-appended first. It keeps the contract's default batch append and
// count, and records the calls tests want to see.
class InMemoryJournal : public JournalRepository {
public:
    InMemoryJournal() = default;
    explicit InMemoryJournal(std::vector<OrvelEvent> events);

    void append(const OrvelEvent& event) override;
    std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>& kinds,
                                   const std::optional<Office>& office, std::optional<Instant> since,
                                   std::int64_t limit) override;
    std::vector<OrvelEvent> events(const OrvelReference& about, std::int64_t limit) override;

    // Makes the `n`th call of append(event) from now on (1 for the next one)
    // throw an OrvelError instead of recording; 0 clears it.
    void failAppendAt(int n);
    // Calls of append(event), the failed one included.
    int appendCallCount() const;
    // The limit of every call of events(kinds:office:since:limit:), in order.
    std::vector<std::int64_t> requestedLimits() const;
    // Every recorded event in the order appended.
    std::vector<OrvelEvent> all() const;

private:
    std::vector<OrvelEvent> newestFirst(const std::function<bool(const OrvelEvent&)>& keep, std::int64_t limit) const;

    mutable std::mutex mutex_;
    std::vector<OrvelEvent> events_;
    int appendCalls_ = 0;
    int failAt_ = 0;
    std::vector<std::int64_t> limits_;
};

}  // namespace orvel::testing
