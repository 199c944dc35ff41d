/*
 * Registers the AuthorityPolicy round trip, with no further checks added here.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget authorityPolicy("AuthorityPolicyFuzzer", orvel::fuzzing::roundTripOnly<orvel::AuthorityPolicy>);

}  // namespace
