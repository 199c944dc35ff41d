/*
 * Runs input bytes through the shared JSON round-trip check as a NextAction.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Records/NextAction.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget nextAction("NextActionFuzzer", orvel::fuzzing::roundTripOnly<orvel::NextAction>);

}  // namespace
