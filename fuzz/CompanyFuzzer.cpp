/*
 * Registers the Company round trip as a target during static initialization.
 */
#include "FuzzTarget.h"
#include "OrvelCore/People/Company.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget company("CompanyFuzzer", orvel::fuzzing::roundTripOnly<orvel::Company>);

}  // namespace
