#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"

namespace orvel {

// The append-only journal. Implementations accept concurrent calls of every
// operation and may throw an error of their own choosing from any of them;
// callers pass it on or show it as a failure. A negative limit is read as 0.
class JournalRepository {
public:
    // The limit the default count reads with.
    static constexpr std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();

    virtual ~JournalRepository() = default;

    // Adds one event to the end of the journal. Nothing changes or removes
    // an event: a correction is a new event.
    virtual void append(const OrvelEvent& event) = 0;

    // Appends the events in list order, one at a time through append(event).
    // The first failure stops it and is passed on: the events before it stay
    // recorded, the later ones are not attempted. A store may record a batch
    // its own way with the same outcome on success.
    virtual void appendContentsOf(const std::vector<OrvelEvent>& events);

    // At most `limit` events, the most recent first, keeping only those whose
    // kind is in `kinds` (all kinds when absent), that were recorded with
    // exactly `office` (any office when absent; events without an office never
    // match a given one), and that occurred at or after `since`.
    virtual std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>& kinds,
                                           const std::optional<Office>& office, std::optional<Instant> since,
                                           std::int64_t limit) = 0;

    // At most `limit` events whose subject points to `about` (same kind and
    // id; the label does not count), the most recent first.
    virtual std::vector<OrvelEvent> events(const OrvelReference& about, std::int64_t limit) = 0;

    // By default reads every event and counts them; a store with a large
    // journal supplies its own.
    virtual std::int64_t eventCount();

    // The most recent events of any kind and office.
    std::vector<OrvelEvent> recentEvents(std::int64_t limit);
};

}  // namespace orvel
