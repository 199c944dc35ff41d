/*
 * Assembles the brief for the day that holds `now`, reading one source after another; the order of
 * the steps is also the order of the items and health entries. Rules come first because the
 * working hours and the gatherer need them, and the gatherer then scores events, messages and
 * tasks. A std::exception from reading the rules, calendar, Slack, tasks or mail is caught within
 * its step, so the later steps still run. Counts gathered on the way feed the opening line and
 * highlights at the end.
 */
#include "OrvelUI/Today/DailyBriefBuilder.h"

#include "OrvelUI/Support/SourceReadHealth.h"
#include "OrvelCore/Interruptions/RuleRepository.h"
#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/People/PersonRepository.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelCore/Records/TodaysWork.h"
#include "OrvelCore/Support/Uuid.h"
#include "OrvelCore/Vocabulary/JournalRepository.h"
#include "OrvelUI/Today/BriefItemMaking.h"
#include "OrvelUI/Today/MatteringGatherer.h"

namespace orvel {

namespace {

std::string describe(const std::exception& error) { return error.what(); }

// Used by the rules and task steps, whose stores are not asked for a health of their own. Each
// call takes a new id, so two failures in one build stay distinct.
OrvelFailure localFailure(std::string summary, std::string detail, std::optional<std::string> recovery, Instant now) {
    return OrvelFailure{.id = FailureID(newUUIDString()),
                        .kind = FailureKind::localService,
                        .severity = FailureSeverity::degraded,
                        .summary = std::move(summary),
                        .detail = std::move(detail),
                        .recoveryAction = std::move(recovery),
                        .preservedInput = std::nullopt,
                        .occurredAt = now,
                        .actor = OrvelActor::system(),
                        .subject = std::nullopt,
                        .attemptCount = 1,
                        .willRetry = false};
}

}  // namespace

// Any source or the task store may be null, and build then skips its step.
DailyBriefBuilder::DailyBriefBuilder(std::shared_ptr<BriefCalendarSource> calendar,
                                     std::shared_ptr<BriefSlackSource> slack, std::shared_ptr<BriefPhotoSource> photos,
                                     std::shared_ptr<BriefEmailSource> email,
                                     std::shared_ptr<BriefContactsSource> contacts,
                                     std::shared_ptr<TaskRepository> tasks, Calendar cal)
    : calendar_(std::move(calendar)),
      slack_(std::move(slack)),
      photos_(std::move(photos)),
      email_(std::move(email)),
      contacts_(std::move(contacts)),
      tasks_(std::move(tasks)),
      cal_(std::move(cal)) {}

DailyBrief DailyBriefBuilder::build(Instant now) const {
    // 1. Day bounds.
    const Instant start = cal_.startOfDay(now);
    Instant end = now;
    try {
        end = cal_.addingDays(1, start);
    } catch (...) {
        end = now;  // a day the calendar cannot count past ends now; nothing is lost
    }

    // 2. Rules.
    std::vector<Rule> rules;
    std::optional<OrvelFailure> rulesFailure;
    // No rule store and a failed read both leave `rules` empty, so the hours resolve alike; only
    // the failed read sets rulesFailure, which the focus window items carry.
    if (rules_) {
        try {
            rules = rules_->rules(false);
        } catch (const std::exception& error) {
            rules.clear();
            rulesFailure = localFailure("Orvel could not read your rules, so today is the day it assumes.",
                                        describe(error),
                                        "Focus windows below use 8am to 6pm. Check the Vault in Settings \u203A Vault; "
                                        "your rules are still in it.",
                                        now);
        }
    }

    // 3. Working hours; 4. what matters.
    const auto hours = WorkingHours::resolved(rules, Office::chiefOfStaff());
    const auto gatherer = MatteringGatherer::gather(offices_, people_.get(), journal_.get(), tasks_.get(), rules,
                                                    calendar_.get(), now, cal_);

    std::vector<BriefItem> items;
    std::vector<SourceHealth> health;
    // Declared outside the calendar step because the assembly reads them; without a calendar they
    // stay empty.
    std::vector<CalendarEvent> events;
    std::vector<FocusWindow> windows;
    int focusMinutes = 0;
    int peopleWaiting = 0;
    int dueToday = 0;
    int overdue = 0;
    bool calendarUnread = false;
    auto append = [&items](std::vector<BriefItem> more) {
        items.insert(items.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };

    // 5. Calendar.
    if (calendar_) {
        // Kept rather than handled in the catch, so one health call below serves both outcomes; it
        // stays null after a good read.
        std::exception_ptr failed;
        try {
            events = calendar_->events(start, end, now);
            append(briefitems::timedEvents(events, gatherer, now, cal_));
            if (auto allDay = briefitems::allDay(events, now, cal_)) items.push_back(std::move(*allDay));
            // With no working time left there is no span, hence no windows and zero focus minutes.
            if (auto span = hours.remaining(start, now, cal_)) windows = FocusWindow::windows(events, *span, 45);
            // Any fraction is cut per window before adding: 50.5 and 60.5 would make 110, not 111.
            for (const auto& window : windows) focusMinutes += static_cast<int>(window.minutes());
            append(briefitems::focusWindows(windows, hours, rulesFailure, now, cal_));
        } catch (...) {
            failed = std::current_exception();
            // A throw can come after the events were read, so these are emptied to keep a
            // half-processed day out of the opening line, highlights and focus windows.
            events.clear();
            windows.clear();
            focusMinutes = 0;
        }
        health.push_back(healthAfterRead(calendar_->health(), failed, now));
        // Stays false when the read failed for want of permission; any other failure sets it.
        calendarUnread = failed && !isNotPermitted(failed);
    }

    // 6. Slack.
    if (slack_) {
        Instant since = start;
        try {
            // Counted from `now`, not from the day's start: at 10:00 on Thursday it reaches back
            // to 10:00 on Monday.
            since = cal_.addingDays(-3, now);
        } catch (...) {
            since = start;  // the day's start stands in for three days back
        }
        std::exception_ptr failed;
        try {
            auto slackItems = briefitems::slack(slack_->waitingOnYou(since, now), gatherer, now, cal_);
            // Counts conversations, not messages: five messages in two conversations give 2. This
            // assigns while the mail step adds, so Slack has to run before mail. The size is taken
            // before the items are moved out.
            peopleWaiting = static_cast<int>(slackItems.size());
            append(std::move(slackItems));
        } catch (...) {
            failed = std::current_exception();
        }
        health.push_back(healthAfterRead(slack_->health(), failed, now));
    }

    // 7. Tasks.
    if (tasks_) {
        try {
            const auto work = TodaysWork::from(tasks_->actions(false), now, cal_);
            append(briefitems::tasks(work, gatherer, now, cal_));
            dueToday = static_cast<int>(work.due.size());
            overdue = static_cast<int>(work.overdue.size());
            health.push_back(SourceHealth{"Tasks", Freshness::live(), now, std::nullopt});
        } catch (const std::exception& error) {
            // Resets both counts in case the throw came after they were set.
            dueToday = overdue = 0;
            health.push_back(SourceHealth{"Tasks", Freshness::unavailable(describe(error)), std::nullopt,
                                          localFailure("Orvel could not read your task list.", describe(error),
                                                       std::nullopt, now)});
        }
    }

    // 8. E-mail.
    if (email_) {
        bool configured = false;
        std::exception_ptr failed;
        try {
            configured = email_->isConfigured();
        } catch (...) {
            // A mailbox that cannot say whether it is set up is not read,
            // and its health says why.
            failed = std::current_exception();
        }
        if (configured) {
            try {
                const auto messages = email_->messages(start, now);
                const auto source = email_->identifier();
                for (const auto& message : messages) items.push_back(briefitems::email(message, source, now));
                // Adds one per message to the Slack count: two conversations and three mails give
                // 5, even if one person is behind several of them.
                peopleWaiting += static_cast<int>(messages.size());
            } catch (...) {
                failed = std::current_exception();
            }
        }
        // A mailbox that reports it is not set up gets no health entry; one that is set up, or
        // that threw when asked, does.
        if (configured || failed)
            health.push_back(healthAfterRead(email_->health(), failed, now));
    }

    // 9. Photos; 10. contacts.
    if (photos_) {
        // No try is needed around day or health, as the interface promises neither throws. A day
        // that yields no item still gets its health entry.
        if (auto item = briefitems::photos(photos_->day(now, cal_), photos_->identifier(), now))
            items.push_back(std::move(*item));
        health.push_back(photos_->health());
    }
    if (contacts_) health.push_back(contacts_->health());

    // 11. Assembly.
    DailyBrief brief;
    // Each build gets a new id, while the date is the day's start: builds at 9:00 and 15:00 share
    // a date but differ in id and generatedAt.
    brief.id = DailyBriefID(newUUIDString());
    brief.date = start;
    brief.generatedAt = now;
    brief.generatedBy = OrvelActor::system();
    brief.items = std::move(items);
    brief.sourceHealth = std::move(health);
    brief.openingLine = briefitems::openingLine(events, peopleWaiting, overdue, now, cal_, calendarUnread);
    brief.highlights = briefitems::highlights(events, peopleWaiting, dueToday, focusMinutes, now);
    // Moved last; focusMinutes was summed earlier, so nothing reads `windows` after this.
    brief.focusWindows = std::move(windows);
    return brief;
}

}  // namespace orvel
