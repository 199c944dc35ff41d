/*
 * Runs input bytes through the shared JSON round-trip check as a MemoryRecord.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Records/MemoryRecord.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget memoryRecord("MemoryRecordFuzzer", orvel::fuzzing::roundTripOnly<orvel::MemoryRecord>);

}  // namespace
