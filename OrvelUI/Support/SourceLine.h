#pragma once

#include <string>

#include "OrvelCore/Vocabulary/SourceHealth.h"

namespace orvel {

// The one line every screen shows for a source that is not healthy: its
// active failure's summary; for a source that cannot be read at all (never
// given access, not connected, not read yet), the reason it gives, named
// after the source when the reason does not name it; otherwise the source's
// name followed by " is not current.".
std::string sourceLine(const SourceHealth& health);

}  // namespace orvel
