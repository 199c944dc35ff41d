/*
 * Registers the BriefItem round trip as a target during static initialization.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Interruptions/BriefItem.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget briefItem("BriefItemFuzzer", orvel::fuzzing::roundTripOnly<orvel::BriefItem>);

}  // namespace
