/*
 * Aborts if a vault manifest that decodes changes when written and reread.
 */
#include "FuzzTarget.h"
#include "OrvelCore/Vocabulary/VaultManifest.h"
#include "RecordFuzzing.h"

namespace {

const orvel::fuzzing::FuzzTarget vaultManifest("VaultManifestFuzzer", orvel::fuzzing::roundTripOnly<orvel::VaultManifest>);

}  // namespace
