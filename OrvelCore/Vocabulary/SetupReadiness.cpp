/*
 * Sorts the states found for the setup steps and answers questions about them. The constructor
 * fixes order and uniqueness once, and the later filters walk that list, so their results come out
 * in order of payoff too. Dormancy and the coverage sentence build on those lookups.
 */
#include "OrvelCore/Vocabulary/SetupReadiness.h"

namespace orvel {

SetupReadiness::SetupReadiness(const std::vector<SetupStepState>& states, Instant checkedAt) : checkedAt_(checkedAt) {
    for (auto step : inOrderOfPayoff()) {
        // Stopping at the first match drops later duplicates: two calendar states leave only the
        // earlier one.
        for (const auto& s : states) {
            if (s.step() == step) {
                states_.push_back(s);
                break;
            }
        }
    }
}

std::optional<SetupStepState> SetupReadiness::state(SetupStep step) const {
    for (const auto& s : states_)
        if (s.step() == step) return s;
    return std::nullopt;
}

std::vector<SetupStepState> SetupReadiness::required() const {
    std::vector<SetupStepState> out;
    for (const auto& s : states_)
        if (isRequired(s.step())) out.push_back(s);
    return out;
}

std::vector<SetupStepState> SetupReadiness::optional() const {
    std::vector<SetupStepState> out;
    for (const auto& s : states_)
        if (!isRequired(s.step())) out.push_back(s);
    return out;
}

std::vector<SetupStepState> SetupReadiness::outstandingRequired() const {
    std::vector<SetupStepState> out;
    for (const auto& s : states_)
        if (isRequired(s.step()) && !s.isDone()) out.push_back(s);
    return out;
}

std::optional<SetupStep> SetupReadiness::dormancy(SetupStep step) const {
    auto own = state(step);
    // A step that is absent or not done is simply unfinished, so dormancy is not reported for it.
    if (!own || !own->isDone()) return std::nullopt;
    if (waitsOn(step) != SetupStep::calendar) return std::nullopt;
    auto calendar = state(SetupStep::calendar);
    // An absent, undone or unreadable calendar all count as missing. Companies done with an
    // unreadable calendar therefore gives calendar.
    if (!calendar || !calendar->isDone()) return SetupStep::calendar;
    return std::nullopt;
}

std::string SetupReadiness::coverageSentence() const {
    int answered = 0, unreadable = 0, total = 0;
    // The total counts required steps that have a state, not all required steps. One done, one not
    // done and one unreadable give "1 of 3 answered. 1 Orvel could not read."
    for (const auto& s : required()) {
        ++total;
        if (s.finding().isDone()) ++answered;
        if (s.finding().isUnknown()) ++unreadable;
    }
    auto sentence = std::to_string(answered) + " of " + std::to_string(total) + " answered.";
    if (unreadable > 0) sentence += " " + std::to_string(unreadable) + " Orvel could not read.";
    return sentence;
}

}  // namespace orvel
