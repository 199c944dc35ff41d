#include "OrvelHost/App/AppParts.h"

namespace orvel {

// Each area's wiring, in the order the areas are built. An area may use
// what an earlier one put in the parts.
void wireAreas(OrvelApp::Parts& parts) {
    wireSources(parts);
    wireToday(parts);
    wireFocus(parts);
    wireNotifications(parts);
    wireReviews(parts);
    wireNotes(parts);
    wireProjects(parts);
    wirePeople(parts);
    wireKnowledge(parts);
    wireCompanies(parts);
    wireSetup(parts);
    wireProviders(parts);
    wireWidget(parts);
}

}  // namespace orvel
