#pragma once

#include <memory>

#include "OrvelCore/Support/Instant.h"

namespace orvel {

// The only way anything in Orvel learns the time. Engines take a clock;
// pure rules take `now` from their caller.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

class SystemClock final : public Clock {
public:
    Instant now() const override;
    static std::shared_ptr<const Clock> shared();
};

}  // namespace orvel
