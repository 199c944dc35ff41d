/*
 * Registers the AuthorityDecision round trip, with no further checks added here.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Authority/AuthorityDecision.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget authorityDecision("AuthorityDecisionFuzzer", orvel::fuzzing::roundTripOnly<orvel::AuthorityDecision>);

}  // namespace
