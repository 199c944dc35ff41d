#pragma once

#include <cstddef>
#include <vector>

#include "OrvelCore/Records/MemoryRecord.h"
#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Records/Note.h"
#include "OrvelCore/Records/Project.h"
#include "OrvelCore/Records/SearchTextCache.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"

namespace orvel {

// The snapshot of the Vault one search runs over.
struct VaultContents {
    std::vector<Note> notes;
    std::vector<MemoryRecord> memory;
    std::vector<OrvelEvent> events;
    std::vector<Project> projects;
    std::vector<NextAction> actions;
    // Not part of the snapshot: the records' texts as the search folded
    // them, kept with this object between searches (a copy starts without).
    SearchTextCache searchTexts = {};

    std::size_t count() const { return notes.size() + memory.size() + events.size() + projects.size() + actions.size(); }
};

}  // namespace orvel
