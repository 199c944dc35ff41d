/*
 * Gives each attention factor its two owner-facing texts, a short name and the question it
 * answers. AttentionAssessment::coverageNote joins the names into its sentence, so they must read
 * well in a comma-separated list.
 */
#include "OrvelCore/Attention/AttentionFactor.h"

namespace orvel {

std::string displayName(AttentionFactor factor) {
    // There is no default case, so a compiler that checks enum switches can warn when a new factor
    // lacks a name.
    switch (factor) {
        case AttentionFactor::urgency: return "Urgency";
        case AttentionFactor::consequence: return "Consequence";
        case AttentionFactor::constitutionalRelevance: return "Constitutional relevance";
        case AttentionFactor::reversibility: return "Reversibility";
        case AttentionFactor::dependency: return "Dependency / blocker";
        case AttentionFactor::confidence: return "Confidence";
        case AttentionFactor::currentContext: return "Current context";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer; the
    // caller then gets an empty string.
    return {};
}

std::string question(AttentionFactor factor) {
    switch (factor) {
        case AttentionFactor::urgency: return "When does this become costly if ignored?";
        case AttentionFactor::consequence: return "What is the cost or opportunity if this goes wrong or right?";
        case AttentionFactor::constitutionalRelevance:
            return "Does this materially touch what you have said matters most?";
        case AttentionFactor::reversibility: return "Can this safely wait or be undone?";
        case AttentionFactor::dependency: return "Is someone or something unable to proceed without this?";
        case AttentionFactor::confidence: return "How sure is Orvel that its interpretation is correct?";
        case AttentionFactor::currentContext:
            return "Where are you, what are you doing, and what should be protected right now?";
    }
    return {};
}

}  // namespace orvel
