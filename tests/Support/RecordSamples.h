#pragma once

#include <string>

#include "OrvelCore/Records/MemoryRecord.h"
#include "OrvelCore/Records/Note.h"

namespace orvel::testing {

// A current memory record owned by the chief of staff's office, with every
// optional field but the supersession links present, so that a store must
// keep them all.
MemoryRecord sampleMemory(std::string title, MemoryPayload payload);
// The same with a fact payload.
MemoryRecord sampleFact(std::string title, std::string value = "value");
// A note with formatting, a meeting and a promotion, so that a store must
// keep them all.
Note sampleNote(std::string title, std::string body = "Body");

}  // namespace orvel::testing
