/*
 * Holds memory records in a vector under one mutex and hands out copies. Plain saves and
 * corrections both end in the same insert-or-replace helper, which relies on its caller's lock. A
 * correction also links the record it replaces to itself, so old and new are joined under a single
 * lock and no reader sees just one half.
 */
#include "Support/InMemoryMemory.h"

#include <algorithm>

namespace orvel::testing {

std::optional<MemoryRecord> InMemoryMemory::record(const MemoryRecordID& id) {
    std::lock_guard lock(mutex_);
    for (const auto& r : records_)
        if (r.id == id) return r;
    return std::nullopt;
}

std::vector<MemoryRecord> InMemoryMemory::records(std::optional<MemoryKind> kind, std::optional<Office> office,
                                                  bool includeSuperseded) {
    std::lock_guard lock(mutex_);
    std::vector<MemoryRecord> out;
    for (const auto& r : records_) {
        if (kind && r.kind() != *kind) continue;
        if (office && r.owningOffice != *office) continue;
        // Each filter only narrows the result, so with no kind, no office and superseded records
        // included, everything is returned.
        if (!includeSuperseded && !r.isCurrent()) continue;
        out.push_back(r);
    }
    return out;
}

void InMemoryMemory::save(const MemoryRecord& record) {
    std::lock_guard lock(mutex_);
    store(record);
}

void InMemoryMemory::supersede(const MemoryRecord& correction) {
    std::lock_guard lock(mutex_);
    // A record that corrects nothing is saved like any other.
    if (!correction.supersedes) {
        store(correction);
        return;
    }
    if (*correction.supersedes == correction.id) throw MemorySupersessionError("A memory cannot correct itself.");
    auto old = std::find_if(records_.begin(), records_.end(),
                            [&](const MemoryRecord& r) { return r.id == *correction.supersedes; });
    if (old == records_.end())
        throw MemorySupersessionError("The memory being corrected is not in the Vault.");
    // Repeating the same correction passes, since the link already names its id; a second,
    // different correction of the same record is refused.
    if (old->supersededBy && *old->supersededBy != correction.id)
        throw MemorySupersessionError("That memory has already been corrected.");
    // Every check has passed by now, so a refused correction changes nothing. The link is written
    // before the store because a push_back there may reallocate the vector and leave `old`
    // dangling.
    old->supersededBy = correction.id;
    store(correction);
}

void InMemoryMemory::store(const MemoryRecord& record) {
    for (auto& r : records_) {
        if (r.id == record.id) {
            r = record;
            return;
        }
    }
    records_.push_back(record);
}

}  // namespace orvel::testing
