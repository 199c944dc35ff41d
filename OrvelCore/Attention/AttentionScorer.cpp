/*
 * Scores an item on up to seven attention factors and averages them into a composite. assess adds
 * a score for each factor the input speaks to and leaves the others out, so a gap does not count
 * as zero. Reversibility and current context are always scored; the rest depend on the input. How
 * many scores there are, and how sure the stated ones are, then decides the confidence of the
 * whole assessment.
 */
#include "OrvelCore/Attention/AttentionScorer.h"

#include <cmath>

namespace orvel {

namespace {

AttentionFactorScore urgency(Instant deadline, Instant now) {
    // The difference is in seconds. A deadline equal to now gives 0 hours, which counts as inside
    // the hour and not as overdue.
    const double hours = (deadline - now) / 3600;
    if (hours < 0) {
        const auto overdueHours = static_cast<long long>(std::trunc(-hours));
        if (overdueHours < 24) return {AttentionFactor::urgency, 1.0, "Already past due."};
        // Whole days only: 50 hours overdue gives 50 / 24 = 2, "Past due by 2 days."
        const auto days = overdueHours / 24;
        return {AttentionFactor::urgency, 1.0,
                "Past due by " + std::to_string(days) + (days == 1 ? " day." : " days.")};
    }
    if (hours < 1) return {AttentionFactor::urgency, 0.95, "Inside the hour."};
    if (hours < 4)
        return {AttentionFactor::urgency, 0.75,
                "Within " + std::to_string(static_cast<int>(std::trunc(hours))) + " hours."};
    if (hours < 24) return {AttentionFactor::urgency, 0.5, "Later today."};
    if (hours < 72) return {AttentionFactor::urgency, 0.3, "Within a few days."};
    return {AttentionFactor::urgency, 0.1, "Not for a while."};
}

bool isCurrent(const std::optional<Freshness>& freshness) {
    // An item with no freshness on record counts as current.
    return !freshness || freshness->isTrustworthyAsCurrent();
}

std::optional<AttentionFactorScore> confidenceScore(const std::optional<Confidence>& confidence,
                                                    const std::optional<Freshness>& freshness) {
    if (!confidence) return std::nullopt;
    // The weight rises as confidence falls, because doubt is itself a reason to look. An unknown
    // band gives no score, so the factor shows up among the unassessed ones.
    switch (confidence->band) {
        case Confidence::Band::unknown: return std::nullopt;
        case Confidence::Band::low:
            return AttentionFactorScore(
                AttentionFactor::confidence, 0.8,
                "Orvel is unsure it understood this. That is a reason to check it, not to hide it.");
        case Confidence::Band::medium:
            return AttentionFactorScore(AttentionFactor::confidence, 0.5,
                                        "Orvel is only fairly sure it read this correctly \u2014 worth a look.");
        case Confidence::Band::high:
            // Staleness matters only for the high band: it lifts the weight from 0.15 to 0.5, the
            // same as a medium reading.
            if (!isCurrent(freshness))
                return AttentionFactorScore(AttentionFactor::confidence, 0.5,
                                            "Read correctly, but the source is not current.");
            return AttentionFactorScore(AttentionFactor::confidence, 0.15,
                                        "Orvel is confident it read this correctly.");
    }
    return std::nullopt;
}

// The cap follows how many factors were scored; a weaker stated confidence
// behind one of them wins over the cap.
Confidence assessmentConfidence(const std::vector<AttentionFactorScore>& scores) {
    const auto n = scores.size();
    // Two scores, the fewest assess produces, cap at low; three cap at medium, and four or more at
    // high.
    const auto cap = n <= 2 ? Confidence::Band::low : n == 3 ? Confidence::Band::medium : Confidence::Band::high;
    const Confidence* weakest = nullptr;
    // The strict comparison keeps the first of equally weak scores. The scores made in
    // confidenceScore carry no confidence of their own, so they add to the count but are never the
    // weakest.
    for (const auto& s : scores)
        if (s.confidence && (!weakest || s.confidence->band < weakest->band)) weakest = &*s.confidence;
    // With five scores the cap is high, so a medium confidence behind one of them is returned
    // whole. With three, the cap is already medium and is used instead. This relies on Band being
    // ordered from weakest to strongest.
    if (!weakest || weakest->band >= cap) return Confidence(cap);
    return *weakest;
}

}  // namespace

const std::vector<AttentionFactor>& AttentionScorer::notAssessed() {
    static const std::vector<AttentionFactor> factors{AttentionFactor::constitutionalRelevance,
                                                      AttentionFactor::consequence};
    return factors;
}

AttentionAssessment AttentionScorer::assess(const Input& input, Instant now) const {
    // The scores are added in AttentionFactor order, which the assessment's list promises; a new
    // factor must be inserted at its place in that order.
    std::vector<AttentionFactorScore> scores;
    if (input.deadline) scores.push_back(urgency(*input.deadline, now));
    // Without mattering, or when it yields no score, consequence and constitutional relevance stay
    // unassessed.
    if (input.mattering) {
        if (auto s = input.mattering->consequence(now)) scores.push_back(std::move(*s));
        if (auto s = input.mattering->constitutionalRelevance(now)) scores.push_back(std::move(*s));
    }
    if (input.isPerishable)
        scores.emplace_back(AttentionFactor::reversibility, 0.8,
                            "The moment passes rather than slips \u2014 missing it cannot be undone.");
    else
        scores.emplace_back(AttentionFactor::reversibility, 0.25, "Can be done later without losing the chance.");
    if (input.blocksSomeone)
        scores.emplace_back(AttentionFactor::dependency, 0.85,
                            input.waitingParty ? *input.waitingParty + " is waiting on you."
                                               : std::string("Someone is waiting on you."));
    if (auto s = confidenceScore(input.confidence, input.freshness)) scores.push_back(std::move(*s));
    if (input.isDuringProtectedTime)
        scores.emplace_back(AttentionFactor::currentContext, 0.2,
                            "You are in something right now. This can wait for the gap.");
    else
        scores.emplace_back(AttentionFactor::currentContext, 0.5, "Nothing is being protected at the moment.");

    double sum = 0;
    for (const auto& s : scores) sum += s.weight;
    // The list cannot be empty, since two factors are always added. With no other input, 0.25 and
    // 0.5 average to 0.375; a deadline two hours away adds 0.75 and brings it to 1.5 / 3 = 0.5.
    const double composite = sum / static_cast<double>(scores.size());
    // Has to be worked out before scores is moved into the result.
    auto confidence = assessmentConfidence(scores);
    return AttentionAssessment(std::move(scores), composite, std::move(confidence));
}

}  // namespace orvel
