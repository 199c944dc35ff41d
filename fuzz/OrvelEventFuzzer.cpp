#include "FuzzTarget.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget orvelEvent("OrvelEventFuzzer", orvel::fuzzing::roundTripOnly<orvel::OrvelEvent>);

}  // namespace
