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
    // this one, and the files passed over are those it names in `skipped`
    // (a chosen folder that could not be listed), none by default.
    void failed(OrvelFailure failure, std::vector<sourcefailures::Skipped> skipped = {});

    std::optional<Instant> lastFetch() const;
    // The last reading failed (`failed`), so nothing of it was read.
    bool lastReadFailed() const;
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
    bool lastReadFailed_ = false;
};

}  // namespace orvel
