/*
 * Holds the fixed facts about each selectable Claude model: its label, description, context window
 * and prices. Each function is a plain lookup with no shared state, so a new model needs an entry
 * in each of them.
 */
#include "OrvelIntelligence/Providers/ClaudeModel.h"

namespace orvel {

std::string displayName(ClaudeModel model) {
    switch (model) {
        case ClaudeModel::opus5: return "Claude Opus 5";
        case ClaudeModel::sonnet5: return "Claude Sonnet 5";
        case ClaudeModel::haiku45: return "Claude Haiku 4.5";
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::string summary(ClaudeModel model) {
    switch (model) {
        case ClaudeModel::opus5: return "Strongest reasoning. $5 / $25 per million tokens.";
        case ClaudeModel::sonnet5: return "Fast and capable. $3 / $15 per million tokens.";
        case ClaudeModel::haiku45: return "Cheapest and quickest. $1 / $5 per million tokens.";
    }
    return {};
}

// A model not named here gets the larger window.
std::int64_t contextWindowTokens(ClaudeModel model) { return model == ClaudeModel::haiku45 ? 200'000 : 1'000'000; }

// Must agree with the dollar amounts in summary: 500 cents is the $5 shown for opus5.
std::int64_t inputPrice(ClaudeModel model) {
    switch (model) {
        case ClaudeModel::opus5: return 500;
        case ClaudeModel::sonnet5: return 300;
        case ClaudeModel::haiku45: return 100;
    }
    return 0;
}

std::int64_t outputPrice(ClaudeModel model) {
    switch (model) {
        case ClaudeModel::opus5: return 2500;
        case ClaudeModel::sonnet5: return 1500;
        case ClaudeModel::haiku45: return 500;
    }
    return 0;
}

}  // namespace orvel
