/*
 * Builds the batch append, the count and the recent-events read on the virtual append and events
 * calls, so a store has to supply only those.
 */
#include "OrvelCore/Vocabulary/JournalRepository.h"

#include <algorithm>

namespace orvel {

void JournalRepository::appendContentsOf(const std::vector<OrvelEvent>& events) {
    for (const auto& event : events) append(event);
}

std::int64_t JournalRepository::eventCount() {
    return static_cast<std::int64_t>(events(std::nullopt, std::nullopt, std::nullopt, unlimited).size());
}

std::vector<OrvelEvent> JournalRepository::recentEvents(std::int64_t limit) {
    // A limit of -3 reaches the store as 0, while 20 passes through unchanged.
    return events(std::nullopt, std::nullopt, std::nullopt, std::max<std::int64_t>(limit, 0));
}

}  // namespace orvel
