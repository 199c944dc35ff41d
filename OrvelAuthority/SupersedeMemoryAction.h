#pragma once

#include "OrvelAuthority/OrvelAction.h"
#include "OrvelCore/Records/MemoryRecord.h"

namespace orvel {

// Replaces a memory record by a corrected one: memory is superseded, never
// edited.
class SupersedeMemoryAction final : public OrvelAction {
public:
    SupersedeMemoryAction(MemoryRecordID original, MemoryRecord replacement)
        : original(std::move(original)), replacement(std::move(replacement)) {}

    MemoryRecordID original;
    MemoryRecord replacement;

    // "memory.write.supersede"; "Supersede "<title>" with a corrected version."
    OrvelActionDescriptor descriptor() const override;
    bool changesOwnerRecords() const override { return true; }
    // Local, in the replacement's office, with its data classes and confidence.
    AuthorityRequest authorityRequest(const OrvelActor& by, Instant at) const;
};

}  // namespace orvel
