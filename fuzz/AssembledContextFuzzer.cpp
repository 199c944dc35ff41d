/*
 * Registers the round trip of AssembledContext under the name its executable link must carry.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Context/AssembledContext.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget assembledContext("AssembledContextFuzzer",
                                                  orvel::fuzzing::roundTripOnly<orvel::AssembledContext>);

}  // namespace
