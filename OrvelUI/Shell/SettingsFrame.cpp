/*
 * Holds the Settings screen's list of panes, the model that tracks which pane is on show, and the
 * presenter of the Authority pane. One table supplies the panes' order, raw names, titles and
 * placeholder text, and the free functions are lookups in it. The model takes requests from the
 * navigator's focus, turns them into its own state and then clears the focus, so that one request
 * is acted on once. presentAuthorityPane stands apart from the model and depends only on the
 * policies passed in.
 */
#include "OrvelUI/Shell/SettingsFrame.h"

#include <array>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

namespace {

// The views point at string literals, which last for the whole program, so results of rawValue can
// be kept.
struct PaneInfo {
    SettingsFramePane pane;
    std::string_view raw;
    std::string_view title;
    std::string_view explanation;  // of the placeholder
};

// Rows must stand in the order of the SettingsFramePane enum, because info() uses the enum value
// as an index: rules has value 1 and is read from the second row. A new pane needs its row at the
// same position in both. The empty explanations belong to the two panes for which placeholderFor
// returns nothing.
constexpr std::array paneTable{
    PaneInfo{SettingsFramePane::vault, "vault", "Vault", ""},
    PaneInfo{SettingsFramePane::rules, "rules", "Rules", "Office hours and the standing rules you have stated."},
    PaneInfo{SettingsFramePane::notifications, "notifications", "Notifications",
             "Which levels may interrupt you, and the log of what was held back."},
    PaneInfo{SettingsFramePane::calendars, "calendars", "Calendars",
             "Which calendars Orvel reads, and the office and sensitivity of each."},
    PaneInfo{SettingsFramePane::slack, "slack", "Slack", "The Slack workspace and the conversations Orvel watches."},
    PaneInfo{SettingsFramePane::email, "email", "Email", "The read-only mailbox and the senders Orvel watches."},
    PaneInfo{SettingsFramePane::omnifocus, "omnifocus", "OmniFocus", "The one-time import of an OmniFocus database."},
    PaneInfo{SettingsFramePane::photos, "photos", "Photos", "How many photos a day, at which hours, and where."},
    PaneInfo{SettingsFramePane::contacts, "contacts", "Contacts", "The e-mail addresses on your address-book cards."},
    PaneInfo{SettingsFramePane::providers, "providers", "Providers", "The language models Orvel may ask, and where they run."},
    PaneInfo{SettingsFramePane::spend, "spend", "Spend", "What model calls cost today and this month, against your cap."},
    PaneInfo{SettingsFramePane::voice, "voice", "Voice", "The voices Orvel speaks with, chosen by sensitivity."},
    PaneInfo{SettingsFramePane::focus, "focus", "Focus", "The playlist that plays while you hold a focus block."},
    PaneInfo{SettingsFramePane::authority, "authority", "Authority", ""},
    PaneInfo{SettingsFramePane::audit, "audit", "Audit trail", "Every journaled act, newest first, with its details."},
};

// The index is not range-checked, so the pane must be one of the named values.
const PaneInfo& info(SettingsFramePane pane) { return paneTable[static_cast<std::size_t>(pane)]; }

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<SettingsFramePane>& allSettingsFramePanes() {
    static const std::vector<SettingsFramePane> all = [] {
        std::vector<SettingsFramePane> out;
        for (const auto& p : paneTable) out.push_back(p.pane);
        return out;
    }();
    return all;
}

std::string_view rawValue(SettingsFramePane pane) { return info(pane).raw; }

// The match is exact and case-sensitive: "audit" finds the audit pane, "Audit" finds nothing.
std::optional<SettingsFramePane> settingsFramePaneFromRaw(std::string_view raw) {
    for (const auto& p : paneTable)
        if (p.raw == raw) return p.pane;
    return std::nullopt;
}

std::string title(SettingsFramePane pane) { return std::string(info(pane).title); }

std::optional<PlaceholderContent> placeholderFor(SettingsFramePane pane) {
    // These two return before the table's explanation is read.
    if (pane == SettingsFramePane::vault || pane == SettingsFramePane::authority) return std::nullopt;
    return PlaceholderContent{title(pane), std::string(info(pane).explanation),
                              "Arrives in a later build, with its own settings screen."};
}

// Only a reference is kept, so the navigator must outlive this model.
SettingsFrameModel::SettingsFrameModel(OrvelNavigator& navigator) : navigator_(navigator) {}

// Changes the pane alone; an event pinned earlier stays pinned.
void SettingsFrameModel::select(SettingsFramePane pane) {
    mutate([&](SettingsFrameState& s) { s.pane = pane; });
}

void SettingsFrameModel::followFocus() {
    const auto& focus = navigator_.focus();
    if (!focus) return;
    if (const auto* journal = focus->as<OrvelFocus::JournalEvent>()) {
        // Copied before the state changes and the focus is cleared, so the pinned event doesn't
        // depend on the focus that carried it.
        const auto event = journal->event;
        // Event and pane change in one mutation, so the audit pane isn't shown first without its
        // event.
        mutate([&](SettingsFrameState& s) {
            s.pinnedEvent = event;
            s.pane = SettingsFramePane::audit;
        });
        navigator_.clearFocus();
    } else if (const auto* pane = focus->as<OrvelFocus::OpenSettingsPane>()) {
        // The requested pane is matched by its raw name. A name the table lacks selects nothing,
        // yet the focus is still cleared, so the request doesn't stay pending.
        if (auto found = settingsFramePaneFromRaw(rawValue(pane->pane))) select(*found);
        navigator_.clearFocus();
    }
}

AuthorityPaneState presentAuthorityPane(const std::vector<AuthorityPolicy>& policies) {
    AuthorityPaneState out;
    out.policiesHeading = {"Authority policies",
                           "What Orvel may do without asking. Anything not listed here is observe-only."};
    // Cards keep the order of the given policies. An empty list gives no cards, but the headings,
    // tiers and prohibitions are still filled.
    for (const auto& p : policies) {
        PolicyCardState card;
        // The chip is filled from confirmToAct upwards, which relies on the tiers being declared
        // in rising order.
        card.tier = ChipState{code(p.grantedTier), theme::colorFor(p.grantedTier),
                              p.grantedTier >= AuthorityTier::confirmToAct};
        card.name = p.name;
        // Only a policy that can't be revoked gets this second chip.
        if (!p.isRevocable) card.builtIn = ChipState{"Built in", PaletteToken::textSecondary, false};
        card.tierSummary = summary(p.grantedTier);
        card.justification = p.justification;
        out.policies.push_back(std::move(card));
    }
    out.policiesNote =
        "Editing policies from this screen arrives with the approvals surface. Today the set is fixed in code and "
        "evaluated by PolicyEngine.";
    out.tiersHeading = {"Authority tiers", "Authority belongs to an action, never to a model."};
    // Lists every tier, whether or not a policy grants it, with the same code, colour and summary
    // as the cards; these chips are never filled.
    for (auto tier : allCases<AuthorityTier>())
        out.tiers.push_back(
            TierRowState{ChipState{code(tier), theme::colorFor(tier), false}, displayName(tier), summary(tier)});
    out.prohibitionsHeading = {"Hard prohibitions", "Checked before any policy lookup. No policy can grant these."};
    out.prohibitions = {"Raw credentials are never handled by Orvel.",
                        "Trades, transfers, and withdrawals are never executed through ordinary authority.",
                        "Clinical data is out of scope until a compliant workflow is formally designed."};
    return out;
}

}  // namespace orvel
