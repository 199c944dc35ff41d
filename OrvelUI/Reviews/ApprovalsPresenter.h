/*
 * Defines the plain values the approvals screen is drawn from and the function that derives them
 * from the model's state. Text, tones and button flags arrive already decided, so drawing needs no
 * proposal, directory or calendar. The defaulted comparisons cover every member, nested cards and
 * rows included, so two states are equal only when everything in them matches.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelUI/Reviews/ApprovalsModel.h"
#include "OrvelUI/Shell/OrvelTheme.h"
#include "OrvelUI/Shell/SettingsFrame.h"

namespace orvel {

// `id` carries the proposal's raw id, the same value the presenter looks up among the ids being
// decided, so it must stay unchanged for a click to reach the right proposal.
struct ProposalCardState {
    std::string id{};
    ChipState tierChip{};
    std::string summary{};
    std::optional<std::string> age{};  // "3d", from two days on
    std::string officeName{};
    bool onDevice = false;  // restricted material
    std::string rationale{};
    std::optional<std::string> evidence{};  // between “ and ”
    bool buttonsEnabled = true;

    friend bool operator==(const ProposalCardState&, const ProposalCardState&) = default;
};

struct DecidedRowState {
    std::string symbol{};
    PaletteToken tone = PaletteToken::textTertiary;
    std::string summary{};
    std::optional<std::string> date{};  // "Dec 16"

    friend bool operator==(const DecidedRowState&, const DecidedRowState&) = default;
};

struct FailureBannerState {
    std::string summary{};
    std::optional<std::string> recovery{};

    friend bool operator==(const FailureBannerState&, const FailureBannerState&) = default;
};

struct PrincipleState {
    std::string term{};
    std::string explanation{};

    friend bool operator==(const PrincipleState&, const PrincipleState&) = default;
};

// The "Inbox & approvals" screen, top to bottom.
struct ApprovalsScreenState {
    // A default-constructed screen starts as `vaultClosed`, so it makes no claim about pending
    // work before the state has been presented.
    enum class Inbox { vaultClosed, empty, cards };

    std::string eyebrow = "Inbox & approvals";
    bool reading = false;  // "Reading…" beside the eyebrow
    std::string headline{};
    std::optional<FailureBannerState> failure{};
    Inbox inbox = Inbox::vaultClosed;
    std::string inboxTitle{};   // the closed or empty card's first line
    std::string inboxDetail{};  // and its second
    // Filled only when `inbox` is `cards`; in that case the title and detail above stay empty.
    std::vector<ProposalCardState> cards{};
    std::vector<DecidedRowState> decided{};  // empty: no "Recently decided" section
    std::string decidedNote{};
    std::vector<PrincipleState> principles{};

    friend bool operator==(const ApprovalsScreenState&, const ApprovalsScreenState&) = default;
};

ApprovalsScreenState presentApprovals(const ApprovalsState& state, const std::string& headline,
                                      const OfficeDirectory& offices, Instant now, const Calendar& calendar);

}  // namespace orvel
