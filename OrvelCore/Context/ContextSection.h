#pragma once

#include <cstdint>
#include <vector>

#include "OrvelCore/Context/ContextItem.h"
#include "OrvelCore/Context/ContextStage.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The items of one stage, in the order the assembler ranked them. A
// section's identity is its stage.
struct ContextSection {
    ContextStage stage = ContextStage::systemCore;
    std::vector<ContextItem> items{};

    // The sum of the items' estimates; 0 for no items.
    std::int64_t estimatedTokens() const;

    friend bool operator==(const ContextSection&, const ContextSection&) = default;
};

template <>
struct Codec<ContextSection> {
    static Json encode(const ContextSection& value);
    static ContextSection decode(const Decoder& decoder);
};

}  // namespace orvel
