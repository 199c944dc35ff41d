/*
 * Runs input bytes through the shared JSON round-trip check as a ModelResponse.
 */
#include "FuzzTarget.h"
#include "OrvelIntelligence/Models/ModelResponse.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget modelResponse("ModelResponseFuzzer", orvel::fuzzing::roundTripOnly<orvel::ModelResponse>);

}  // namespace
