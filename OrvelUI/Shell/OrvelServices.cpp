/*
 * Connects the screens to the journal: writes and reads go to the executor as a job plus a
 * completion, and the completion updates the observable state. A successful write leads to a new
 * read, whose result replaces the recent events, the total and a mutex-guarded copy that the
 * events() queries filter. Failures do not throw to the caller but land in a single failure slot.
 * Jobs hold their own reference to the journal and never touch this object; completions first
 * check a shared alive flag, because the object may be gone by then.
 */
#include "OrvelUI/Shell/OrvelServices.h"

#include <algorithm>

#include "OrvelCore/Support/Uuid.h"

namespace orvel {

namespace {

// The pointer must not be null, as rethrowing is the way to reach the message; callers test it
// first.
std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "An unknown error.";
    }
}

}  // namespace

OrvelServices::OrvelServices(VaultState vaultState, std::shared_ptr<JournalRepository> journal,
                             std::shared_ptr<Executor> executor, std::shared_ptr<const Clock> clock)
    : Observable(ServicesState{.vaultState = std::move(vaultState)}),
      journal_(std::move(journal)),
      executor_(std::move(executor)),
      clock_(std::move(clock)) {
    // Done in the body because the base class is constructed before journal_ is set. Recording
    // needs both an open Vault and a journal.
    mutate([&](ServicesState& s) { s.isRecording = s.vaultState.summary() && journal_; });
}

std::unique_ptr<OrvelServices> OrvelServices::unavailable(VaultError error, std::shared_ptr<Executor> executor,
                                                          std::shared_ptr<const Clock> clock) {
    // With a null journal, record() refuses each event and refresh() reads nothing.
    return std::make_unique<OrvelServices>(VaultState::failed(std::move(error)), nullptr, std::move(executor),
                                           std::move(clock));
}

void OrvelServices::attach(std::shared_ptr<JournalRepository> journal, VaultSummary summary) {
    journal_ = std::move(journal);
    // Makes the next refreshIfNeeded() read from the newly attached journal.
    isStale_ = true;
    mutate([&](ServicesState& s) {
        s.vaultState = VaultState::open(std::move(summary));
        s.isRecording = journal_ != nullptr;
    });
}

void OrvelServices::vaultFailed(VaultError error) {
    // Releases only this object's reference. Jobs already handed to the executor hold their own
    // and can still finish.
    journal_.reset();
    mutate([&](ServicesState& s) {
        s.vaultState = VaultState::failed(std::move(error));
        s.isRecording = false;
    });
}

void OrvelServices::refreshIfNeeded() {
    // The flag starts true, so the first call with a journal reads and later calls do nothing
    // until something marks the window stale again.
    if (isStale_) refresh();
}

void OrvelServices::refresh(std::function<void()> then) {
    // Returns before the stale flag is cleared, so a window that could not be read is still due
    // once a journal is attached.
    if (!journal_) {
        if (then) then();
        return;
    }
    isStale_ = false;
    // Numbers this read so that its completion can tell whether a newer one was started. If reads
    // 4 and 5 overlap, the completion of 4 finds the counter at 5 and drops its result, but still
    // calls its `then`.
    const auto generation = ++refreshGeneration_;
    struct Read {
        std::optional<std::vector<OrvelEvent>> events;
        std::optional<std::int64_t> count;
        std::string error;
    };
    auto read = std::make_shared<Read>();
    auto begun = std::make_shared<std::atomic<bool>>(false);
    // Replaced together with the generation, so the flag belongs to the read whose result will be
    // applied.
    newestRead_ = begun;
    executor_->run(
        [journal = journal_, read, begun] {
            *begun = true;
            try {
                read->events = journal->events(std::nullopt, std::nullopt, std::nullopt, windowSize);
                // Read last, so a missing count means that either of the two calls threw. Events
                // read before a failing count are still shown.
                read->count = journal->eventCount();
            } catch (const std::exception& e) {
                read->error = e.what();
            } catch (...) {
                read->error = "An unknown error.";
            }
        },
        [this, alive = alive_, read, generation, then = std::move(then)] {
            // The flag is held by value and outlives the object. After destruction nothing below
            // runs, not even `then`.
            if (!*alive) return;
            if (generation == refreshGeneration_) {
                // Window and count land as one change: every screen following
                // the services renders again on each.
                if (read->events) {
                    // The copy must come before the state change below, which moves the events out
                    // of the read result.
                    std::lock_guard lock(windowMutex_);
                    window_ = *read->events;
                }
                if (read->events || read->count)
                    mutate([&](ServicesState& s) {
                        if (read->events) s.recentEvents = std::move(*read->events);
                        if (read->count) s.eventCount = *read->count;
                    });
                if (!read->count)
                    setFailure(failure(FailureSeverity::degraded, "Orvel could not read the journal.", read->error,
                                       "History shown may be incomplete.", std::nullopt, clock_->now(), std::nullopt));
            }
            if (then) then();
        });
}

void OrvelServices::record(const OrvelEvent& event) {
    if (!journal_) {
        // The event's summary is kept as preserved input, so the owner can see what was not
        // written.
        setFailure(failure(FailureSeverity::blocked, "Not recorded: the Vault is not open.", event.summary,
                           "Reopen Orvel. If the Vault still fails to open, restore it from a backup.", event.summary,
                           event.occurredAt, event.subject));
        return;
    }
    // Carries an exception from the job to the completion, which reports it; null means the append
    // succeeded.
    auto error = std::make_shared<std::exception_ptr>();
    executor_->run(
        [journal = journal_, event, error] {
            try {
                journal->append(event);
            } catch (...) {
                *error = std::current_exception();
            }
        },
        [this, alive = alive_, event, error] {
            if (!*alive) return;
            if (*error) {
                setFailure(failure(FailureSeverity::blocked, "Orvel could not write to the journal.", describe(*error),
                                   "The action was not recorded. Check the Vault in Settings & Permissions.",
                                   event.summary, event.occurredAt, event.subject));
                return;
            }
            // A read still waiting to begin will see this write: a burst of
            // writes is read once, not once each.
            if (newestRead_ && !*newestRead_) return;
            // If the Vault failed while the write was under way, refresh() returns early and this
            // flag keeps the window due for a later read.
            isStale_ = true;
            refresh();
        });
}

void OrvelServices::recordAll(std::vector<OrvelEvent> events, std::function<void(bool written)> landed) {
    // Nothing to write counts as written, even without a journal. Here and in the refusal below,
    // `landed` runs before this function returns.
    if (events.empty()) {
        if (landed) landed(true);
        return;
    }
    if (!journal_) {
        for (const auto& event : events) record(event);
        if (landed) landed(false);
        return;
    }
    // Shared and const, so the job and the completion use the same events without a second copy.
    auto batch = std::make_shared<const std::vector<OrvelEvent>>(std::move(events));
    auto error = std::make_shared<std::exception_ptr>();
    executor_->run(
        [journal = journal_, batch, error] {
            try {
                journal->appendContentsOf(*batch);
            } catch (...) {
                *error = std::current_exception();
            }
        },
        [this, alive = alive_, batch, error, landed = std::move(landed)] {
            if (!*alive) return;
            if (*error) {
                std::string summaries;
                // Joins the summaries one per line, so the preserved input covers the whole batch.
                for (const auto& event : *batch) summaries += (summaries.empty() ? "" : "\n") + event.summary;
                // front() is valid because an empty batch returned early. The failure takes the
                // first event's time, and its subject only when the batch has one event.
                const auto& first = batch->front();
                setFailure(failure(FailureSeverity::blocked, "Orvel could not write to the journal.", describe(*error),
                                   "The action was not recorded. Check the Vault in Settings & Permissions.",
                                   summaries, first.occurredAt,
                                   batch->size() == 1 ? first.subject : std::optional<OrvelReference>()));
            }
            // Called before the window is read back, so the callback cannot expect the new events
            // in it yet.
            if (landed) landed(!*error);
            // Read back once for the whole batch (after a failure too: a store
            // without a transaction may have kept the events before it).
            if (newestRead_ && !*newestRead_) return;
            isStale_ = true;
            refresh();
        });
}

void OrvelServices::present(OrvelFailure f) { setFailure(std::move(f)); }

void OrvelServices::dismissFailure() {
    mutate([](ServicesState& s) { s.lastFailure.reset(); });
}

std::vector<OrvelEvent> OrvelServices::windowWhere(const std::function<bool(const OrvelEvent&)>& keep,
                                                   std::int64_t limit) const {
    std::vector<OrvelEvent> copy;
    {
        // The lock covers only the copy. `keep` runs outside it, so a slow filter does not hold up
        // a refresh.
        std::lock_guard lock(windowMutex_);
        copy = window_;
    }
    std::vector<OrvelEvent> out;
    for (auto& e : copy) {
        // The size is cast to signed so that a limit of zero or less gives an empty result;
        // compared as unsigned, -1 would become a huge limit.
        if (static_cast<std::int64_t>(out.size()) >= limit) break;
        if (keep(e)) out.push_back(std::move(e));
    }
    return out;
}

std::vector<OrvelEvent> OrvelServices::events(const std::optional<std::set<OrvelEventKind>>& kinds,
                                              const std::optional<Office>& office, std::optional<Instant> since,
                                              std::int64_t limit) {
    return windowWhere(
        [&](const OrvelEvent& e) {
            // An absent filter accepts everything, but a present, empty set of kinds accepts
            // nothing. `since` is inclusive: an event at exactly that instant is kept.
            return (!kinds || kinds->contains(e.kind)) && (!office || e.office == office) &&
                   (!since || e.occurredAt >= *since);
        },
        limit);
}

std::vector<OrvelEvent> OrvelServices::events(const OrvelReference& about, std::int64_t limit) {
    // Events without a subject never match.
    return windowWhere([&](const OrvelEvent& e) { return e.subject && *e.subject == about; }, limit);
}

void OrvelServices::setWindow(std::vector<OrvelEvent> events) {
    {
        std::lock_guard lock(windowMutex_);
        window_ = events;
    }
    mutate([&](ServicesState& s) { s.recentEvents = std::move(events); });
}

void OrvelServices::setFailure(OrvelFailure f) {
    // There is one slot: a later failure replaces one not yet dismissed.
    mutate([&](ServicesState& s) { s.lastFailure = std::move(f); });
}

// Callers pass the event's own time for a failed write and the clock's time for a failed read.
// Each failure gets a new ID, so two with the same text stay distinct.
OrvelFailure OrvelServices::failure(FailureSeverity severity, std::string summary, std::optional<std::string> detail,
                                    std::string recovery, std::optional<std::string> preserved, Instant at,
                                    std::optional<OrvelReference> subject) const {
    return OrvelFailure{.id = FailureID(newUUIDString()),
                        .kind = FailureKind::localService,
                        .severity = severity,
                        .summary = std::move(summary),
                        .detail = std::move(detail),
                        .recoveryAction = std::move(recovery),
                        .preservedInput = std::move(preserved),
                        .occurredAt = at,
                        .actor = OrvelActor::system(),
                        .subject = std::move(subject),
                        .attemptCount = 1,
                        .willRetry = false};
}

}  // namespace orvel
