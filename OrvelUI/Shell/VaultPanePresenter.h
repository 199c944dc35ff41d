#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Shell/OrvelServices.h"
#include "OrvelUI/Shell/OrvelTheme.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

struct LabeledValue {
    std::string label{};
    std::string value{};

    friend bool operator==(const LabeledValue&, const LabeledValue&) = default;
};

// A line with a symbol and a colour.
struct StatusLine {
    std::string text{};
    std::string symbol{};
    PaletteToken tone = PaletteToken::textSecondary;

    friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

// The Vault pane of Settings. Texts marked as markup carry **bold** runs.
struct VaultPaneState {
    enum class Block { opening, open, failed };

    SectionHeading vaultHeading{};
    Block block = Block::opening;
    StatusLine status{};                    // "Opening…", "Open and recording", "The Vault did not open"
    std::vector<LabeledValue> facts{};      // open: name, format, brief, created, journal entries
    std::optional<std::string> location{};  // open: the path
    std::optional<std::string> failureSummary{};
    std::optional<std::string> failureRecovery{};
    std::optional<std::string> failureNote{};

    SectionHeading syncHeading{};
    std::vector<StatusLine> syncLines{};

    SectionHeading exportHeading{};
    std::string exportPending{};  // until the export model exists
    std::string exportNote{};     // markup
    std::string revealLabel{};    // the written export's button: the desktop's file manager

    std::string portabilityHeading{};
    std::string portability{};

    std::string buildHeading{};
    std::vector<LabeledValue> build{};

    friend bool operator==(const VaultPaneState&, const VaultPaneState&) = default;
};

VaultPaneState presentVaultPane(const ServicesState& services, const Calendar& calendar);

}  // namespace orvel
