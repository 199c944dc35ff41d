#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/BriefItem.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel {

// A chip of the card's top row. Two chips use the desktop's own purple
// and blue rather than a palette colour; `systemColor` names them.
struct CardChipState {
    std::string text{};
    PaletteToken tone = PaletteToken::textSecondary;
    bool filled = false;
    std::optional<std::string> systemColor{};  // "purple", "blue"

    friend bool operator==(const CardChipState&, const CardChipState&) = default;
};

struct SymbolTextState {
    std::string symbol{};
    PaletteToken tone = PaletteToken::textSecondary;
    std::string text{};

    friend bool operator==(const SymbolTextState&, const SymbolTextState&) = default;
};

struct FactorRowState {
    std::string name{};
    std::string help{};  // the factor's question
    std::optional<std::string> confidence{};
    std::string weight{};  // two fraction digits
    double fraction = 0;   // of the bar, 0...1
    std::string note{};

    friend bool operator==(const FactorRowState&, const FactorRowState&) = default;
};

struct FactorsState {
    std::string heading = "Attention factors";
    std::vector<FactorRowState> rows{};
    std::string compositeLabel = "Composite";
    std::string composite{};
    CardChipState confidence{};
    std::string coverageNote{};
    std::optional<std::string> whatMattersNote{};

    friend bool operator==(const FactorsState&, const FactorsState&) = default;
};

// One brief item as its card shows it: chips, texts, the level bar, the
// arrows and, when open, the reasoning.
struct BriefItemCardState {
    std::string id{};
    PaletteToken levelBar = PaletteToken::textSecondary;
    std::vector<CardChipState> chips{};
    std::optional<CardChipState> reclassified{};  // at the far end of the chip row
    std::string headline{};
    std::string detail{};
    std::optional<SymbolTextState> degradation{};
    std::optional<SymbolTextState> levelReason{};
    std::string reasoningSymbol{};
    std::string reasoningTitle{};
    bool promoteEnabled = true;
    bool demoteEnabled = true;
    bool isExpanded = false;
    // The reasoning panel; filled only while open.
    std::string summary{};
    std::optional<FactorsState> factors{};
    std::optional<std::string> openQuestionsHeading{};
    std::vector<std::string> openQuestions{};  // "• " and the question
    std::string provenanceHeading = "Provenance";
    std::string sourceSentence{};
    std::string freshnessSentence{};
    std::string contextLine{};

    friend bool operator==(const BriefItemCardState&, const BriefItemCardState&) = default;
};

BriefItemCardState presentBriefItemCard(const BriefItem& item, bool isExpanded, bool isFromAnotherCompany,
                                        const OfficeDirectory& offices, const Calendar& calendar);

// "Entered by You.", "Ingested from slack.", "Derived from 3 records.", ...
std::string provenanceSourceSentence(const Provenance& provenance);
// "Current as of Dec 16, 2026, 9:00 AM.", "Source unavailable: <reason>", ...
std::string freshnessSentence(const Freshness& freshness, const Calendar& calendar);
// "0.50" in the calendar's locale.
std::string twoDigits(double value, const Calendar& calendar);

}  // namespace orvel
