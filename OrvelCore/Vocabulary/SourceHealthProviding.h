#pragma once

#include "OrvelCore/Vocabulary/SourceHealth.h"

namespace orvel {

// Anything that can report a source's current health.
class SourceHealthProviding {
public:
    virtual ~SourceHealthProviding() = default;
    virtual SourceHealth health() = 0;
};

}  // namespace orvel
