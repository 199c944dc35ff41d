/*
 * Computes a WeeklyReview from records the caller has already loaded. First assemble fixes one
 * window of days, and the helpers that filter by date all take that same window, so their figures
 * describe the same week. The helpers are static and keep nothing between calls: what they need
 * comes in as arguments, and what they find is returned for the review. A journal or calendar
 * passed as nullopt leaves the readable flag of its part false, which tells it apart from an empty
 * week.
 */
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "OrvelCore/Interruptions/CommittedTime.h"
#include "OrvelCore/Proposals/WeeklyReview.h"
#include "OrvelCore/Support/Saturating.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

bool isFocusBlockTag(const std::string& tag) {
    // Only the tag is folded, so focusBlockTag must itself stay in folded, lower-case form.
    // "Focus-Block" matches; accents still count as a difference.
    return text::folded(tag, {.caseInsensitive = true, .diacriticInsensitive = false}) == WeeklyReview::focusBlockTag;
}

// Stillest first: the earlier last activity, then any activity before none,
// then the name ignoring case in the owner's locale.
bool stiller(const WeeklyReview::StalledProject& a, const WeeklyReview::StalledProject& b) {
    const auto& x = a.project.lastMeaningfulActivity;
    const auto& y = b.project.lastMeaningfulActivity;
    if (x && y && *x != *y) return *x < *y;
    // Two equal times, or no time on either side, pass this line and leave the name to decide.
    if (x.has_value() != y.has_value()) return x.has_value();
    return text::localizedCaseInsensitiveCompare(a.project.name, b.project.name) < 0;
}

}  // namespace

WeeklyReview WeeklyReview::assemble(Instant endingAt, const std::optional<std::vector<Project>>& projects,
                                    const std::vector<NextAction>& actions,
                                    const std::vector<PersonStanding>& standings,
                                    const std::optional<std::vector<CalendarEvent>>& events,
                                    const std::optional<std::vector<OrvelEvent>>& journal,
                                    const std::vector<SourceHealth>& health, const Calendar& calendar) {
    Instant start = endingAt;
    try {
        // The day of endingAt is itself one of the seven, so the start lies six days back: a
        // review ending Sunday 18:00 starts on Monday at 00:00.
        start = calendar.addingDays(-(windowDays - 1), calendar.startOfDay(endingAt));
    } catch (const std::exception&) {
        // When the calendar arithmetic throws, the window shrinks to the single instant endingAt
        // and the review is still produced.
        start = endingAt;
    }
    const Instant end = std::max(endingAt, start);
    const auto week = DateInterval::between(start, end);

    WeeklyReview review;
    review.week = week;
    review.generatedAt = endingAt;
    review.sourceHealth = health;
    review.coverage = coverageFrom(journal, week, calendar);
    review.stalled = stalledProjects(projects, actions, endingAt);

    // The week includes its end, so the extra strict test keeps out a deadline falling exactly at
    // endingAt: it has not passed yet.
    for (const auto& a : actions)
        if (!a.isComplete() && a.dueBy && week.contains(*a.dueBy) && *a.dueBy < endingAt) review.unkept.push_back(a);
    // The loop above admitted only actions with a deadline, so the comparison may dereference
    // dueBy. Equal deadlines keep the caller's order.
    std::stable_sort(review.unkept.begin(), review.unkept.end(),
                     [](const NextAction& a, const NextAction& b) { return *a.dueBy < *b.dueBy; });

    // Counts completions by their own date; whether the action had a deadline, or met it, plays no
    // part.
    review.kept = static_cast<int>(std::count_if(actions.begin(), actions.end(), [&](const NextAction& a) {
        return a.completedAt && week.contains(*a.completedAt);
    }));
    // Strictly before the week, so no action is counted both here and in unkept.
    review.olderOverdue = static_cast<int>(std::count_if(actions.begin(), actions.end(), [&](const NextAction& a) {
        return !a.isComplete() && a.dueBy && *a.dueBy < week.start;
    }));

    for (const auto& s : standings)
        if (!s.waitingOnYou.empty()) review.unanswered.push_back(s);
    std::stable_sort(review.unanswered.begin(), review.unanswered.end(),
                     [](const PersonStanding& a, const PersonStanding& b) {
                         const auto x = a.longestWait(), y = b.longestWait();
                         // Entries without a wait go last. Two of them compare as equal, which
                         // keeps the ordering consistent for the sort.
                         if (!x || !y) return x.has_value() && !y.has_value();
                         return *x < *y;
                     });

    review.attention = attentionFrom(events, actions, week, endingAt);
    review.spend = spendFrom(journal, week);
    return review;
}

WeeklyReview::Coverage WeeklyReview::coverageFrom(const std::optional<std::vector<OrvelEvent>>& journal,
                                                  const DateInterval& week, const Calendar& calendar) {
    Coverage c;
    c.days = windowDays;
    // The flag is still false here, so isThin holds whatever the day count.
    if (!journal) return c;
    c.journalWasReadable = true;
    // The starts of the week's calendar days, worked out once: an entry
    // falls on the last start at or before it (a calendar per entry would
    // cost more than the rest of the review).
    std::vector<Instant> starts{calendar.startOfDay(week.start)};
    // The bound ends the walk even if the calendar misbehaves; a normal week yields seven starts.
    while (starts.size() < 64) {
        const auto next = calendar.startOfDay(calendar.addingDays(1, starts.back()));
        // Stops when the calendar fails to advance or the next day begins after the week. A day
        // starting exactly at the end is kept, because the week includes that instant.
        if (next <= starts.back() || next > week.end()) break;
        starts.push_back(next);
    }
    std::set<Instant> days;
    for (const auto& e : *journal) {
        if (week.contains(e.occurredAt)) {
            // Finds the first start after the entry, so the one before it is the entry's day: for
            // Wednesday 15:00 it finds Thursday and steps back to Wednesday. The set then counts
            // several entries on one day once.
            const auto after = std::upper_bound(starts.begin(), starts.end(), e.occurredAt);
            days.insert(after == starts.begin() ? calendar.startOfDay(e.occurredAt) : *std::prev(after));
        }
        // Taken over the whole journal, outside the week test, so it may be earlier than the
        // window.
        if (!c.firstEntry || e.occurredAt < *c.firstEntry) c.firstEntry = e.occurredAt;
    }
    c.daysWatched = static_cast<int>(days.size());
    return c;
}

std::vector<WeeklyReview::StalledProject> WeeklyReview::stalledProjects(
    const std::optional<std::vector<Project>>& projects, const std::vector<NextAction>& actions, Instant now) {
    std::vector<StalledProject> out;
    if (!projects) return out;
    // One walk over the actions tells, for each project, how many are open
    // and whether any is available, waiting on someone or deferred (which
    // would make it anything but still).
    struct Tally {
        int open = 0;
        bool moving = false;
    };
    std::unordered_map<std::string, Tally> byProject;
    for (const auto& action : actions) {
        if (!action.project) continue;
        auto& tally = byProject[action.project->rawValue];
        // A project whose actions are all complete keeps a tally of zero open and not moving, the
        // same outcome as having no tally.
        if (action.isComplete()) continue;
        ++tally.open;
        if (!tally.moving)
            tally.moving = action.isWaiting() || action.isDeferred(now) || action.isAvailable(now);
    }
    // Every project kept here would rank as needing attention in the
    // portfolio, which then orders them by name, as `stiller` does after
    // their times; so ordering them in the order given is the same.
    for (const auto& project : *projects) {
        const auto status = project.status;
        if (status == ProjectStatus::deferred || status == ProjectStatus::complete ||
            status == ProjectStatus::abandoned)
            continue;
        const auto found = byProject.find(project.id.rawValue);
        // One moving action is enough to drop the project. Those left have no open actions, or
        // only open ones that are neither waiting, deferred nor available.
        if (found != byProject.end() && found->second.moving) continue;
        out.push_back(StalledProject{project, found == byProject.end() ? 0 : found->second.open});
    }
    std::stable_sort(out.begin(), out.end(), stiller);
    return out;
}

WeeklyReview::Attention WeeklyReview::attentionFrom(const std::optional<std::vector<CalendarEvent>>& events,
                                                    const std::vector<NextAction>& actions, const DateInterval& week,
                                                    Instant) {
    Attention a;
    // Read before the calendar check, so the stated intent survives an unreadable calendar, with
    // its minutes left at zero.
    a.intent = statedIntent(actions, week);
    if (!events) return a;

    std::vector<DateInterval> all;
    std::vector<Office> order;  // offices in the order first seen
    std::map<std::string, std::vector<DateInterval>> byOffice;
    for (const auto& e : *events) {
        if (e.isAllDay || !e.interval.intersects(week)) continue;
        all.push_back(e.interval);
        auto& intervals = byOffice[e.office.rawValue];
        // The lookup has just created an empty list for a new office, so emptiness marks the first
        // sighting and each office enters the order once.
        if (intervals.empty()) order.push_back(e.office);
        intervals.push_back(e.interval);
    }
    a.meetings = static_cast<int>(all.size());
    a.committedMinutes = CommittedTime::minutes(all);
    for (const auto& office : order) {
        const auto& intervals = byOffice[office.rawValue];
        a.byOffice.push_back(OfficeTime{office, CommittedTime::minutes(intervals), static_cast<int>(intervals.size())});
    }
    std::stable_sort(a.byOffice.begin(), a.byOffice.end(), [](const OfficeTime& x, const OfficeTime& y) {
        if (x.minutes != y.minutes) return x.minutes > y.minutes;
        return x.office.rawValue < y.office.rawValue;
    });
    if (a.intent) {
        auto it = std::find_if(a.byOffice.begin(), a.byOffice.end(),
                               [&](const OfficeTime& t) { return t.office == a.intent->office; });
        // Fills in the minutes statedIntent left at zero. An office with no counted meetings has
        // no entry and stays at zero.
        a.intent->minutesInOffice = it == a.byOffice.end() ? 0 : it->minutes;
    }
    a.calendarWasReadable = true;
    return a;
}

std::optional<WeeklyReview::Intent> WeeklyReview::statedIntent(const std::vector<NextAction>& actions,
                                                               const DateInterval& week) {
    const NextAction* chosen = nullptr;
    Instant chosenDate;
    for (const auto& task : actions) {
        if (std::none_of(task.tags.begin(), task.tags.end(), isFocusBlockTag)) continue;
        // The deferral date comes first because it marks the week the block is meant for. A block
        // deferred to Monday and due Tuesday is dated Monday, even if it was created the week
        // before.
        const Instant reference = task.deferUntil ? *task.deferUntil : task.dueBy ? *task.dueBy : task.createdAt;
        if (!week.contains(reference)) continue;
        // The earliest date wins, and on a tie the strict comparison keeps the task listed first.
        // Completed tasks stay eligible; their state goes into wasCompleted.
        if (!chosen || reference < chosenDate) {
            chosen = &task;
            chosenDate = reference;
        }
    }
    if (!chosen) return std::nullopt;
    return Intent{chosen->title, chosen->office, chosen->isComplete(), 0};
}

WeeklyReview::Spend WeeklyReview::spendFrom(const std::optional<std::vector<OrvelEvent>>& journal,
                                            const DateInterval& week) {
    Spend s;
    if (!journal) return s;
    s.wasReadable = true;
    for (const auto& e : *journal) {
        if (e.kind != OrvelEventKind::modelCall || !week.contains(e.occurredAt)) continue;
        // Each model call lands in exactly one count, and only priced calls add to the sum. Calls
        // costing 120 and 35 cents plus one of unknown cost give two priced, 155 cents and one
        // unpriced.
        if (!e.audit || !e.audit->accounting) {
            ++s.callsWithoutAccounting;
        } else if (e.audit->accounting->costIsUnknown) {
            ++s.unpricedCalls;
        } else {
            ++s.pricedCalls;
            // Stored costs can be anything; their sum stops at the bounds.
            s.minorUnits = saturatingAdd(s.minorUnits, e.audit->accounting->costMinorUnits);
        }
    }
    return s;
}

}  // namespace orvel
