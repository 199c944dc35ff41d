#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Attention/AttentionFactor.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Confidence.h"

namespace orvel {

// The answer to one attention question: how strongly the factor calls for
// the owner's attention (0...1), why, and, for factors read from what the
// owner stated, how sure that reading is.
struct AttentionFactorScore {
    AttentionFactor factor = AttentionFactor::urgency;
    double weight = 0;
    std::string note;
    std::optional<Confidence> confidence;

    AttentionFactorScore() = default;
    // The weight is clamped into 0...1 (a weight that is not a number counts
    // as 0). Stored scores are read back as they stand.
    AttentionFactorScore(AttentionFactor factor, double weight, std::string note,
                         std::optional<Confidence> confidence = std::nullopt);

    // A score is known by the factor it answers.
    AttentionFactor id() const { return factor; }

    friend bool operator==(const AttentionFactorScore&, const AttentionFactorScore&) = default;
};

// 0 or less → 0, above 1 → 1, not a number → 0.
double clampedUnitWeight(double weight);

template <>
struct Codec<AttentionFactorScore> {
    static Json encode(const AttentionFactorScore& value);
    static AttentionFactorScore decode(const Decoder& decoder);
};

}  // namespace orvel
