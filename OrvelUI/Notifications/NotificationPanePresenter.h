/*
 * Describes the notifications pane as plain values, so that a view can draw it without asking the
 * models and can compare two states to see whether anything changed. One function builds the whole
 * state from the two models, and another works out the levels after a switch is flipped. The
 * wording that does not depend on state is kept here as constants.
 */
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel {

// Declared rather than included, which is enough for references and keeps both models' headers out
// of the views that include this one.
class NotificationsModel;
class RulesModel;

// What the Settings › Notifications pane draws, from the two models.
struct NotificationPaneState {
    // The permission card, by the permission's state.
    struct Permission {
        std::string line;  // the permission sentence, or the reason it cannot be had
        std::string symbol;
        PaletteToken color = PaletteToken::textSecondary;
        bool offersAsk = false;  // "Let Orvel interrupt me"
        // Separate from offersAsk: the button can be on show yet disabled, which happens while no
        // delivery is connected.
        bool askEnabled = false;
        friend bool operator==(const Permission&, const Permission&) = default;
    };
    // One row of "What may reach you": the value and where it comes from.
    struct Reach {
        std::string label;
        std::string value;
        // Empty when no rule is in force, and then the assumption below is shown in its place. The
        // quotation marks are already part of the text.
        std::optional<std::string> quotedRule;  // “statement” when a rule is in force
        std::string assumption;                 // shown when no rule is
        friend bool operator==(const Reach&, const Reach&) = default;
    };
    struct Switch {
        // Tells the view which level to pass to flippedLevels when this row is toggled.
        InterruptionLevel level = InterruptionLevel::critical;
        std::string title;
        bool isOn = false;
        friend bool operator==(const Switch&, const Switch&) = default;
    };
    // A notification that was handed over, copied into plain strings so that the state stays valid
    // when the model's own list changes.
    struct Sent {
        std::string id;
        std::string title;
        std::string body;
        // The sentence of the permission the notification was sent under, not the permission as it
        // stands now.
        std::string permission;
        friend bool operator==(const Sent&, const Sent&) = default;
    };

    Permission permission;
    Reach levels;
    Reach hours;
    // The sentence being written in the rules model, which is not yet a rule.
    std::string entry;
    std::vector<Switch> switches;  // Critical, Important, Routine; archive has none
    bool saveEnabled = false;
    std::string quietSentence;
    bool quietIsAlarm = false;  // something went unsaid
    // Why something was last held back. Empty before the first withholding and again once a
    // notification has been sent.
    std::optional<std::string> lastWithholding;
    std::vector<Sent> sent;
    // The failure's summary alone; its detail and recovery advice are not carried over.
    std::optional<std::string> failure;

    // Being defaulted, this takes in a newly added field by itself, provided the field's type can
    // be compared too. A redraw check built on it then needs no change.
    friend bool operator==(const NotificationPaneState&, const NotificationPaneState&) = default;
};

NotificationPaneState presentNotificationPane(const NotificationsModel& model, const RulesModel& rules);

// The switches' levels after one is flipped: archive is never added.
std::set<InterruptionLevel> flippedLevels(std::set<InterruptionLevel> levels, InterruptionLevel level, bool on);

// The pane's fixed texts.
namespace notification_pane_text {
inline constexpr const char* title = "Notifications";
inline constexpr const char* subtitle = "A brief that waits to be opened is a dashboard. This is Orvel speaking up.";
inline constexpr const char* ask = "Let Orvel interrupt me";
inline constexpr const char* reachTitle = "What may reach you";
inline constexpr const char* reachSubtitle =
    "Both halves come from your rules, or say plainly that they are Orvel's assumption.";
inline constexpr const char* reachCaption =
    "The hours are the office-hours rule, written under Rules and shared with the brief. One sentence moves your "
    "working day and your quiet hours together, which is the point of it being a rule rather than two settings that "
    "can drift apart.";
inline constexpr const char* changeTitle = "Change what may interrupt";
inline constexpr const char* changeSubtitle = "In your words, like every other rule.";
inline constexpr const char* fieldTitle = "Say it in your own words";
inline constexpr const char* fieldPrompt = "Only interrupt me for something critical.";
inline constexpr const char* save = "Save this rule";
// Carries Markdown emphasis marks, so a label that shows plain text would print the asterisks.
inline constexpr const char* changeCaption =
    "The sentence is yours and is what Orvel quotes when it interrupts you. The boxes are what it actually applies. "
    "Saving replaces whichever interruption rule was in force; the old one stops applying and stays readable. "
    "Ticking nothing is a real instruction — *do not interrupt me* — and the line above will say so.";
inline constexpr const char* sessionTitle = "This session";
inline constexpr const char* sessionSubtitle = "What Orvel said, and what it could not.";
inline constexpr const char* containsEyebrow = "What a notification may contain";
// Markdown with three paragraphs parted by blank lines, each opening with a bold sentence. It
// describes what the notifications do, so a change to their content or the addition of buttons has
// to be reflected here.
inline constexpr const char* contains =
    "**Counts, never content.** A notification is readable from a locked screen by whoever is holding the machine, "
    "and most of what Orvel holds is restricted. \"Two people are waiting on you\" is the shape of a day; who they "
    "are and what they want is the day itself, and it stays inside Orvel. That is why an interruption says only how "
    "loud it is and asks you to open the brief.\n\n"
    "**Nothing is invented to fill a silence.** A morning with nothing on it is not announced at all — Orvel "
    "interrupting to tell you that nothing needs you is the fastest way to teach you to ignore it. A morning Orvel "
    "could not see properly *is* announced, because that is worth knowing.\n\n"
    "**Nothing can be done from one.** There are no buttons on an Orvel notification. Anything with an effect goes "
    "through the approvals gate, where you can see what you are agreeing to.";
}  // namespace notification_pane_text

}  // namespace orvel
