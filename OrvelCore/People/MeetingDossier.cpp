/*
 * Derives a dossier's answers afresh from its lists at each call, so they cannot go stale when a
 * list changes. Sensitivity starts at the event's own level and can only rise.
 */
#include "OrvelCore/People/MeetingDossier.h"

#include <algorithm>

namespace orvel {

Sensitivity MeetingDossier::sensitivity() const {
    Sensitivity highest = event.sensitivity;
    for (const auto& person : people) {
        for (const auto& m : person.waiting) highest = std::max(highest, m.sensitivity);
        if (person.statedSensitivity) highest = std::max(highest, *person.statedSensitivity);
    }
    for (const auto& c : commitments) highest = std::max(highest, c.sensitivity);
    for (const auto& m : memory) highest = std::max(highest, m.sensitivity);
    return highest;
}

// Listed people do not count by themselves: a meeting with five names and no waiting messages,
// commitments or memory has found nothing.
bool MeetingDossier::foundNothing() const { return commitments.empty() && memory.empty() && peopleWaiting() == 0; }

int MeetingDossier::peopleWaiting() const {
    return static_cast<int>(
        std::count_if(people.begin(), people.end(), [](const DossierPerson& p) { return !p.waiting.empty(); }));
}

}  // namespace orvel
