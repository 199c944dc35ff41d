/*
 * Describes the replacement of a memory record and builds the request under which the policy
 * engine judges it.
 */
#include "OrvelAuthority/SupersedeMemoryAction.h"

namespace orvel {

OrvelActionDescriptor SupersedeMemoryAction::descriptor() const {
    return {"memory.write.supersede", "Supersede \"" + replacement.title + "\" with a corrected version."};
}

AuthorityRequest SupersedeMemoryAction::authorityRequest(const OrvelActor& by, Instant at) const {
    AuthorityRequest request;
    request.action = descriptor();
    request.office = replacement.owningOffice;
    request.dataClasses = replacement.dataClasses;
    request.destination = ActionDestination::local();
    request.requestedBy = by;
    // Below high confidence, a policy of delegated autonomy asks for confirmation instead of
    // permitting the correction.
    request.confidence = replacement.confidence;
    request.requestedAt = at;
    return request;
}

}  // namespace orvel
