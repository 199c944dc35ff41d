/*
 * Keeps the outcome of a source's latest reading behind one mutex. readAt and failed replace the
 * failure, the skipped files and the failed flag together, so no reader sees a mix of two
 * readings. The getters return copies, which stay valid after the lock is released.
 */
#include "OrvelConnectors/Support/SourceState.h"

namespace orvel {

void SourceState::readAt(Instant at, std::optional<OrvelFailure> failure,
                         std::vector<sourcefailures::Skipped> skipped) {
    std::lock_guard lock(mutex_);
    lastFetch_ = at;
    // An empty failure clears the one left by an earlier reading.
    lastFailure_ = std::move(failure);
    lastSkipped_ = std::move(skipped);
    lastReadFailed_ = false;
}

void SourceState::failed(OrvelFailure failure, std::vector<sourcefailures::Skipped> skipped) {
    std::lock_guard lock(mutex_);
    // lastFetch_ is left alone, so the health still dates from the last good reading.
    lastFailure_ = std::move(failure);
    lastSkipped_ = std::move(skipped);
    lastReadFailed_ = true;
}

bool SourceState::lastReadFailed() const {
    std::lock_guard lock(mutex_);
    return lastReadFailed_;
}

std::vector<sourcefailures::Skipped> SourceState::lastSkipped() const {
    std::lock_guard lock(mutex_);
    return lastSkipped_;
}

std::optional<Instant> SourceState::lastFetch() const {
    std::lock_guard lock(mutex_);
    return lastFetch_;
}

std::optional<OrvelFailure> SourceState::lastFailure() const {
    std::lock_guard lock(mutex_);
    return lastFailure_;
}

SourceHealth SourceState::readableHealth(const std::string& sourceName, const std::string& notReadYet) const {
    // The mutex is not recursive, so the fields are read directly here; calling lastFetch() would
    // lock it twice.
    std::lock_guard lock(mutex_);
    return SourceHealth{
        .sourceName = sourceName,
        .freshness = lastFetch_ ? Freshness::asOf(*lastFetch_) : Freshness::unavailable(notReadYet),
        .lastSuccessfulSync = lastFetch_,
        .activeFailure = lastFailure_,
    };
}

}  // namespace orvel
