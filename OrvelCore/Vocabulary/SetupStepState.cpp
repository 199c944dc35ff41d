/*
 * Stores a step's finding and provenance, then overrides the freshness from the stored finding,
 * the parameter being moved from.
 */
#include "OrvelCore/Vocabulary/SetupStepState.h"

namespace orvel {

SetupStepState::SetupStepState(SetupStep step, SetupFinding finding, Provenance provenance)
    : step_(step), finding_(std::move(finding)), provenance_(std::move(provenance)) {
    if (finding_.isUnknown()) provenance_.freshness = Freshness::unavailable(finding_.read());
}

}  // namespace orvel
