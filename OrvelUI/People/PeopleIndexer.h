#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/People/Person.h"
#include "OrvelCore/People/PersonRepository.h"
#include "OrvelCore/People/PersonSighting.h"
#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Records/TaskRepository.h"
#include "OrvelUI/People/PeopleSources.h"

namespace orvel {

// The one road by which people enter the directory. A pass reads what the
// connected sources already say (meetings, Slack messages and mail waiting
// on the owner, tasks blocked on somebody), turns each person mentioned into
// a sighting, drops the owner's own identities, folds the rest into the
// stored records through the matcher, writes what changed, and lets the
// address book join records one card shows to be the same person.
//
// Keeps nothing between passes. A pass blocks: run it off the screen thread.
// The sources are read one after another; a source that cannot be read is
// named in the pass and never stops it.
class PeopleIndexer {
public:
    static constexpr TimeInterval calendarLookBack = 5'184'000;  // 60 days
    static constexpr TimeInterval calendarLookAhead = 1'209'600;  // 14 days
    static constexpr TimeInterval messageLookBack = 2'592'000;   // 30 days

    // Source names, in the order a pass reads them.
    static constexpr const char* calendarName = "Calendar";
    static constexpr const char* slackName = "Slack";
    static constexpr const char* emailName = "Email";
    static constexpr const char* tasksName = "Tasks";
    static constexpr const char* contactsName = "Contacts";

    // The report of one pass.
    struct Pass {
        int sightings = 0;  // gathered, the owner's own included
        int written = 0;    // records the fold created or changed
        std::vector<std::string> read{};
        std::vector<std::string> unreadable{};
        // A source not read because Orvel may not read it (never given
        // access, access turned off): the line the source says of itself,
        // as Today shows it. Not named in `unreadable`.
        std::vector<std::string> withoutAccess{};
        // What a source named in `unreadable` says of its failed read (its
        // chosen folder gone, say) and what to do, as Today shows it; only
        // where the source names its failure.
        std::vector<std::string> unreadableSaid{};
        int skippedAsYou = 0;
        bool knowsWhoYouAre = false;
        int joinedFromContacts = 0;
        int heldBySeparation = 0;
        int heldByName = 0;

        bool sawNothing() const { return sightings == 0; }
        // The pass created or changed a person record, by its fold or by a
        // join from the address book.
        bool changedPeople() const { return written > 0 || joinedFromContacts > 0; }
        friend bool operator==(const Pass&, const Pass&) = default;
    };

    struct Sources {
        std::shared_ptr<PeopleCalendarReader> calendar{};
        std::shared_ptr<PeopleSlackReader> slack{};
        std::shared_ptr<PeopleMailReader> email{};
        std::shared_ptr<PeopleContactsReader> contacts{};
    };

    explicit PeopleIndexer(Sources sources, std::shared_ptr<PersonRepository> people = nullptr,
                           std::shared_ptr<TaskRepository> tasks = nullptr);

    // Replaces both stores (the Vault opened).
    void attach(std::shared_ptr<PersonRepository> people, std::shared_ptr<TaskRepository> tasks);
    bool isConnected() const;

    // One pass. Without a person store: the empty pass, nothing read. Throws
    // only when the person records cannot be read or the fold's write fails.
    Pass refresh(Instant now) const;
    // The owner's own identities, folded: the Slack member id and the mail
    // account's user name when it is an address. Never throws.
    std::set<std::string> ownKeys() const;

    static std::vector<PersonSighting> sightingsFromMeetings(const std::vector<CalendarEvent>& events);
    static std::vector<PersonSighting> sightingsFromSlack(const std::vector<SlackMessage>& messages);
    static std::vector<PersonSighting> sightingsFromEmail(const std::vector<EmailSource::Waiting>& messages);
    static std::vector<PersonSighting> sightingsFromTasks(const std::vector<NextAction>& actions);
    // The address of a sender line: between "<" and ">", else the line.
    static std::string senderAddress(std::string_view from);
    // The records to write: each person the sightings changed, once, in its
    // final state, earliest first seen first.
    static std::vector<Person> fold(const std::vector<PersonSighting>& sightings, const std::vector<Person>& into,
                                    Instant now);

private:
    std::pair<std::shared_ptr<PersonRepository>, std::shared_ptr<TaskRepository>> stores() const;
    // `fold` over the sightings at these places, given in the order gathered.
    static std::vector<Person> foldInOrder(std::vector<const PersonSighting*> sightings,
                                           const std::vector<Person>& into, Instant now);

    Sources sources_;
    mutable std::mutex mutex_;  // guards the two stores only
    std::shared_ptr<PersonRepository> people_;
    std::shared_ptr<TaskRepository> tasks_;
};

}  // namespace orvel
