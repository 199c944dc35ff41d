#pragma once

#include <optional>

#include "OrvelCore/Authority/Constitution.h"

namespace orvel {

// The store of the owner's constitution. Synchronous; may throw.
class ConstitutionRepository {
public:
    virtual ~ConstitutionRepository() = default;

    // The stored constitution, or none when the owner never saved one. Throws
    // when one is stored but cannot be read.
    virtual std::optional<Constitution> load() const = 0;
    // Stores the constitution whole, replacing the stored one. A failed save
    // changes nothing.
    virtual void save(const Constitution& constitution) = 0;
    // Forgets the stored constitution, so that load() gives none again.
    virtual void clear() = 0;
};

}  // namespace orvel
