/*
 * Collects calendar, rule, message and task readings into either a conflict scan or a signal
 * brief, with health entries describing how the reads went. Each source is read in turn, and a
 * failed read of events, tasks or rules clears what that source had delivered and lets the rest go
 * on. The conflict scan receives the full lists, while the brief is filtered, sorted and cut to
 * small fixed sizes before it is composed.
 */
#include "OrvelUI/Reviews/NoticingBuilder.h"

#include "OrvelUI/Support/SourceReadHealth.h"
#include <algorithm>

#include "OrvelCore/Attention/ConflictDetector.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelUI/Reviews/ReviewText.h"

namespace orvel {

namespace {

// If the calendar arithmetic throws, the shift becomes zero, so a window that should run a week
// ahead shrinks to the single instant `now` instead of ending the whole reading.
Instant noticingShift(const Calendar& cal, int days, Instant now) {
    try {
        return cal.addingDays(days, now);
    } catch (...) {
        return now;
    }
}

SourceHealth noticingTasksHealth(bool ok, Instant now, const std::exception_ptr& error) {
    if (ok) return SourceHealth{.sourceName = "Tasks", .freshness = Freshness::live(), .lastSuccessfulSync = now};
    return SourceHealth{.sourceName = "Tasks", .freshness = Freshness::unavailable(reviewErrorText(error))};
}

// Keeps the first `n` entries, so a list must already be in order of importance when it gets here.
template <class T>
void noticingCut(std::vector<T>& list, std::size_t n) {
    if (list.size() > n) list.erase(list.begin() + static_cast<std::ptrdiff_t>(n), list.end());
}

}  // namespace

ConflictScan NoticingBuilder::conflicts(Instant now) const {
    const auto end = noticingShift(cal, horizonDays, now);
    std::vector<CalendarEvent> events;
    std::vector<SourceHealth> health;
    if (calendar) {
        // The exception is kept rather than handled in the catch block, because the health entry
        // below is pushed on success and failure alike and needs to know which one happened.
        std::exception_ptr failed;
        try {
            if (calendar->availability().kind() == CapabilityAvailability::Case::available)
                events = calendar->events(now, end, now);
        } catch (...) {
            events.clear();
            failed = std::current_exception();
        }
        health.push_back(healthAfterRead(calendar->health(), failed, now));
    } else {
        health.push_back(SourceHealth{.sourceName = "Calendar",
                                      .freshness = Freshness::unavailable("The calendar is not connected.")});
    }
    std::vector<NextAction> actions;
    // A missing task store adds no health entry, whereas a missing calendar above is reported as
    // unavailable.
    if (tasks) {
        try {
            actions = tasks->actions();
            health.push_back(noticingTasksHealth(true, now, nullptr));
        } catch (...) {
            actions.clear();
            health.push_back(noticingTasksHealth(false, now, std::current_exception()));
        }
    }
    return ConflictDetector::scan(events, actions, offices, now, horizonDays, std::move(health), cal);
}

NoticingBuilder::Gathering NoticingBuilder::gather(Instant now) const {
    const auto end = noticingShift(cal, horizonDays, now);
    const auto messagesFrom = noticingShift(cal, -messageDays, now);
    std::vector<SourceHealth> health;

    // The stated hours stand unless the rules are read and resolved without an exception.
    auto hours = WorkingHours::stated();
    std::vector<Rule> active;
    if (rules) {
        try {
            for (auto& r : rules->rules(false))
                if (r.isActive()) active.push_back(std::move(r));
            hours = WorkingHours::resolved(active, std::nullopt);
            health.push_back(SourceHealth{.sourceName = "Rules", .freshness = Freshness::live(), .lastSuccessfulSync = now});
        } catch (...) {
            const auto reason = reviewErrorText(std::current_exception());
            // The exception may come after some rules were already collected. Both values are
            // reset together so that the brief matches the failure entry, which says that no rule
            // is cited.
            active.clear();
            hours = WorkingHours::stated();
            health.push_back(SourceHealth{
                .sourceName = "Rules",
                .freshness = Freshness::unavailable(reason),
                .lastSuccessfulSync = std::nullopt,
                .activeFailure = OrvelFailure{
                    .id = FailureID(newUUIDString()),
                    .kind = FailureKind::localService,
                    .severity = FailureSeverity::degraded,
                    .summary = "Orvel could not read your rules.",
                    .detail = reason,
                    .recoveryAction = "Suggestions fall back to the stated working day, 8am to 6pm, and cite no rule.",
                    .preservedInput = std::nullopt,
                    .occurredAt = now,
                    .actor = OrvelActor::system(),
                    .subject = std::nullopt,
                    .attemptCount = 1,
                    .willRetry = false}});
        }
    }

    std::vector<CalendarEvent> events;
    std::vector<DateInterval> windows;
    if (calendar) {
        std::exception_ptr failed;
        if (calendar->availability().kind() == CapabilityAvailability::Case::available) {
            std::vector<CalendarEvent> read;
            try {
                read = calendar->events(now, end, now);
            } catch (...) {
                failed = std::current_exception();
                read.clear();
            }
            // Drops what has already ended: at 10:00 a 9:00 to 10:00 meeting goes, and a 9:30 to
            // 10:30 one stays.
            for (const auto& e : read)
                if (e.interval.end() > now) events.push_back(e);
            noticingCut(events, 10);
            // The windows are worked out from the full `read` list, not from `events`, which was
            // just cut to ten. Otherwise an eleventh meeting would be left out when free time is
            // worked out.
            windows = SignalBrief::openWindows(read, hours, now, horizonDays, 45, cal);
            noticingCut(windows, 6);
        }
        health.push_back(healthAfterRead(calendar->health(), failed, now));
    }

    std::vector<SlackMessage> watched;
    if (messages) {
        auto got = messages(messagesFrom, now);
        watched = std::move(got.messages);
        // Newest first, so the cut to eight drops the oldest messages. The stable sort leaves
        // messages sent at the same moment in the order they were read.
        std::stable_sort(watched.begin(), watched.end(),
                         [](const SlackMessage& a, const SlackMessage& b) { return a.sentAt > b.sentAt; });
        noticingCut(watched, 8);
        if (got.health) health.push_back(*got.health);
    }

    std::vector<NextAction> due;
    if (tasks) {
        try {
            // There is no lower bound, so overdue tasks are included, while tasks without a due
            // date are skipped. The sort below relies on this filter, since its comparison
            // dereferences `dueBy` without a check.
            for (auto& a : tasks->actions())
                if (a.dueBy && *a.dueBy <= end) due.push_back(std::move(a));
            std::stable_sort(due.begin(), due.end(),
                             [](const NextAction& a, const NextAction& b) { return *a.dueBy < *b.dueBy; });
            noticingCut(due, 8);
            health.push_back(noticingTasksHealth(true, now, nullptr));
        } catch (...) {
            due.clear();
            health.push_back(noticingTasksHealth(false, now, std::current_exception()));
        }
    }

    // Only a copy is cut. The working hours were resolved from all active rules, so a ninth rule
    // can still set the hours although the brief does not carry it.
    auto briefRules = active;
    noticingCut(briefRules, 8);
    return Gathering{SignalBrief::compose(watched, events, windows, due, briefRules, hours, Office::chiefOfStaff(), now),
                     std::move(health)};
}

}  // namespace orvel
