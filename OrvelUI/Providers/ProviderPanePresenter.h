#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "OrvelUI/Providers/ProviderSettingsModel.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

// A large figure over a small label.
struct ProviderStatState {
    std::string value{};
    std::string label{};
    PaletteToken tone = PaletteToken::goldBright;
    bool isMuted = false;

    friend bool operator==(const ProviderStatState&, const ProviderStatState&) = default;
};

struct OnDeviceCardState {
    SectionHeading heading{};
    // One row per on-device provider the router holds; none: the note.
    std::vector<std::string> providers{};
    std::string note{};

    friend bool operator==(const OnDeviceCardState&, const OnDeviceCardState&) = default;
};

struct EndpointCardState {
    Uuid id{};
    std::optional<PaletteToken> tint{};
    ChipState residency{};
    std::string model{};
    ChipState ceiling{};
    std::string completionsURL{};
    std::string consequence{};
    std::optional<std::string> unpricedNote{};  // "questionmark.circle"
    bool testEnabled = true;
    bool isChecking = false;
    std::optional<std::string> answer{};  // "checkmark.circle.fill"

    friend bool operator==(const EndpointCardState&, const EndpointCardState&) = default;
};

struct CloudCardState {
    SectionHeading heading{};
    bool isLive = false;  // the card's fill turns caution
    bool isEnabled = false;
    std::vector<std::string> consequences{};  // while enabled
    ClaudeModel selected = ClaudeModel::opus5;
    std::string selectedSummary{};
    bool hasKey = false;
    std::optional<std::string> keyAsking{};  // the keyring has not answered yet
    bool storeEnabled = false;
    std::string keyHelp{};
    std::string offNote{};
    std::optional<std::string> failure{};          // the key's last operation
    std::optional<std::string> switchFailure{};  // the switch was not kept
    std::optional<std::string> modelFailure{};   // the choice of model was not kept

    friend bool operator==(const CloudCardState&, const CloudCardState&) = default;
};

struct BudgetBlockState {
    SectionHeading heading{};
    std::optional<PaletteToken> tint{};
    ProviderStatState spent{};
    ProviderStatState cap{};
    std::vector<std::pair<std::string, double>> presets{};  // "$1", 1.0 ...
    std::string unpricedSentence{};
    std::string footnote{};
    std::optional<std::string> failure{};  // the cap was not kept

    friend bool operator==(const BudgetBlockState&, const BudgetBlockState&) = default;
};

struct ReachRowState {
    ChipState chip{};
    std::string text{};

    friend bool operator==(const ReachRowState&, const ReachRowState&) = default;
};

struct ProviderPaneState {
    OnDeviceCardState onDevice{};
    SectionHeading ownModelHeading{};
    std::vector<EndpointCardState> endpoints{};
    bool addEnabled = false;
    std::string addNote{};
    std::optional<std::string> endpointFailure{};
    CloudCardState cloud{};
    BudgetBlockState budget{};
    SectionHeading reachHeading{};
    std::vector<ReachRowState> reach{};

    friend bool operator==(const ProviderPaneState&, const ProviderPaneState&) = default;
};

// The context-window choices of the add form: label and tokens.
const std::vector<std::pair<std::string, std::int64_t>>& endpointWindowChoices();

ProviderPaneState presentProviderPane(const ProviderSettingsState& state);

}  // namespace orvel
