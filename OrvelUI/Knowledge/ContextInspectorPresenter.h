/*
 * Describes what can be shown of an assembled context as plain values: section cards holding item
 * rows, exclusion rows and source rows, gathered in one state. The text in them is already
 * formatted, so a view has nothing to count or convert. Equality is defaulted throughout and
 * reaches into the nested lists, where order matters too.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Context/AssembledContext.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

struct InspectorItemRow {
    std::string id{};
    std::string text{};
    std::vector<ChipState> chips{};  // none for plain, sure items
    friend bool operator==(const InspectorItemRow&, const InspectorItemRow&) = default;
};

struct InspectorSectionCard {
    std::string title{};
    std::string countLine{};  // "2 items · ~40 tokens"
    std::string description{};
    std::vector<InspectorItemRow> items{};
    // The defaulted comparison covers all members, so a field added here takes part without
    // further code. Its type must be comparable as well.
    friend bool operator==(const InspectorSectionCard&, const InspectorSectionCard&) = default;
};

struct InspectorExclusionRow {
    ChipState reason{};
    std::string label{};
    std::string detail{};
    friend bool operator==(const InspectorExclusionRow&, const InspectorExclusionRow&) = default;
};

struct InspectorSourceRow {
    PaletteToken dot = PaletteToken::vital;
    std::string name{};
    std::string freshness{};
    friend bool operator==(const InspectorSourceRow&, const InspectorSourceRow&) = default;
};

// What the context inspector shows of one context bundle.
struct ContextInspectorState {
    std::vector<ChipState> summary{};  // items, tokens, max sensitivity, excluded
    std::string bundleID{};            // the first 8 characters
    std::string bundleHelp{};
    std::vector<InspectorSectionCard> sections{};
    std::string exclusionsHeading{};              // empty without exclusions
    std::vector<InspectorExclusionRow> exclusions{};
    std::string freshnessHeading{};               // empty without source health
    std::vector<InspectorSourceRow> sources{};
    friend bool operator==(const ContextInspectorState&, const ContextInspectorState&) = default;
};

// The calendar is needed to put times into words. The result owns its strings and lists and may
// outlive the context it was made from.
ContextInspectorState presentContextInspector(const AssembledContext& context, const Calendar& calendar);
// "3 items", "1 item", "0 items".
std::string countOf(std::int64_t n, const std::string& noun);

}  // namespace orvel
