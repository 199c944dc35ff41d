/*
 * Runs input bytes through the shared round-trip check as a Person.
 */
#include "FuzzTarget.h"
#include "OrvelCore/People/Person.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget person("PersonFuzzer", orvel::fuzzing::roundTripOnly<orvel::Person>);

}  // namespace
