/*
 * Runs input bytes through the shared round-trip check as a Rule.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Interruptions/Rule.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget rule("RuleFuzzer", orvel::fuzzing::roundTripOnly<orvel::Rule>);

}  // namespace
