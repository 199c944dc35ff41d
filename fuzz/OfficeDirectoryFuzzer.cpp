/*
 * Runs input bytes through the shared JSON round-trip check as an OfficeDirectory.
 */
#include "FuzzTarget.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget officeDirectory("OfficeDirectoryFuzzer", orvel::fuzzing::roundTripOnly<orvel::OfficeDirectory>);

}  // namespace
