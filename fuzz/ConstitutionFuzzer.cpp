/*
 * Registers the Constitution round trip, with no further checks added here.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Authority/Constitution.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget constitution("ConstitutionFuzzer", orvel::fuzzing::roundTripOnly<orvel::Constitution>);

}  // namespace
