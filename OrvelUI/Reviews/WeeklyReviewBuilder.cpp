/*
 * Gathers the last week from up to four optional sources and hands it to WeeklyReview::assemble.
 * Each source that is set is read in its own try block and adds one health entry, so a failed read
 * is reported there while the others still count. Tasks must be read before People, because the
 * standings are built from the actions read there; if Tasks failed, they are built from an empty
 * list.
 */
#include "OrvelUI/Reviews/WeeklyReviewBuilder.h"

#include "OrvelUI/Support/SourceReadHealth.h"
#include "OrvelCore/People/PersonDirectory.h"
#include "OrvelUI/Reviews/ReviewText.h"

namespace orvel {

namespace {

SourceHealth weeklyLive(const char* name, Instant now) {
    return SourceHealth{.sourceName = name, .freshness = Freshness::live(), .lastSuccessfulSync = now};
}

SourceHealth weeklyUnavailable(const char* name, std::string reason) {
    return SourceHealth{.sourceName = name, .freshness = Freshness::unavailable(std::move(reason))};
}

}  // namespace

WeeklyReview WeeklyReviewBuilder::build(Instant now) const {
    Instant weekStart = now;
    try {
        // Six days back from the start of today makes seven calendar days with today included: on
        // a Sunday afternoon the week starts on Monday at midnight.
        weekStart = cal.addingDays(-6, cal.startOfDay(now));
    } catch (...) {
        // A day the calendar cannot count back from: the week starts now.
    }
    // An optional without a value says that nothing was read, which assemble() can tell apart from
    // a read that found nothing.
    std::optional<std::vector<Project>> projects;
    std::vector<NextAction> actions;
    std::vector<PersonStanding> standings;
    std::optional<std::vector<CalendarEvent>> events;
    std::optional<std::vector<OrvelEvent>> entries;
    std::vector<SourceHealth> health;

    if (tasks) {
        try {
            projects = tasks->projects(true);
            actions = tasks->actions(true);
            health.push_back(weeklyLive("Tasks", now));
        } catch (...) {
            actions.clear();
            health.push_back(weeklyUnavailable("Tasks", reviewErrorText(std::current_exception())));
        }
    }
    if (calendar) {
        // The exception is kept so that one call below can combine the calendar's own health with
        // the outcome of the read, whether it failed or not.
        std::exception_ptr failed;
        try {
            if (calendar->availability().kind() == CapabilityAvailability::Case::available)
                events = calendar->events(weekStart, now, now);
        } catch (...) {
            events.reset();
            failed = std::current_exception();
        }
        health.push_back(healthAfterRead(calendar->health(), failed, now));
    }
    if (journal) {
        try {
            entries = journal->events(std::nullopt, std::nullopt, weekStart, journalWindow);
            health.push_back(weeklyLive("Journal", now));
        } catch (...) {
            health.push_back(weeklyUnavailable("Journal", "The journal could not be read."));
        }
    }
    if (people) {
        try {
            const auto entriesOfPeople = PersonDirectory::entries(people->allPeople());
            const auto pairs = waiting ? waiting(now) : std::vector<PersonStanding::WaitingPair>{};
            // The standings read the open actions only and pick them out
            // themselves: the list read above is handed over whole, not
            // copied once more.
            standings = PersonStanding::assemble(entriesOfPeople, actions, pairs);
            health.push_back(weeklyLive("People", now));
        } catch (...) {
            // Keeps the standings empty whenever People is reported as unavailable.
            standings.clear();
            health.push_back(weeklyUnavailable("People", reviewErrorText(std::current_exception())));
        }
    }
    return WeeklyReview::assemble(now, projects, actions, standings, events, entries, health, cal);
}

}  // namespace orvel
