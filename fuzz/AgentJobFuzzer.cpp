/*
 * Registers the round trip of AgentJob as a target during static initialization.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Vocabulary/AgentJob.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget agentJob("AgentJobFuzzer", orvel::fuzzing::roundTripOnly<orvel::AgentJob>);

}  // namespace
