#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Attention/AttentionFactor.h"
#include "OrvelCore/Attention/AttentionFactorScore.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Confidence.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// The scored attention factors of one item, folded into a composite weight.
// A factor nothing on record speaks to is left unscored, never guessed.
struct AttentionAssessment {
    std::vector<AttentionFactorScore> factors;  // in AttentionFactor order, at most one each
    double composite = 0;
    Confidence assessmentConfidence;
    std::optional<ContextBundleID> contextBundle;

    AttentionAssessment() = default;
    // The composite is clamped into 0...1 like a factor weight.
    AttentionAssessment(std::vector<AttentionFactorScore> factors, double composite, Confidence assessmentConfidence,
                        std::optional<ContextBundleID> contextBundle = std::nullopt);

    // The factors read only from what the owner has stated.
    static const std::vector<AttentionFactor>& learnedFactors();

    // The first score for the factor, if any.
    std::optional<AttentionFactorScore> score(AttentionFactor factor) const;
    // Factors without a score, in their fixed order.
    std::vector<AttentionFactor> unassessedFactors() const;
    // One sentence naming what was not weighed.
    std::string coverageNote() const;
    // A consequence or constitutional-relevance score is present.
    bool weighedWhatMatters() const;

    friend bool operator==(const AttentionAssessment&, const AttentionAssessment&) = default;
};

template <>
struct Codec<AttentionAssessment> {
    static Json encode(const AttentionAssessment& value);
    static AttentionAssessment decode(const Decoder& decoder);
};

}  // namespace orvel
