/*
 * Runs input bytes through the shared round-trip check as a Project.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Records/Project.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget project("ProjectFuzzer", orvel::fuzzing::roundTripOnly<orvel::Project>);

}  // namespace
