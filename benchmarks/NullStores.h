#pragma once

// Stores that keep nothing, for figures that must measure only the engine
// in front of them.

#include <optional>
#include <set>
#include <vector>

#include "OrvelCore/Vocabulary/JournalRepository.h"

namespace orvel::bench {

class NullJournal final : public JournalRepository {
public:
    void append(const OrvelEvent&) override {}
    std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>&, const std::optional<Office>&,
                                   std::optional<Instant>, std::int64_t) override {
        return {};
    }
    std::vector<OrvelEvent> events(const OrvelReference&, std::int64_t) override { return {}; }
};

}  // namespace orvel::bench
