#pragma once

#include <string>

#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// A connector as the owner knows it ("your calendar folders", "your
// mailbox"), for the lines that say where a record came from. The stored
// identifier never changes; one this build does not know shows as it is.
std::string connectorSourceName(const ConnectorID& connector);

}  // namespace orvel
