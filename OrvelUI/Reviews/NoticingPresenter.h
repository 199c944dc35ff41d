/*
 * Carries what the noticing screen shows as a plain value of strings, chips and flags, so the view
 * can draw it without consulting the lens or the offices itself. presentNoticing takes the model's
 * state, the offices, the lens and the calendar and returns one NoticingScreenState. NoticingView
 * calls it on each render, keeps the result and builds its widgets from that; its hold buttons
 * also need the model's own suggestions. An empty optional means the matching card or line is left
 * out.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/CompanyLens.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Reviews/NoticingModel.h"
#include "OrvelUI/Shell/OrvelTheme.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

struct NoticingScreenState {
    struct SignalRow {
        ChipState chip{};
        std::string summary{};
        std::optional<std::string> quote{};  // between “ and ”
        friend bool operator==(const SignalRow&, const SignalRow&) = default;
    };
    struct SuggestionCard {
        std::string id{};
        std::string line{};
        std::string officeName{};
        bool onDevice = false;
        std::vector<SignalRow> because{};
        std::vector<std::string> rules{};  // “statement”
        // The hold button is drawn either way; false only disables it.
        bool canHold = false;
        friend bool operator==(const SuggestionCard&, const SuggestionCard&) = default;
    };
    struct ConflictCard {
        std::string id{};
        ChipState chip{};
        PaletteToken tint = PaletteToken::alarm;
        std::string headline{};
        bool onDevice = false;
        std::vector<std::string> sides{};
        friend bool operator==(const ConflictCard&, const ConflictCard&) = default;
    };
    struct Panel {
        std::string checkTitle{};  // "Check again" or "Checking…"
        bool checkEnabled = true;
        std::string sentence{};
        std::optional<std::string> lensNote{};
        std::vector<ConflictCard> cards{};
        std::optional<std::string> silence{};
        std::vector<std::string> sourceLines{};
        friend bool operator==(const Panel&, const Panel&) = default;
    };
    struct Stop {
        std::string summary{};
        std::optional<std::string> recovery{};
        friend bool operator==(const Stop&, const Stop&) = default;
    };

    std::string sentence{};
    std::string lookTitle{};  // "Look now" or "Reading…"
    bool lookEnabled = false;
    bool spinner = false;
    std::string asOf{};
    // When both this and `failure` are set, the view draws the refusal card alone.
    std::optional<Stop> refusal{};
    std::optional<Stop> failure{};
    std::optional<std::string> hold{};
    std::optional<Panel> conflicts{};
    // Entry i must describe suggestion i in the model's state: the view pairs the two by position
    // to decide what a hold button submits.
    std::vector<SuggestionCard> suggestions{};
    // Drawn only when there is at least one suggestion card.
    std::optional<std::string> droppedNote{};
    std::vector<SignalRow> read{};  // empty: `nothingRead` in a card
    std::string nothingRead{};
    std::string hoursNote{};
    std::vector<std::string> sourceLines{};

    friend bool operator==(const NoticingScreenState&, const NoticingScreenState&) = default;
};

// The five principles under "How this works".
const std::vector<std::pair<std::string, std::string>>& noticingPrinciples();

// The company lens never narrows this screen; it only adds a note.
NoticingScreenState presentNoticing(const NoticingState& state, const OfficeDirectory& offices,
                                    const std::optional<CompanyLens>& lens, const Calendar& calendar);

}  // namespace orvel
