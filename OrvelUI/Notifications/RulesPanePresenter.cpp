/*
 * Turns the rules model's state into the plain values the Rules pane draws. One pass copies the
 * typed entries, words the office hours in force and works out which buttons are enabled; the
 * small functions bring times into one day and find a cited rule. It only reads the model.
 */
#include "OrvelUI/Notifications/RulesPanePresenter.h"

#include "OrvelCore/Interruptions/RuleWindow.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelUI/Notifications/RulesModel.h"

namespace orvel {

int pickerMinute(int minute) {
    const int wrapped = minute % 1440;
    // The remainder keeps the sign of its input, so -30 stays -30 and needs a day added to give
    // 1410, while 1440 is already 0.
    return wrapped < 0 ? wrapped + 1440 : wrapped;
}

int minuteOfDay(std::optional<int> hour, std::optional<int> minute) {
    return pickerMinute(hour.value_or(0) * 60 + minute.value_or(0));
}

std::optional<Rule> ruleCited(const std::vector<Rule>& rules, const RuleID& cited) {
    for (const auto& rule : rules)
        if (rule.id == cited) return rule;
    return std::nullopt;
}

RulesPaneState presentRulesPane(const RulesModel& model) {
    const auto& s = model.state();
    RulesPaneState pane;
    pane.vaultClosed = !model.isConnected();
    if (s.lastFailure) pane.failure = RulesPaneState::Failure{s.lastFailure->summary, s.lastFailure->recoveryAction};

    pane.inForce.assumption = rules_pane_text::noRule;
    const auto hours = model.workingHours();
    if (hours.citation) {
        pane.inForce.quotedRule = "“" + hours.citation->statement + "”";
        pane.inForce.timesLine = "Today runs " + RuleWindow::clockTime(hours.window.startMinute()) + " to " +
                                 RuleWindow::clockTime(hours.window.endMinute()) +
                                 ". The brief says so on every focus window.";
        // The citation holds only an identifier, so the rule to retire is looked up among the
        // active ones; with no match this stays empty.
        pane.inForce.removes = ruleCited(model.officeHoursRules(), hours.citation->rule);
    }

    pane.statementEntry = s.statementEntry;
    pane.startMinute = pickerMinute(s.startMinuteEntry);
    pane.endMinute = pickerMinute(s.endMinuteEntry);
    // An entry of only spaces and tabs counts as empty, though the field still shows it untrimmed.
    pane.saveEnabled = model.isConnected() && !text::trimmedSpacesAndTabs(s.statementEntry).empty();

    for (const auto& rule : model.standingRules()) pane.standing.push_back({rule, "“" + rule.statement + "”"});
    pane.standingEntry = s.standingEntry;
    pane.writeEnabled = model.isConnected() && !text::trimmedSpacesAndTabs(s.standingEntry).empty();
    return pane;
}

}  // namespace orvel
