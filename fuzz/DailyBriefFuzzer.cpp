/*
 * Registers the DailyBrief round trip as a target during static initialization.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Interruptions/DailyBrief.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget dailyBrief("DailyBriefFuzzer", orvel::fuzzing::roundTripOnly<orvel::DailyBrief>);

}  // namespace
