#pragma once

#include <cstdint>
#include <optional>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// What one model call consumed.
struct Usage {
    std::optional<std::int64_t> inputTokens{};
    std::optional<std::int64_t> outputTokens{};
    TimeInterval latency = 0;  // wall time of the call, seconds
    std::int64_t estimatedCostMinorUnits = 0;  // cents
    bool costIsUnknown = false;  // no price for the call: the cost figure says nothing

    friend bool operator==(const Usage&, const Usage&) = default;
};

// A stored usage without "costIsUnknown" reads as priced.
template <>
struct Codec<Usage> {
    static Json encode(const Usage& value);
    static Usage decode(const Decoder& decoder);
};

}  // namespace orvel
