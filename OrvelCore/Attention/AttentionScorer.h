#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Attention/AttentionAssessment.h"
#include "OrvelCore/Attention/MatteringEvidence.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/Confidence.h"
#include "OrvelCore/Vocabulary/Freshness.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// Answers the attention questions for one item of the day from the facts
// given, and folds the answers into an assessment. A factor no fact speaks
// to stays unscored. The same input and date always give the same result.
class AttentionScorer {
public:
    // The facts about one item.
    struct Input {
        std::optional<Instant> deadline{};
        bool isPerishable = false;  // missing the moment cannot be undone
        bool blocksSomeone = false;
        std::optional<std::string> waitingParty{};  // who is waiting, by display name
        std::optional<Confidence> confidence{};     // how sure the reading of the item is
        std::optional<Freshness> freshness{};       // how current its source is
        bool isDuringProtectedTime = false;
        Sensitivity sensitivity = Sensitivity::general;  // travels with the input; never scored
        std::optional<MatteringEvidence> mattering{};

        friend bool operator==(const Input&, const Input&) = default;
    };

    // The factors the scorer never computes from its own fields: they come
    // only from the mattering evidence.
    static const std::vector<AttentionFactor>& notAssessed();

    AttentionAssessment assess(const Input& input, Instant now) const;
};

}  // namespace orvel
