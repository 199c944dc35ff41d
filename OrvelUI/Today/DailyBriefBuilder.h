#pragma once

#include <memory>

#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Today/BriefSources.h"

namespace orvel {

class JournalRepository;
class PersonRepository;
class RuleRepository;
class TaskRepository;

// Turns one moment into the day's brief: reads the rules, the calendar,
// Slack, the task list, the mailbox, the photo library and the address
// book's health in that fixed order, one after another, and assembles the
// scored items, focus windows, source health, highlights and opening line.
// A build never fails: a missing source adds nothing, a failing one
// degrades the brief. A value: attach calls change only later builds, and
// a copy builds on its own. Runs off the screen thread.
class DailyBriefBuilder {
public:
    DailyBriefBuilder(std::shared_ptr<BriefCalendarSource> calendar, std::shared_ptr<BriefSlackSource> slack,
                      std::shared_ptr<BriefPhotoSource> photos, std::shared_ptr<BriefEmailSource> email,
                      std::shared_ptr<BriefContactsSource> contacts, std::shared_ptr<TaskRepository> tasks,
                      Calendar cal);

    void attach(std::shared_ptr<TaskRepository> tasks) { tasks_ = std::move(tasks); }
    void attach(std::shared_ptr<RuleRepository> rules) { rules_ = std::move(rules); }
    void attach(std::shared_ptr<PersonRepository> people, std::shared_ptr<JournalRepository> journal) {
        people_ = std::move(people);
        journal_ = std::move(journal);
    }
    void attach(OfficeDirectory offices) { offices_ = std::move(offices); }

    const OfficeDirectory& offices() const { return offices_; }
    const Calendar& calendar() const { return cal_; }

    // The brief for the day that holds `now`.
    DailyBrief build(Instant now) const;

private:
    std::shared_ptr<BriefCalendarSource> calendar_;
    std::shared_ptr<BriefSlackSource> slack_;
    std::shared_ptr<BriefPhotoSource> photos_;
    std::shared_ptr<BriefEmailSource> email_;
    std::shared_ptr<BriefContactsSource> contacts_;
    std::shared_ptr<TaskRepository> tasks_;
    std::shared_ptr<RuleRepository> rules_;
    std::shared_ptr<PersonRepository> people_;
    std::shared_ptr<JournalRepository> journal_;
    OfficeDirectory offices_ = OfficeDirectory::builtInsOnly();
    Calendar cal_;
};

}  // namespace orvel
