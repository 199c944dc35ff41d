/*
 * Registers the DelegationReceipt round trip, with no further checks added here.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Authority/DelegationReceipt.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget delegationReceipt("DelegationReceiptFuzzer", orvel::fuzzing::roundTripOnly<orvel::DelegationReceipt>);

}  // namespace
