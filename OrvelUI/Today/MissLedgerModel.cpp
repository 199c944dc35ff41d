/*
 * Loads the ledger of withheld items for a chosen window and records the owner's corrections to an
 * item's level. A load turns the window into a time span, reads the journal on the executor, and
 * brings back either a ledger or a failure to show. Each load that reaches the journal takes a new
 * generation number, and an answer with an older number is dropped. Choosing a window or attaching
 * a journal only changes state; load() has to follow for the ledger to match.
 */
#include "OrvelUI/Today/MissLedgerModel.h"

#include <exception>

#include "OrvelCore/Support/Text.h"

namespace orvel {

std::string displayName(MissLedgerWindow window) {
    return window == MissLedgerWindow::today ? "Today" : "This week";
}

std::string rawValue(MissLedgerWindow window) { return window == MissLedgerWindow::today ? "today" : "week"; }

std::optional<MissLedgerWindow> missLedgerWindow(std::string_view raw) {
    if (raw == "today") return MissLedgerWindow::today;
    if (raw == "week") return MissLedgerWindow::week;
    return std::nullopt;
}

DateInterval missLedgerSpan(MissLedgerWindow window, Instant now, const Calendar& calendar) {
    auto start = calendar.startOfDay(now);
    // Six days back plus today makes seven calendar days: on the 18th the span starts on the 12th.
    // Taking the start of the day again keeps the window at a day boundary whatever hour the day
    // arithmetic lands on.
    if (window == MissLedgerWindow::week) start = calendar.startOfDay(calendar.addingDays(-6, start));
    // The clamp keeps the span from getting a negative length; it would then be empty.
    return DateInterval(start, std::max(0.0, now - start));
}

MissLedgerModel::MissLedgerModel(RecordEvent recordEvent, std::shared_ptr<Executor> executor)
    : recordEvent_(std::move(recordEvent)), executor_(std::move(executor)) {}

void MissLedgerModel::attach(std::shared_ptr<JournalRepository> journal) {
    journal_ = std::move(journal);
    mutate([&](MissLedgerState& s) { s.isConnected = journal_ != nullptr; });
}

void MissLedgerModel::setWindow(MissLedgerWindow window) {
    mutate([&](MissLedgerState& s) { s.window = window; });
}

void MissLedgerModel::load(Instant now, const Calendar& calendar, std::function<void()> done) {
    // Wraps `done` so that each exit can call it without testing whether one was given.
    auto finish = [done = std::move(done)] {
        if (done) done();
    };
    if (!journal_) {
        mutate([](MissLedgerState& s) { s.ledger.reset(); });
        finish();
        return;
    }
    // With a load for today numbered 1 and a later one for the week numbered 2, the first answer
    // compares 1 with 2 and is discarded, in whichever order the two arrive.
    const auto generation = ++generation_;
    mutate([](MissLedgerState& s) {
        s.lastCorrection.reset();
        s.isLoading = true;
    });
    const auto span = missLedgerSpan(state().window, now, calendar);
    std::weak_ptr<bool> alive = alive_;
    runForResult<MissLedger>(
        *executor_,
        [journal = journal_, span] {
            const auto events = journal->events(std::set<OrvelEventKind>{OrvelEventKind::system}, std::nullopt,
                                                span.start, queryLimit);
            return MissLedger::build(events, span);
        },
        [this, alive, generation, now, finish](Outcome<MissLedger> outcome) {
            auto token = alive.lock();
            if (!token || !*token) return;
            // The loading flag stays set on this path, since the newer load still has to answer
            // and will clear it.
            if (generation != generation_) {  // a newer load is under way: its answer decides
                finish();
                return;
            }
            mutate([&](MissLedgerState& s) {
                s.isLoading = false;
                if (outcome.succeeded()) {
                    s.ledger = std::move(*outcome.value);
                    s.failure.reset();
                    return;
                }
                // The old ledger goes, so that figures from an earlier load do not stand beside
                // the failure.
                s.ledger.reset();
                OrvelFailure f;
                f.kind = FailureKind::localService;
                f.severity = FailureSeverity::degraded;
                f.summary = failureSummary;
                try {
                    // Rethrowing is the way to reach the message inside a stored exception. The
                    // error must hold one here, as rethrowing a null exception pointer is
                    // undefined.
                    std::rethrow_exception(outcome.error);
                } catch (const std::exception& e) {
                    f.detail = e.what();
                } catch (...) {
                    f.detail = "unknown error";
                }
                f.recoveryAction = failureRecovery;
                f.occurredAt = now;
                f.actor = OrvelActor::system();
                f.attemptCount = 1;
                f.willRetry = false;
                s.failure = std::move(f);
            });
            finish();
        });
}

void MissLedgerModel::shouldHaveReachedMe(const BriefItem& item, InterruptionLevel level, Instant now) {
    const auto current = item.effectiveLevel();
    // Relies on louder levels comparing greater, so the order of the level enum matters here.
    if (current >= level) {
        // Recording this would be a demotion or no change: nothing is written.
        mutate([&](MissLedgerState& s) {
            s.lastCorrection = "Orvel already treats \"" + item.headline + "\" as " +
                               text::lowercased(orvel::displayName(current)) + ", so nothing was changed.";
        });
        return;
    }
    // The item passed in stays as it is; what is kept of the override is its event, which carries
    // the correction to the journal.
    auto reclassified = item.overriding(level, OrvelActor::user(), now, std::string("Should have reached me"));
    if (recordEvent_) recordEvent_(reclassified.event);
    mutate([&](MissLedgerState& s) {
        s.lastCorrection = "Orvel will treat \"" + item.headline + "\" as " +
                           text::lowercased(orvel::displayName(level)) +
                           " from now on, and weigh this against how it scores things like it.";
    });
}

std::optional<BriefItem> missLedgerItem(const MissLedger::Judgment& judgment, const DailyBrief& brief) {
    if (!judgment.reference) return std::nullopt;
    // Returned as a copy, so the result does not depend on the brief staying alive.
    for (const auto& item : brief.items)
        if (item.id.rawValue == judgment.reference->id) return item;
    return std::nullopt;
}

}  // namespace orvel
