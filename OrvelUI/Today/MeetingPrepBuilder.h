#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OrvelCore/People/MeetingDossier.h"
#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Records/MeetingLink.h"
#include "OrvelCore/Records/SlackMessage.h"
#include "OrvelCore/Support/Calendar.h"

namespace orvel {

class TaskRepository;
class MemoryRepository;
class PersonRepository;

// A mail message that waits on the owner's reply, as the mailbox gives it.
struct MeetingPrepMail {
    std::string id;
    std::string from;
    std::string subject;
    std::optional<Instant> received;
};

// What the meeting preparation reads of the connected sources; each may
// throw, and each but `events` may be left unset.
struct MeetingPrepSources {
    std::function<std::vector<CalendarEvent>(Instant from, Instant to, Instant now)> events;
    std::function<std::vector<SlackMessage>(Instant since, Instant now)> slackWaiting;
    std::function<bool()> emailConfigured;
    std::function<std::vector<MeetingPrepMail>(Instant since, Instant now)> emailWaiting;
};

// Puts together, shortly before a meeting, what is already on file about
// the people in it: messages from them that wait on the owner, open tasks
// that mention them, memory about them. Reads only; journals nothing; calls
// no model. Every failure only makes the dossier thinner. A value: copies
// share the repositories; safe to run on a worker.
class MeetingPrepBuilder {
public:
    static constexpr double horizon = 900;  // a meeting qualifies when it starts within 15 minutes
    static constexpr std::size_t commitmentsKept = 6;
    static constexpr std::size_t memoryKept = 4;
    static constexpr int meetingsListed = 8;

    MeetingPrepBuilder(MeetingPrepSources sources, Calendar calendar);

    void attach(std::shared_ptr<TaskRepository> tasks, std::shared_ptr<MemoryRepository> memory);
    void attach(std::shared_ptr<PersonRepository> people);

    // The meeting to prepare at `now`: not all-day, with a readable
    // participant, not ended, starting within the horizon (past midnight
    // too: the read reaches at least that far); the earliest
    // start, the first listed on a tie. None when nothing qualifies or the
    // calendar cannot be read.
    std::optional<MeetingDossier> next(Instant now) const;
    std::vector<MeetingLink> meetingsToday(Instant now) const;
    // Everything waiting on the owner from the last seven days, with its
    // author's name: Slack first, then mail.
    std::vector<std::pair<std::string, WaitingMessage>> waiting(Instant now) const;

private:
    // Today's events, the window stretched past midnight when it must reach
    // at least `reachAtLeast` seconds beyond `now` (its end included).
    std::optional<std::vector<CalendarEvent>> today(Instant now, double reachAtLeast = 0) const;
    MeetingDossier assemble(const CalendarEvent& event, Instant now) const;

    MeetingPrepSources sources_;
    Calendar calendar_;
    std::shared_ptr<TaskRepository> tasks_;
    std::shared_ptr<MemoryRepository> memory_;
    std::shared_ptr<PersonRepository> people_;
};

}  // namespace orvel
