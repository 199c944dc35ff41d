/*
 * Holds an item's factor scores with their composite, and reports which factors are missing.
 * unassessedFactors looks up each factor through score, and coverageNote turns the gaps into a
 * sentence. The codec stores the factors, composite, confidence and optional bundle as JSON.
 */
#include "OrvelCore/Attention/AttentionAssessment.h"

#include <algorithm>

#include "OrvelCore/Support/Json.h"

namespace orvel {

// Only the composite is clamped here; the factor scores are taken as given, in the order they
// arrive.
AttentionAssessment::AttentionAssessment(std::vector<AttentionFactorScore> f, double c, Confidence conf,
                                         std::optional<ContextBundleID> bundle)
    : factors(std::move(f)), composite(clampedUnitWeight(c)), assessmentConfidence(std::move(conf)),
      contextBundle(std::move(bundle)) {}

const std::vector<AttentionFactor>& AttentionAssessment::learnedFactors() {
    static const std::vector<AttentionFactor> learned{AttentionFactor::consequence,
                                                      AttentionFactor::constitutionalRelevance};
    return learned;
}

// Returns a copy, so the result outlives the assessment. If a factor appeared twice, the first
// entry would win.
std::optional<AttentionFactorScore> AttentionAssessment::score(AttentionFactor factor) const {
    for (const auto& s : factors)
        if (s.factor == factor) return s;
    return std::nullopt;
}

// Follows the order of allCases, not that of the stored scores.
std::vector<AttentionFactor> AttentionAssessment::unassessedFactors() const {
    std::vector<AttentionFactor> out;
    for (auto f : allCases<AttentionFactor>())
        if (!score(f)) out.push_back(f);
    return out;
}

std::string AttentionAssessment::coverageNote() const {
    const auto missing = unassessedFactors();
    if (missing.empty()) return "All seven factors were weighed.";
    std::string names;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) names += ", ";
        names += displayName(missing[i]);
    }
    // Urgency, reversibility and current context alone give "3 of 7 factors weighed." and four
    // names. The first number counts entries and the names come from lookups, so they add up to
    // seven only while each factor has at most one score. The literal 7, like the "seven" above,
    // has to change along with the enum.
    return std::to_string(factors.size()) + " of 7 factors weighed. Not assessed: " + names +
           " \u2014 nothing on record says anything about " + (missing.size() == 1 ? "that one" : "those") +
           " for this item, and a guessed number would look like rigour without being any.";
}

// Tests for the same two factors that learnedFactors lists; a change to one needs the other
// changed too.
bool AttentionAssessment::weighedWhatMatters() const {
    return std::any_of(factors.begin(), factors.end(), [](const AttentionFactorScore& s) {
        return s.factor == AttentionFactor::consequence || s.factor == AttentionFactor::constitutionalRelevance;
    });
}

Json Codec<AttentionAssessment>::encode(const AttentionAssessment& value) {
    Json j = Json::object();
    j["factors"] = orvel::encode(value.factors);
    j["composite"] = orvel::encode(value.composite);
    j["assessmentConfidence"] = orvel::encode(value.assessmentConfidence);
    putOptional(j, "contextBundle", value.contextBundle);
    return j;
}

// Fills the fields directly instead of using the clamping constructor, so a stored composite comes
// back exactly as decoded.
AttentionAssessment Codec<AttentionAssessment>::decode(const Decoder& decoder) {
    AttentionAssessment a;
    a.factors = decoder.required<std::vector<AttentionFactorScore>>("factors");
    a.composite = decoder.required<double>("composite");
    a.assessmentConfidence = decoder.required<Confidence>("assessmentConfidence");
    a.contextBundle = decoder.optional<ContextBundleID>("contextBundle");
    return a;
}

}  // namespace orvel
