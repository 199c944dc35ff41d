#pragma once

#include <cstdint>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The limits of one model call.
struct CallBudget {
    std::int64_t maxOutputTokens = 0;  // the reply's token allowance
    TimeInterval timeout = 0;          // seconds allowed to one attempt
    std::int64_t maxRetries = 0;       // repeats of a transient failure; 0 or less: one attempt

    friend bool operator==(const CallBudget&, const CallBudget&) = default;
};

template <>
struct Codec<CallBudget> {
    static Json encode(const CallBudget& value);
    static CallBudget decode(const Decoder& decoder);
};

}  // namespace orvel
