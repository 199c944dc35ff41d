#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/ContextWindowUse.h"

namespace orvel {

// What one model call cost and how many tokens it used, kept in the audit
// details of the call's journal event so spending can be summed later.
struct ModelCallAccounting {
    std::int64_t costMinorUnits = 0;  // cents
    bool costIsUnknown = false;       // the call could not be priced
    std::optional<std::int64_t> inputTokens{};
    std::optional<std::int64_t> outputTokens{};
    std::optional<ContextWindowUse> window{};

    // "Cost not known" for an unpriced call, otherwise "$12.34" (never a
    // decimal comma, whatever the locale).
    std::string costSentence() const;

    friend bool operator==(const ModelCallAccounting&, const ModelCallAccounting&) = default;
};

template <>
struct Codec<ModelCallAccounting> {
    static Json encode(const ModelCallAccounting& accounting);
    static ModelCallAccounting decode(const Decoder& decoder);
};

}  // namespace orvel
