#pragma once

#include <string_view>
#include <vector>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/OrvelEvent.h"

namespace orvel {

// One promotion or demotion of a brief item by the owner, read back from
// the journal. It counts for less as it ages: its weight halves every
// `halfLifeInDays`.
struct LevelCorrection {
    enum class Direction { up, down };

    static constexpr double halfLifeInDays = 30;
    // The journal action of the brief's level override.
    static constexpr std::string_view auditAction = "brief.reclassify";

    Direction direction = Direction::up;
    Instant at{};

    // 2^(-days/30) with the days from `at` to `now`; a correction dated
    // after `now` counts in full.
    double weight(Instant now) const;

    // The corrections among the events, in event order: correction events
    // whose audit result reads "<level> → <other level>", or, without that
    // audit, whose brief-item summary starts "Promoted " or "Demoted ".
    static std::vector<LevelCorrection> read(const std::vector<OrvelEvent>& events);

    friend bool operator==(const LevelCorrection&, const LevelCorrection&) = default;
};

// The sum of +weight for each promotion and -weight for each demotion.
double correctionsSignal(const std::vector<LevelCorrection>& corrections, Instant now);

}  // namespace orvel
