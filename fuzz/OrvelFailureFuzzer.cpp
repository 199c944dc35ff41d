/*
 * Runs input bytes through the shared JSON round-trip check as an OrvelFailure.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget orvelFailure("OrvelFailureFuzzer", orvel::fuzzing::roundTripOnly<orvel::OrvelFailure>);

}  // namespace
