#pragma once

#include "OrvelAuthority/OrvelAction.h"
#include "OrvelCore/Records/MemoryRecord.h"

namespace orvel {

// Writes one new memory record.
class WriteMemoryAction final : public OrvelAction {
public:
    explicit WriteMemoryAction(MemoryRecord record) : record(std::move(record)) {}

    MemoryRecord record;

    // "memory.write.<kind>"; "Save <kind> "<title>" to the Vault."
    OrvelActionDescriptor descriptor() const override;
    bool changesOwnerRecords() const override { return true; }
    // Local, in the record's office, with its data classes and confidence.
    AuthorityRequest authorityRequest(const OrvelActor& by, Instant at) const;
};

}  // namespace orvel
