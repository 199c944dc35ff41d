#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/Significance.h"
#include "OrvelCore/People/StatedAffiliation.h"
#include "OrvelCore/People/WaitingMessage.h"
#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Records/MemoryRecord.h"
#include "OrvelCore/Records/NameMatch.h"
#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// One person of a meeting, with what waits on the owner from them.
struct DossierPerson {
    std::string name;  // as the meeting lists them
    std::vector<WaitingMessage> waiting;
    // firstNameOnly when any waiting message was attributed on a single
    // shared name.
    NameMatch match = NameMatch::fullName;
    std::optional<StatedStanding> standing;
    std::optional<StatedAffiliation> affiliation;
    std::optional<Sensitivity> statedSensitivity;

    const std::string& id() const { return name; }

    friend bool operator==(const DossierPerson&, const DossierPerson&) = default;
};

// What the owner gets before a meeting. Held in memory only.
struct MeetingDossier {
    CalendarEvent event;
    std::vector<DossierPerson> people;
    std::vector<NextAction> commitments;
    std::vector<MemoryRecord> memory;
    Instant assembledAt;

    const std::string& id() const { return event.id.rawValue; }
    // The highest sensitivity of anything the dossier holds, never lower
    // than the meeting's own.
    Sensitivity sensitivity() const;
    // No commitments, no memory and nobody waiting.
    bool foundNothing() const;
    // People with at least one waiting message.
    int peopleWaiting() const;

    friend bool operator==(const MeetingDossier&, const MeetingDossier&) = default;
};

}  // namespace orvel
