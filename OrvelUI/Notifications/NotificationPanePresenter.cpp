/*
 * Turns the notifications model and the rules model into the plain values the pane draws. The
 * permission, the reach in force and the session's record come from the notifications model, while
 * the sentence and switches being edited come from the rules model. Nothing here changes either
 * model.
 */
#include "OrvelUI/Notifications/NotificationPanePresenter.h"

#include "OrvelCore/Support/Text.h"
#include "OrvelUI/Notifications/NotificationsModel.h"
#include "OrvelUI/Notifications/RulesModel.h"

namespace orvel {

namespace {

std::string quotedRule(const std::string& statement) { return "“" + statement + "”"; }

NotificationPaneState::Permission permissionCard(const NotificationsModel& model) {
    using Case = CapabilityAvailability::Case;
    const auto& availability = model.availability();
    // Starts as a complete neutral card with no button, so the cases below change just what
    // differs. An unsupported permission, for one, keeps the question mark and replaces the line.
    NotificationPaneState::Permission card{model.permissionSentence(), "questionmark.circle",
                                           PaletteToken::textSecondary, false, false};
    switch (availability.kind()) {
        case Case::available:
            card.symbol = "checkmark.seal";
            card.color = PaletteToken::vital;
            break;
        case Case::needsPermission:
            card.symbol = "bell.slash";
            card.offersAsk = true;
            // With no delivery attached there is nobody to ask, so the button is offered but
            // disabled.
            card.askEnabled = model.isConnected();
            break;
        case Case::denied:
            // The desktop keeps no notification permission for Orvel, so
            // there is no settings page to link to.
            card.symbol = "exclamationmark.triangle.fill";
            card.color = PaletteToken::alarm;
            break;
        case Case::unsupported:
            card.line = *availability.unsupportedReason();
            break;
    }
    return card;
}

}  // namespace

std::set<InterruptionLevel> flippedLevels(std::set<InterruptionLevel> levels, InterruptionLevel level, bool on) {
    // Returns the set untouched whether the flip is on or off, so archive cannot get in through a
    // switch.
    if (level == InterruptionLevel::archive) return levels;
    if (on)
        levels.insert(level);
    else
        levels.erase(level);
    return levels;
}

NotificationPaneState presentNotificationPane(const NotificationsModel& model, const RulesModel& rules) {
    NotificationPaneState pane;
    pane.permission = permissionCard(model);

    const auto& policy = model.policy();
    // The citation decides between a quoted rule and none. The assumption text is filled in either
    // way, and a missing quote is what tells the pane to show it.
    pane.levels = {"Levels",
                   policy.levels.levels().empty() ? std::string("Nothing interrupts you") : policy.levels.sentence(),
                   policy.levelsCitation ? std::optional(quotedRule(policy.levelsCitation->statement)) : std::nullopt,
                   "No rule. Orvel assumes " + NotifyingLevels::stated().sentence() +
                       " — Routine and Archive never interrupt."};
    pane.hours = {"Hours", policy.hours.window.clockDescription(),
                  policy.hours.citation ? std::optional(quotedRule(policy.hours.citation->statement)) : std::nullopt,
                  "No rule. Orvel assumes " + WorkingHours::stated().window.clockDescription() +
                      " — the same day the brief looks for focus windows inside."};

    const auto& r = rules.state();
    pane.entry = r.notifyingEntry;
    // These show the levels being edited in the rules model, which can differ from the policy in
    // force above until the rule is saved.
    for (auto level : {InterruptionLevel::critical, InterruptionLevel::important, InterruptionLevel::routine})
        pane.switches.push_back({level, displayName(level), r.notifyingLevelsEntry.contains(level)});
    // A sentence of spaces and tabs counts as empty. Having no level ticked does not disable
    // saving, because that is a valid rule.
    pane.saveEnabled = rules.isConnected() && !text::trimmedSpacesAndTabs(r.notifyingEntry).empty();

    pane.quietSentence = model.quietSentence();
    pane.quietIsAlarm = !model.withheld().empty();
    pane.lastWithholding = model.lastWithholding();
    for (const auto& n : model.sent()) pane.sent.push_back({n.id, n.title(), n.body(), n.permission.sentence()});
    if (model.lastFailure()) pane.failure = model.lastFailure()->summary;
    return pane;
}

}  // namespace orvel
