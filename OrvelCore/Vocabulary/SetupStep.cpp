/*
 * Holds the fixed facts about each setup step: its order, its title, what it brings, whether it is
 * required and which step it depends on. SetupReadiness uses the order to sort its states,
 * isRequired to divide them and waitsOn to find finished steps that have no effect yet. The texts
 * are plain constants, so nothing here looks at the owner's actual progress.
 */
#include "OrvelCore/Vocabulary/SetupStep.h"

namespace orvel {

// The order comes from the enum's list of cases, so moving an entry there also changes the order
// in which SetupReadiness keeps its states.
std::vector<SetupStep> inOrderOfPayoff() { return allCases<SetupStep>(); }

std::string title(SetupStep step) {
    switch (step) {
        case SetupStep::calendar: return "Connect a calendar";
        case SetupStep::companies: return "Name your companies, and weigh them";
        case SetupStep::officeHours: return "State your office hours";
        case SetupStep::people: return "Say who matters, and how much";
        case SetupStep::slack: return "Connect Slack";
        case SetupStep::email: return "Connect a mailbox";
        case SetupStep::notifications: return "Let Orvel speak up";
    }
    return {};
}

// Describes the benefit of finishing the step; dormantSentence is the counterpart for a finished
// step that is still waiting.
std::string switchesOn(SetupStep step) {
    switch (step) {
        case SetupStep::calendar:
            return "The brief, tomorrow, the week, focus windows, and the dossier that appears fifteen minutes "
                   "before a meeting. Nothing else on this list does very much without it.";
        case SetupStep::companies:
            return "Two of the three cross-company conflict checks, which do not run at all until something carries "
                   "a weight \u2014 and the order the brief puts things in, because a company's weight is what the "
                   "consequence factor is computed from.";
        case SetupStep::officeHours:
            return "Which gaps in the day Orvel calls focus time, and the hours it is allowed to interrupt you in "
                   "\u2014 one sentence sets both. Until you write one it assumes 8am to 6pm and says so.";
        case SetupStep::people:
            return "A relationship beside a name on the meeting card, and the second of the two attention factors, "
                   "which is computed from the standings of the people an item is about and stays omitted while "
                   "nobody has one.";
        case SetupStep::slack:
            return "Who is waiting on a reply, in the brief and on a person's card. Slack reads nothing at all until "
                   "you switch a conversation on, which is the permission.";
        case SetupStep::email:
            return "Mail from senders you name, headers only, never marked read. An empty list of senders opens no "
                   "connection at all.";
        case SetupStep::notifications:
            return "Orvel speaking up rather than waiting to be opened. Without it a fortnight in which nothing "
                   "reached you looks exactly like a fortnight in which nothing needed you.";
    }
    // A fallback for values outside the enum, as each named step has returned its text by now.
    return {};
}

// Moving a step between the two groups changes the coverage total and which steps can hold up
// isFinished().
bool isRequired(SetupStep step) {
    switch (step) {
        case SetupStep::calendar:
        case SetupStep::companies:
        case SetupStep::officeHours:
        case SetupStep::people: return true;
        case SetupStep::slack:
        case SetupStep::email:
        case SetupStep::notifications: return false;
    }
    return false;
}

// Only direct dependence on the calendar is expressed here. SetupReadiness::dormancy compares the
// answer with calendar, so a step made to wait on something else would not be reported as dormant
// without a change there.
std::optional<SetupStep> waitsOn(SetupStep step) {
    switch (step) {
        case SetupStep::companies:
        case SetupStep::officeHours:
        case SetupStep::people: return SetupStep::calendar;
        // Covers the calendar itself, which waits on nothing, and the three optional steps. A
        // newly added step also lands here until it gets its own case.
        default: return std::nullopt;
    }
}

// Has a sentence for the same three steps that waitsOn names, so a step added to one switch needs
// adding to the other. The answer depends on the step alone; whether it is dormant at present is
// for SetupReadiness::dormancy to decide.
std::optional<std::string> dormantSentence(SetupStep step) {
    switch (step) {
        case SetupStep::companies:
            return "Both checks this switches on read your calendar, so they stay quiet until one is connected.";
        case SetupStep::officeHours:
            return "The windows these hours shape are cut out of your calendar, so nothing moves until one is "
                   "connected.";
        case SetupStep::people:
            return "The card this appears on is drawn before a meeting, so nothing shows it until a calendar is "
                   "connected.";
        default: return std::nullopt;
    }
}

}  // namespace orvel
