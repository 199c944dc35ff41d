#pragma once

#include <optional>
#include <vector>

#include "OrvelCore/Authority/DelegationReceipt.h"

namespace orvel {

// The store of delegation receipts, keyed by their id. Thread-safe; may throw.
class DelegationRepository {
public:
    virtual ~DelegationRepository() = default;

    // Stores the receipt, replacing any with the same id.
    virtual void save(const DelegationReceipt& receipt) = 0;
    virtual std::optional<DelegationReceipt> receipt(const DelegationID& id) const = 0;
    virtual std::vector<DelegationReceipt> all() const = 0;
};

}  // namespace orvel
