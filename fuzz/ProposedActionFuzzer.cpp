/*
 * Runs input bytes through the shared JSON round-trip check as a ProposedAction.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Proposals/ProposedAction.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget proposedAction("ProposedActionFuzzer", orvel::fuzzing::roundTripOnly<orvel::ProposedAction>);

}  // namespace
