/*
 * Describes the addition of a task and builds the request under which the policy engine judges it.
 */
#include "OrvelAuthority/CreateTaskAction.h"

namespace orvel {

OrvelActionDescriptor CreateTaskAction::descriptor() const {
    return {"task.create", "Add the task \"" + action.title + "\"."};
}

// Built only from the action and the arguments: sanction() rebuilds this request and compares it
// with the supplied one, so a clock read here would break the match.
AuthorityRequest CreateTaskAction::authorityRequest(const OrvelActor& by, Instant at) const {
    AuthorityRequest request;
    request.action = descriptor();
    request.office = action.office;
    request.dataClasses = {DataClass::projectManagement};
    request.destination = ActionDestination::local();
    request.requestedBy = by;
    request.confidence = Confidence::high();
    request.requestedAt = at;
    return request;
}

}  // namespace orvel
