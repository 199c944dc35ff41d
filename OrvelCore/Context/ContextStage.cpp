/*
 * Gives each context stage its number, its display name and a sentence on what it holds. The
 * number comes from the stage's place among the enum's cases, while the two texts come from
 * separate switches, so a new stage needs an entry in the header's case table and in both switches
 * here.
 */
#include "OrvelCore/Context/ContextStage.h"

namespace orvel {

// The case index starts at 0, hence the + 1: systemCore is 1 and narrative, at index 5, is 6.
// Inserting a stage in the middle raises the number of those after it.
int order(ContextStage stage) { return static_cast<int>(caseIndex(stage)) + 1; }

std::string displayName(ContextStage stage) {
    switch (stage) {
        case ContextStage::systemCore: return "System core";
        case ContextStage::liveState: return "Live state";
        case ContextStage::openLoops: return "Open loops";
        case ContextStage::recentEvents: return "Recent events";
        case ContextStage::relevantFacts: return "Relevant facts";
        case ContextStage::narrative: return "Narrative context";
        case ContextStage::sourceEvidence: return "Source evidence";
    }
    // Only a value outside the seven stages gets here.
    return {};
}

std::string purpose(ContextStage stage) {
    switch (stage) {
        case ContextStage::systemCore:
            return "The minimum Constitution, office charter, authority tier, and task instructions.";
        case ContextStage::liveState: return "The current request, the time, active jobs, and the newest signals.";
        case ContextStage::openLoops: return "Open decisions, unresolved approvals, blockers, and delegated tasks.";
        case ContextStage::recentEvents: return "A bounded recent window, filtered to the relevant office and topics.";
        case ContextStage::relevantFacts:
            return "Facts ranked by relevance, confidence, and how recently they were verified.";
        case ContextStage::narrative:
            return "Included only when meaning or family context materially affects the task.";
        case ContextStage::sourceEvidence: return "Enough of the source for the conclusion to be checked.";
    }
    return {};
}

}  // namespace orvel
