#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Context/AssembledContext.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

struct PanelItemRow {
    std::string id{};
    std::string text{};
    std::vector<ChipState> chips{};  // none for plain, sure items
    friend bool operator==(const PanelItemRow&, const PanelItemRow&) = default;
};

struct PanelSectionCard {
    std::string title{};
    std::string countLine{};  // "2 items · ~40 tokens"
    std::string description{};
    std::vector<PanelItemRow> items{};
    friend bool operator==(const PanelSectionCard&, const PanelSectionCard&) = default;
};

struct PanelExclusionRow {
    ChipState reason{};
    std::string label{};
    std::string detail{};
    friend bool operator==(const PanelExclusionRow&, const PanelExclusionRow&) = default;
};

struct PanelSourceRow {
    PaletteToken dot = PaletteToken::vital;
    std::string name{};
    std::string freshness{};
    friend bool operator==(const PanelSourceRow&, const PanelSourceRow&) = default;
};

// What the context panel shows of one context bundle.
struct ContextPanelState {
    std::vector<ChipState> summary{};  // items, tokens, max sensitivity, excluded
    std::string bundleID{};            // the first 8 characters
    std::string bundleHelp{};
    std::vector<PanelSectionCard> sections{};
    std::string exclusionsHeading{};              // empty without exclusions
    std::vector<PanelExclusionRow> exclusions{};
    std::string freshnessHeading{};               // empty without source health
    std::vector<PanelSourceRow> sources{};
    friend bool operator==(const ContextPanelState&, const ContextPanelState&) = default;
};

ContextPanelState presentContextPanel(const AssembledContext& context, const Calendar& calendar);
// "3 items", "1 item", "0 items".
std::string countOf(std::int64_t n, const std::string& noun);

}  // namespace orvel
