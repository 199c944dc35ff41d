#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Attention/AttentionFactorScore.h"
#include "OrvelCore/Attention/LevelCorrection.h"
#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Interruptions/RuleCitation.h"
#include "OrvelCore/People/Significance.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// The weight the owner stated for what an item belongs to: an office, or a
// project that inherits its office's weight.
struct StatedWeight {
    std::string subject{};  // the office's name, or the project's title when inherited
    Significance significance = Significance::substantial;
    std::optional<std::string> inheritedFrom{};  // the office whose weight the subject inherits

    // "You weighed Acme as Defining." or "You weighed Acme as Defining, and
    // Launch is its work."
    std::string sentence() const;

    friend bool operator==(const StatedWeight&, const StatedWeight&) = default;
};

// A person on the item for whom the owner stated a standing.
struct StatedPerson {
    std::string name{};
    StatedStanding standing{};
    Sensitivity sensitivity = Sensitivity::general;  // of the person's record

    // "You said Ana is my co-founder, and Defining." or "You said Ana is
    // Defining."; none when the standing carries no weight.
    std::optional<std::string> sentence() const;

    friend bool operator==(const StatedPerson&, const StatedPerson&) = default;
};

// How much of this week's visible calendar the item's office took.
struct ObservedShare {
    std::string officeName{};
    int minutes = 0;       // the office's committed minutes this week
    int totalMinutes = 0;  // all committed minutes this week

    // Only for a share of at least half or at most a twentieth of a
    // positive total.
    std::optional<std::string> sentence() const;

    friend bool operator==(const ObservedShare&, const ObservedShare&) = default;
};

// A one-step move of an item's interruption level, with the sentence that
// explains it.
struct MatteringLift {
    InterruptionLevel from = InterruptionLevel::routine;
    InterruptionLevel to = InterruptionLevel::routine;
    std::string because{};

    friend bool operator==(const MatteringLift&, const MatteringLift&) = default;
};

// What the owner has stated and done that bears on one item: the weight of
// what it belongs to, the people on it, the office's standing rule, past
// promotions and demotions, and the office's observed share of the week.
// Consequence and constitutional relevance are read only from this.
struct MatteringEvidence {
    // The corrections signal at which corrections alone move a level.
    static constexpr double liftThreshold = 1.5;

    std::optional<StatedWeight> stakes{};
    std::vector<StatedPerson> people{};  // in the gatherer's order
    std::optional<RuleCitation> quotedRule{};
    std::vector<LevelCorrection> corrections{};
    std::optional<ObservedShare> observed{};

    // No stakes, no people, no rule, no corrections, nothing observed.
    static MatteringEvidence none() { return {}; }

    std::optional<AttentionFactorScore> consequence(Instant now) const;
    std::optional<AttentionFactorScore> constitutionalRelevance(Instant now) const;
    // The highest sensitivity among the weighted people; none without any.
    std::optional<Sensitivity> quotedSensitivity() const;
    // One step up or down when corrections or the strongest stated weight
    // call for it and the level can move that way.
    std::optional<MatteringLift> lift(InterruptionLevel level, Instant now) const;

    // The owner's promotions and demotions summed with their ages.
    double correctionsSignal(Instant now) const;
    // "You have promoted this twice, most recently today." and so on; only
    // when the signal is at least 0.5 either way.
    std::optional<std::string> correctionsSentence(Instant now) const;

    friend bool operator==(const MatteringEvidence&, const MatteringEvidence&) = default;
};

// Back burner 0.2, substantial 0.55, defining 0.9.
double significanceWeight(Significance significance);

}  // namespace orvel
