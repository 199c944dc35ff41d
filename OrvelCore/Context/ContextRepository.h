#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "OrvelCore/Context/AssembledContext.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// Keeps every context bundle that was sent to a model, so an answer can be
// traced back to what the model read. Bundles may hold restricted material:
// they stay in the Vault. Implementations accept concurrent calls and may
// throw an error of their own choosing.
class ContextRepository {
public:
    virtual ~ContextRepository() = default;

    // Stores the bundle; saving a bundle again under the same id replaces it.
    virtual void save(const AssembledContext& context) = 0;
    // The stored bundle with this id, if any.
    virtual std::optional<AssembledContext> context(const ContextBundleID& id) = 0;
    // At most `limit` bundles, the most recently assembled first (equal
    // times: the later saved first). A negative limit reads as 0.
    virtual std::vector<AssembledContext> recentContexts(std::int64_t limit) = 0;
};

}  // namespace orvel
