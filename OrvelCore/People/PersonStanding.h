#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/PersonDirectory.h"
#include "OrvelCore/People/SharedItems.h"
#include "OrvelCore/People/Significance.h"
#include "OrvelCore/People/WaitingMessage.h"
#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Support/Calendar.h"

namespace orvel {

// Who waits on whom for one person of the directory.
struct PersonStanding {
    // A message waiting on the owner's reply, with its author's name as the
    // source gave it.
    struct WaitingPair {
        std::string author;
        WaitingMessage message;
        friend bool operator==(const WaitingPair&, const WaitingPair&) = default;
    };

    // The messages and actions are shared by every standing naming them
    // (one task can name hundreds of people known by a given name alone).
    PersonDirectory::Entry person;
    SharedItems<WaitingMessage> waitingOnYou;  // oldest first
    SharedItems<NextAction> youAreWaitingOn;   // open, blocked by them; earliest due first
    SharedItems<NextAction> openWithThem;      // other open actions naming them

    // One standing per entry, in entry order; each standing holds its entry.
    static std::vector<PersonStanding> assemble(std::vector<PersonDirectory::Entry> entries,
                                                const std::vector<NextAction>& actions,
                                                const std::vector<WaitingPair>& waiting);

    const PersonID& id() const { return person.id(); }
    std::string name() const { return person.displayName(); }
    std::optional<StatedStanding> stated() const { return person.standing(); }
    std::optional<StatedAffiliation> affiliation() const { return person.affiliation(); }
    PersonPlacement placement() const { return person.placement(); }
    std::optional<Instant> lastHeardFrom() const { return person.lastHeardFrom(); }

    // The earliest known send time among the waiting messages.
    std::optional<Instant> longestWait() const;
    // Calendar days from the day of `longestWait` to the day of `at`.
    std::optional<int> daysWaiting(Instant at, const Calendar& calendar) const;
    Sensitivity sensitivity() const;
    std::string headline() const;

    friend bool operator==(const PersonStanding&, const PersonStanding&) = default;
};

// The standings of one stated weight (or of those whose weight was not said).
struct StandingBand {
    std::optional<Significance> significance;  // none: "Not said"
    std::vector<PersonStanding> people;

    // Heaviest first, the unweighed last; never an empty band.
    static std::vector<StandingBand> bands(const std::vector<PersonStanding>& standings);

    std::string id() const;
    std::string title() const;
    std::string note() const;

    friend bool operator==(const StandingBand&, const StandingBand&) = default;
};

}  // namespace orvel
