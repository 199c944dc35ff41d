#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/Rule.h"

namespace orvel {

class RulesModel;

// What the Settings › Rules pane draws, from the rules model.
struct RulesPaneState {
    struct Failure {
        std::string summary;
        std::optional<std::string> recovery;
        friend bool operator==(const Failure&, const Failure&) = default;
    };
    // The office hours in force: a quoted rule with its times, or the
    // assumption line.
    struct InForce {
        std::optional<std::string> quotedRule;
        std::optional<std::string> timesLine;
        std::optional<Rule> removes;  // the rule the Remove button retires
        std::string assumption;       // shown when no rule is in force
        friend bool operator==(const InForce&, const InForce&) = default;
    };
    struct Standing {
        Rule rule;
        std::string quoted;
        friend bool operator==(const Standing&, const Standing&) = default;
    };

    bool vaultClosed = false;  // shows the line that nothing can be written yet
    std::optional<Failure> failure;
    InForce inForce;
    std::string statementEntry;
    int startMinute = 480;  // as the From and To pickers show them (0-1439)
    int endMinute = 1080;
    bool saveEnabled = false;
    std::vector<Standing> standing;
    std::string standingEntry;
    bool writeEnabled = false;

    friend bool operator==(const RulesPaneState&, const RulesPaneState&) = default;
};

RulesPaneState presentRulesPane(const RulesModel& model);

// A minute of the day as a picker shows it: 1440 wraps to midnight, and
// anything else is brought into 0-1439.
int pickerMinute(int minute);
// A picked hour and minute back to minutes after midnight (0-1439); a
// missing component counts as 0.
int minuteOfDay(std::optional<int> hour, std::optional<int> minute);
// The first of the rules whose identifier is the citation's.
std::optional<Rule> ruleCited(const std::vector<Rule>& rules, const RuleID& cited);

namespace rules_pane_text {
inline constexpr const char* title = "Rules";
inline constexpr const char* subtitle =
    "Standing instructions, in your words. Orvel never writes one and never guesses one from what you did.";
inline constexpr const char* vaultClosed =
    "The Vault has not opened yet. Rules live in it, so there is nothing to show or write until it does.";
inline constexpr const char* hoursTitle = "Office hours";
inline constexpr const char* hoursSubtitle = "Sets the working day the brief looks for focus windows inside.";
inline constexpr const char* noRule = "No rule. Orvel assumes 8:00 AM to 6:00 PM.";
inline constexpr const char* remove = "Remove";
inline constexpr const char* fieldTitle = "Say it in your own words";
inline constexpr const char* fieldPrompt = "My office hours are 8 to 6.";
inline constexpr const char* from = "From";
inline constexpr const char* to = "To";
inline constexpr const char* save = "Save this rule";
inline constexpr const char* hoursCaption =
    "The sentence is yours and is what Orvel quotes. The two times are what it actually applies. Saving replaces "
    "whichever office-hours rule was in force — the old one stops applying and stays readable, so anything Orvel "
    "already did in its name can still name it.";
inline constexpr const char* standingTitle = "Everything else";
inline constexpr const char* standingSubtitle =
    "Kept in your words. Nothing reads these yet, and the screen will say when something does.";
inline constexpr const char* noneWritten = "None written.";
inline constexpr const char* standingFieldTitle = "Another rule";
inline constexpr const char* standingPrompt = "My family is most important.";
inline constexpr const char* write = "Write it down";
inline constexpr const char* standingCaption =
    "Orvel keeps these exactly as typed and quotes them — they are handed to a model as context when it reads your "
    "day under Noticing. It does **not** compute against them: there is no structure here for it to apply, and "
    "inventing one — a priority score, a calendar block you did not ask for — would be a behaviour you never agreed "
    "to, wearing your own words.\n\n"
    "Two kinds of rule *are* acted on: office hours above, and which levels may interrupt you, which is written in "
    "Settings › Notifications beside the permission it depends on.";
inline constexpr const char* footer =
    "Orvel may quote a rule back to you — on the brief, and in the audit trail — whenever the rule drove something. "
    "That is the point of them: a recommendation that cannot name its rule is a guess in a costume. Write them "
    "knowing they will be repeated.";
}  // namespace rules_pane_text

}  // namespace orvel
