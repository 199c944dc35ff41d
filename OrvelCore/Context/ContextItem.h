#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Confidence.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/OrvelReference.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// The token estimate every piece of context uses: its characters divided by
// four, taken up to the next whole number; 1 for an empty text.
int estimateTokens(std::string_view text);

// One piece of context a model reads, with where it came from and what it
// costs in tokens.
struct ContextItem {
    std::string id{};    // unique within its bundle, chosen by whoever builds the item
    std::string text{};  // exactly what the model reads
    std::optional<OrvelReference> reference{};
    std::optional<Office> office{};
    Provenance provenance{};
    Sensitivity sensitivity = Sensitivity::general;
    Confidence confidence{};
    int estimatedTokens = 1;  // computed once from `text`; kept as stored when read back

    ContextItem() = default;
    ContextItem(std::string id, std::string text, std::optional<OrvelReference> reference,
                std::optional<Office> office, Provenance provenance, Sensitivity sensitivity, Confidence confidence);

    friend bool operator==(const ContextItem&, const ContextItem&) = default;
};

template <>
struct Codec<ContextItem> {
    static Json encode(const ContextItem& value);
    static ContextItem decode(const Decoder& decoder);
};

}  // namespace orvel
