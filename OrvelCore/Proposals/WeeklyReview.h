#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/People/PersonStanding.h"
#include "OrvelCore/Proposals/ProposedAction.h"
#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Records/Project.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Support/DateInterval.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"

namespace orvel {

// The end-of-week reading of the last seven days: what stopped moving, which
// deadlines passed, who is still waiting, where the calendar time went, what
// the model calls cost, and how much of the week Orvel was running to see.
// Assembled afresh for each reading; never stored. Every sentence is
// computed when asked.
struct WeeklyReview {
    static constexpr int windowDays = 7;
    // The tag of a focus-block task: how next week's review finds the
    // week's stated intent.
    static constexpr std::string_view focusBlockTag = "focus-block";
    // Shown when focusProposal gives nothing.
    static const std::string& focusRefusal();

    // How much of the window the journal shows Orvel running.
    struct Coverage {
        int days = windowDays;
        int daysWatched = 0;  // distinct calendar days of the window with a journal entry
        std::optional<Instant> firstEntry;
        bool journalWasReadable = false;

        // Unreadable, or fewer days watched than the window holds.
        bool isThin() const { return !journalWasReadable || daysWatched < days; }
        std::string sentence() const;
        // Why no week is compared with another.
        static const std::string& noTrend();

        friend bool operator==(const Coverage&, const Coverage&) = default;
    };

    struct StalledProject {
        Project project;
        int openActions = 0;

        const ProjectID& id() const { return project.id; }
        // What is open on it and how long it has been still, as of `at`.
        std::string sentence(Instant at) const;

        friend bool operator==(const StalledProject&, const StalledProject&) = default;
    };

    struct OfficeTime {
        Office office;
        int minutes = 0;
        int meetings = 0;

        const std::string& id() const { return office.rawValue; }
        friend bool operator==(const OfficeTime&, const OfficeTime&) = default;
    };

    // What the owner said the week would begin with.
    struct Intent {
        std::string title;
        Office office;
        bool wasCompleted = false;
        int minutesInOffice = 0;

        friend bool operator==(const Intent&, const Intent&) = default;
    };

    struct Attention {
        std::vector<OfficeTime> byOffice;  // most minutes first
        int meetings = 0;
        int committedMinutes = 0;
        bool calendarWasReadable = false;
        std::optional<Intent> intent;

        // Where the week's committed time went.
        std::string wentSentence(const OfficeDirectory& naming) const;
        // The stated intent against the calendar; `at` is not used.
        std::string statedSentence(Instant at, const OfficeDirectory& naming) const;

        friend bool operator==(const Attention&, const Attention&) = default;
    };

    struct Spend {
        std::int64_t pricedCalls = 0;
        std::int64_t minorUnits = 0;  // cents
        std::int64_t unpricedCalls = 0;
        std::int64_t callsWithoutAccounting = 0;
        bool wasReadable = false;

        // Priced and unpriced calls; calls without accounting are not counted.
        std::int64_t calls() const { return pricedCalls + unpricedCalls; }
        // "$12.34", whatever the locale.
        std::string money() const;
        std::string sentence() const;

        friend bool operator==(const Spend&, const Spend&) = default;
    };

    DateInterval week;
    Instant generatedAt;
    Coverage coverage;
    std::vector<StalledProject> stalled;        // stillest first
    std::vector<NextAction> unkept;             // earliest deadline first
    int kept = 0;
    int olderOverdue = 0;
    std::vector<PersonStanding> unanswered;     // longest wait first
    Attention attention;
    Spend spend;
    std::vector<SourceHealth> sourceHealth;

    std::vector<SourceHealth> unhealthySources() const;
    // None when no source is healthy: the review does not sum up a week it
    // could not read.
    std::optional<std::string> headline() const;

    // ---- assembly ----------------------------------------------------------
    // The review of the seven calendar days that end at `endingAt`. A source
    // the caller could not read is passed as nullopt, and the review says so
    // instead of claiming an empty week. Date tests are inclusive at both
    // ends of the week.
    static WeeklyReview assemble(Instant endingAt, const std::optional<std::vector<Project>>& projects,
                                 const std::vector<NextAction>& actions, const std::vector<PersonStanding>& standings,
                                 const std::optional<std::vector<CalendarEvent>>& events,
                                 const std::optional<std::vector<OrvelEvent>>& journal,
                                 const std::vector<SourceHealth>& health, const Calendar& calendar);
    static Coverage coverageFrom(const std::optional<std::vector<OrvelEvent>>& journal, const DateInterval& week,
                                 const Calendar& calendar);
    static std::vector<StalledProject> stalledProjects(const std::optional<std::vector<Project>>& projects,
                                                       const std::vector<NextAction>& actions, Instant now);
    // `now` is not used.
    static Attention attentionFrom(const std::optional<std::vector<CalendarEvent>>& events,
                                   const std::vector<NextAction>& actions, const DateInterval& week, Instant now);
    static std::optional<Intent> statedIntent(const std::vector<NextAction>& actions, const DateInterval& week);
    static Spend spendFrom(const std::optional<std::vector<OrvelEvent>>& journal, const DateInterval& week);

    // ---- next week's focus -------------------------------------------------
    // A pending proposal to create a focus-block task deferred to next
    // Monday, on the stillest project or else the earliest unkept deadline;
    // none when there is nothing to name. The task's creation times come from
    // the clock.
    std::optional<ProposedAction> focusProposal(Instant now, const Calendar& calendar, const Clock& clock) const;
    // The first Monday 00:00 strictly after `after`.
    static Instant nextMonday(Instant after, const Calendar& calendar);

    friend bool operator==(const WeeklyReview&, const WeeklyReview&) = default;
};

}  // namespace orvel
