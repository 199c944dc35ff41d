#pragma once

#include <string>

#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/SetupFinding.h"
#include "OrvelCore/Vocabulary/SetupStep.h"

namespace orvel {

// One step's finding, with where and when it was read.
class SetupStepState {
public:
    // A step that could not be read is never reported as current: its
    // provenance's freshness becomes unavailable, for the finding's reason.
    SetupStepState(SetupStep step, SetupFinding finding, Provenance provenance);

    SetupStep step() const { return step_; }
    const SetupFinding& finding() const { return finding_; }
    const Provenance& provenance() const { return provenance_; }

    std::string_view id() const { return rawValue(step_); }
    bool isDone() const { return finding_.isDone(); }
    const std::string& read() const { return finding_.read(); }

    friend bool operator==(const SetupStepState&, const SetupStepState&) = default;

private:
    SetupStep step_;
    SetupFinding finding_;
    Provenance provenance_;
};

}  // namespace orvel
