/*
 * Builds a pending proposal together with the task it would create, both derived from one title.
 * Office, sensitivity and time are given to the task and the proposal alike, so the two agree.
 */
#pragma once

#include <string>

#include "OrvelCore/Proposals/ProposedAction.h"

namespace orvel::testing {

// A pending proposal to add a task titled `title`, made at `at`.
inline ProposedAction sampleProposal(const std::string& title, Instant at, Office office = Office::chiefOfStaff(),
                                     Sensitivity sensitivity = Sensitivity::general,
                                     std::optional<std::string> evidence = std::nullopt) {
    // Identifiers come from the title: "Call" gives task-Call and proposal-Call. Two samples with
    // the same title therefore share both identifiers, so use different titles where they must be
    // separate records.
    NextAction task{.id = TaskID("task-" + title), .title = title, .office = office, .sensitivity = sensitivity,
                    .createdAt = at, .modifiedAt = at};
    // The proposal is undecided, so the pending state goes with an absent decidedAt.
    return ProposedAction{.id = ProposalID("proposal-" + title),
                          .payload = ProposedAction::Payload::createTask(task),
                          .summary = "Add “" + title + "” to your tasks.",
                          .rationale = Rationale{.summary = "You said you would.", .assessment = std::nullopt, .openQuestions = {}},
                          .evidence = std::move(evidence),
                          .office = office,
                          .sensitivity = sensitivity,
                          .state = ProposedAction::State::pending,
                          .proposedAt = at,
                          .decidedAt = std::nullopt,
                          .provenance = {}};
}

}  // namespace orvel::testing
