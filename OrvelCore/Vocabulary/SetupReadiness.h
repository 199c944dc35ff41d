#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/SetupStepState.h"

namespace orvel {

// How far the owner has got with the setup checklist. Reading each step
// belongs to the screens; this only summarises what they found.
class SetupReadiness {
public:
    // Keeps the first state given for each step and orders them by payoff;
    // steps without a state are left out.
    SetupReadiness(const std::vector<SetupStepState>& states, Instant checkedAt);

    // At most one per step, in order of payoff.
    const std::vector<SetupStepState>& states() const { return states_; }
    Instant checkedAt() const { return checkedAt_; }

    std::optional<SetupStepState> state(SetupStep step) const;
    std::vector<SetupStepState> required() const;
    std::vector<SetupStepState> optional() const;
    // Required states not done (not done or unreadable). A required step with
    // no state at all is neither outstanding nor done.
    std::vector<SetupStepState> outstandingRequired() const;
    bool hasOutstandingRequiredWork() const { return !outstandingRequired().empty(); }
    bool isFinished() const { return outstandingRequired().empty(); }

    // The step that keeps a done step from having any effect yet: the
    // calendar, while it is missing, for the steps that wait on it.
    std::optional<SetupStep> dormancy(SetupStep step) const;

    // "3 of 4 answered." with " 1 Orvel could not read." appended when some
    // required step could not be read. Optional steps never count.
    std::string coverageSentence() const;

    friend bool operator==(const SetupReadiness&, const SetupReadiness&) = default;

private:
    std::vector<SetupStepState> states_;
    Instant checkedAt_;
};

}  // namespace orvel
