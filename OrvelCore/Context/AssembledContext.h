#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Context/ContextExclusion.h"
#include "OrvelCore/Context/ContextRequest.h"
#include "OrvelCore/Context/ContextSection.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/ContextWindowUse.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// The audited bundle one model call reads: what was asked for, what was
// gathered stage by stage, what was left out and why, and the health of the
// sources consulted. Built once by the assembler, never changed afterwards.
struct AssembledContext {
    ContextBundleID id{};
    ContextRequest request{};
    std::vector<ContextSection> sections{};  // ascending stage order
    std::vector<ContextExclusion> exclusions{};
    std::vector<SourceHealth> sourceHealth{};
    Instant assembledAt{};

    AssembledContext() = default;
    // Sorts the sections into stage order (stable: sections of one stage keep
    // their order).
    AssembledContext(ContextBundleID id, ContextRequest request, std::vector<ContextSection> sections,
                     std::vector<ContextExclusion> exclusions, std::vector<SourceHealth> sourceHealth,
                     Instant assembledAt);

    // The estimate every item uses.
    static int estimateTokens(std::string_view text) { return orvel::estimateTokens(text); }

    // Every item, section by section.
    std::vector<ContextItem> items() const;
    std::size_t itemCount() const;
    std::int64_t estimatedTokens() const;
    // The highest item sensitivity; general when there are no items.
    Sensitivity maxSensitivity() const;
    bool isEmpty() const { return itemCount() == 0; }
    // The exclusions made for the token budget, in stored order.
    std::vector<ContextExclusion> droppedForBudget() const;
    // The first section of the stage, if any.
    const ContextSection* section(ContextStage stage) const;

    // The text a model reads: per stage with items, "## Stage name", one
    // "- text" line per item and a blank line; "" without items.
    std::string renderedForModel() const;

    // The bundle against its budget and, when known, the reading model's
    // context window.
    ContextWindowUse windowUse(std::optional<std::int64_t> windowTokens) const;

    friend bool operator==(const AssembledContext&, const AssembledContext&) = default;
};

// A decoded bundle keeps its sections in the stored order.
template <>
struct Codec<AssembledContext> {
    static Json encode(const AssembledContext& value);
    static AssembledContext decode(const Decoder& decoder);
};

}  // namespace orvel
