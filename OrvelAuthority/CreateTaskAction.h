#pragma once

#include <optional>

#include "OrvelAuthority/OrvelAction.h"
#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// Adds a task to the owner's task system.
class CreateTaskAction final : public OrvelAction {
public:
    explicit CreateTaskAction(NextAction action, std::optional<ProposalID> proposal = std::nullopt)
        : action(std::move(action)), proposal(std::move(proposal)) {}

    NextAction action;
    std::optional<ProposalID> proposal;  // the proposal the task came from

    // "task.create"; "Add the task "<title>"."
    OrvelActionDescriptor descriptor() const override;
    bool changesOwnerRecords() const override { return true; }
    // Local, in the task's office, project-management data, high confidence.
    AuthorityRequest authorityRequest(const OrvelActor& by, Instant at) const;
};

}  // namespace orvel
