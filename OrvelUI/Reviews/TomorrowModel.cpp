/*
 * Builds the brief for the next calendar day and publishes it to the tomorrow screen.
 * TomorrowBuilder::build reads the calendar and then the task list, turning a failure in either
 * into a health entry so the other is still read. TomorrowModel copies its builder into a job for
 * the executor and takes the result back in a completion. Two things guard that completion: a
 * generation number, raised by each start, and a shared flag the destructor clears.
 */
#include "OrvelUI/Reviews/TomorrowModel.h"

#include "OrvelUI/Support/SourceReadHealth.h"
#include <algorithm>

#include "OrvelCore/Support/Uuid.h"
#include "OrvelUI/Reviews/ReviewText.h"

namespace orvel {

TomorrowBrief TomorrowBuilder::build(Instant now) const {
    Instant tomorrow = now;
    Instant dayAfter = now;
    try {
        tomorrow = cal.addingDays(1, cal.startOfDay(now));
        // Set before the second step so that a throw there leaves an empty span starting tomorrow,
        // not one that still ends at `now`.
        dayAfter = tomorrow;
        dayAfter = cal.addingDays(1, tomorrow);
    } catch (...) {
        // A day the calendar cannot count past: the span stays as far as it got.
    }
    TomorrowBrief brief{.date = tomorrow, .generatedAt = now, .commitments = {}, .dueTomorrow = {}, .sourceHealth = {}};
    if (calendar) {
        std::exception_ptr failed;
        try {
            for (const auto& e : calendar->events(tomorrow, dayAfter, now))
                brief.commitments.push_back({e.id.rawValue, e.title, e.interval.start, e.interval.end(), e.isAllDay,
                                             e.office, e.sensitivity});
        } catch (...) {
            // Events already added are dropped, so a read that fails halfway shows no partial day;
            // the exception is kept for the health entry.
            brief.commitments.clear();
            failed = std::current_exception();
        }
        brief.sourceHealth.push_back(healthAfterRead(calendar->health(), failed, now));
    }
    if (tasks) {
        try {
            std::vector<NextAction> due;
            for (auto& a : tasks->actions())
                if (a.dueBy && cal.isSameDay(*a.dueBy, tomorrow)) due.push_back(std::move(a));
            // The filter above let in only actions with a `dueBy`, so the comparator can
            // dereference it unchecked.
            std::stable_sort(due.begin(), due.end(),
                             [](const NextAction& a, const NextAction& b) { return *a.dueBy < *b.dueBy; });
            for (const auto& a : due) brief.dueTomorrow.push_back(a.title);
            brief.sourceHealth.push_back(
                SourceHealth{.sourceName = "Tasks", .freshness = Freshness::live(), .lastSuccessfulSync = now});
        } catch (...) {
            const auto reason = reviewErrorText(std::current_exception());
            brief.dueTomorrow.clear();
            brief.sourceHealth.push_back(SourceHealth{
                .sourceName = "Tasks",
                .freshness = Freshness::unavailable(reason),
                .lastSuccessfulSync = std::nullopt,
                .activeFailure = OrvelFailure{.id = FailureID(newUUIDString()),
                                              .kind = FailureKind::localService,
                                              .severity = FailureSeverity::degraded,
                                              .summary = "Orvel could not read what is due tomorrow.",
                                              .detail = reason,
                                              .recoveryAction = std::nullopt,
                                              .preservedInput = std::nullopt,
                                              .occurredAt = now,
                                              .actor = OrvelActor::system(),
                                              .subject = std::nullopt,
                                              .attemptCount = 1,
                                              .willRetry = false}});
        }
    }
    std::stable_sort(brief.commitments.begin(), brief.commitments.end(),
                     [](const TomorrowBrief::Commitment& a, const TomorrowBrief::Commitment& b) {
                         return a.start < b.start;
                     });
    return brief;
}

// The starting brief has neither commitments nor health, which loadIfNeeded takes as not yet
// built. The base is initialised before the members, so `clock` is read before it is moved from.
TomorrowModel::TomorrowModel(TomorrowBuilder builder, std::shared_ptr<Executor> executor,
                             std::shared_ptr<const Clock> clock)
    : Observable(TomorrowState{.brief = TomorrowBrief{.date = clock->now(),
                                                     .generatedAt = clock->now(),
                                                     .commitments = {},
                                                     .dueTomorrow = {},
                                                     .sourceHealth = {}}}),
      builder_(std::move(builder)),
      executor_(std::move(executor)),
      clock_(std::move(clock)) {}

void TomorrowModel::attach(std::shared_ptr<TaskRepository> tasks) {
    builder_.attach(std::move(tasks));
    // Calls startBuild directly because reload would return while loading; the running job holds a
    // copy of the old builder and cannot see the new tasks.
    if (state().isLoading) startBuild(clock_->now());
}

void TomorrowModel::loadIfNeeded() {
    const auto& b = state().brief;
    // Each source adds a health entry even on failure, so a free day read from one source is not
    // built again.
    if (b.commitments.empty() && b.sourceHealth.empty()) reload(clock_->now());
}

void TomorrowModel::reload(Instant now) {
    if (state().isLoading) return;
    startBuild(now);
}

void TomorrowModel::startBuild(Instant now) {
    const auto generation = ++generation_;
    mutate([](TomorrowState& s) { s.isLoading = true; });
    auto built = std::make_shared<std::optional<TomorrowBrief>>();
    // The completion tests `alive` first because `this` may be gone by then, and reading
    // `generation_` would touch it. Example: attach during build 1 starts build 2, so build 1's
    // answer carries 1 against a `generation_` of 2.
    executor_->run([builder = builder_, now, built] { *built = builder.build(now); },
                   [this, alive = alive_, built, generation] {
                       // A build that answers after a newer one began is dropped.
                       if (!*alive || generation != generation_ || !*built) return;
                       mutate([&](TomorrowState& s) {
                           s.brief = std::move(**built);
                           s.isLoading = false;
                       });
                   });
}

}  // namespace orvel
