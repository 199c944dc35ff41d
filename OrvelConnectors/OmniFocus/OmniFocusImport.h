#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Records/OmniFocusItem.h"
#include "OrvelCore/Records/Project.h"
#include "OrvelCore/Support/Instant.h"

namespace orvel {

// Works out how the items of an OmniFocus read become the owner's own
// projects and next actions, without storing anything. Records are matched
// to stored ones by the OmniFocus object id kept as their provenance's
// original signal reference, so importing again refreshes instead of
// duplicating; nothing is ever deleted.
class OmniFocusImport {
public:
    struct Summary {
        std::int64_t projectsCreated = 0;
        std::int64_t projectsUpdated = 0;
        std::int64_t actionsCreated = 0;
        std::int64_t actionsUpdated = 0;
        std::int64_t skippedComplete = 0;  // completed items left out when not wanted

        // Created and updated records; skipped ones do not count.
        std::int64_t total() const { return projectsCreated + projectsUpdated + actionsCreated + actionsUpdated; }
        // "Imported 2 projects and 1 task; refreshed 3 already here."
        std::string sentence() const;

        friend bool operator==(const Summary&, const Summary&) = default;
    };

    // The records to write, in the order of the items they came from.
    struct Result {
        std::vector<Project> projects;
        std::vector<NextAction> actions;
        Summary summary;
    };

    // Projects first, then actions filed under the projects just planned.
    // An action whose OmniFocus project is not planned this time keeps the
    // project its stored record already had. Never fails.
    static Result plan(const std::vector<OmniFocusItem>& items, const std::vector<Project>& existingProjects,
                       const std::vector<NextAction>& existingActions, bool includeCompleted, Instant now);
};

}  // namespace orvel
