#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"
#include "OrvelConnectors/Support/SourceFailures.h"

namespace orvel {

// What a source remembers of its readings: when it last read, the failure
// holding it back and the files the last reading passed over, under its own
// lock.
class SourceState {
public:
    // A reading done at `at`; `failure` is what it passed over, if anything,
    // made of the files in `skipped`.
    void readAt(Instant at, std::optional<OrvelFailure> failure = std::nullopt,
                std::vector<sourcefailures::Skipped> skipped = {});
    // A reading that failed; the last good one stands, but the failure is
    // this one, so no files are listed as passed over.
    void failed(OrvelFailure failure);

    std::optional<Instant> lastFetch() const;
    std::optional<OrvelFailure> lastFailure() const;
    // The files the failure of the last reading lists, each as found.
    std::vector<sourcefailures::Skipped> lastSkipped() const;

    // The health while the source may read: as of the last reading, or
    // unavailable for `notReadYet`, with the active failure.
    SourceHealth readableHealth(const std::string& sourceName, const std::string& notReadYet) const;

private:
    mutable std::mutex mutex_;
    std::optional<Instant> lastFetch_;
    std::optional<OrvelFailure> lastFailure_;
    std::vector<sourcefailures::Skipped> lastSkipped_;
};

}  // namespace orvel
