#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Records/MemoryRecord.h"
#include "OrvelCore/Support/Errors.h"

namespace orvel {

// A correction could not be stored: the record it supersedes is missing, is
// the correction itself, or was already superseded by another correction.
// Nothing was written.
class MemorySupersessionError : public OrvelError {
public:
    using OrvelError::OrvelError;
};

// The store of typed memory. Implementations are thread-safe; every
// operation may throw.
class MemoryRepository {
public:
    virtual ~MemoryRepository() = default;

    // The stored record with that id, current or superseded.
    virtual std::optional<MemoryRecord> record(const MemoryRecordID& id) = 0;

    // Stored records of the given kind and office (every kind or office when
    // absent): only current ones unless `includeSuperseded`. Callers impose
    // their own order.
    virtual std::vector<MemoryRecord> records(std::optional<MemoryKind> kind, std::optional<Office> office,
                                              bool includeSuperseded) = 0;

    // Stores the record under its id, replacing a stored one with that id.
    virtual void save(const MemoryRecord& record) = 0;

    // Stores a correction and, in the same transaction, sets the
    // `supersededBy` of the record its `supersedes` names to the
    // correction's id (nothing else of the old record changes). A correction
    // without `supersedes` is saved as `save` would. Throws
    // MemorySupersessionError, writing nothing, when the superseded record
    // is not stored, is the correction itself, or already names another
    // record as its correction.
    virtual void supersede(const MemoryRecord& correction) = 0;
};

}  // namespace orvel
