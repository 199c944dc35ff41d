#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"

namespace orvel {

// What a source remembers of its readings: when it last read and the
// failure holding it back, under its own lock.
class SourceState {
public:
    // A reading done at `at`; `failure` is what it passed over, if anything.
    void readAt(Instant at, std::optional<OrvelFailure> failure = std::nullopt);
    // A reading that failed; the last good one stands.
    void failed(OrvelFailure failure);

    std::optional<Instant> lastFetch() const;
    std::optional<OrvelFailure> lastFailure() const;

    // The health while the source may read: as of the last reading, or
    // unavailable for `notReadYet`, with the active failure.
    SourceHealth readableHealth(const std::string& sourceName, const std::string& notReadYet) const;

private:
    mutable std::mutex mutex_;
    std::optional<Instant> lastFetch_;
    std::optional<OrvelFailure> lastFailure_;
};

}  // namespace orvel
