#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"

namespace orvel {

// The evening look at the next day: what the owner is committed to, what is
// due, and whether the sources it was read from could be trusted. Every
// reading is computed when asked; the brief is never stored.
struct TomorrowBrief {
    struct Commitment {
        std::string id;
        std::string title;
        Instant start;
        Instant end;
        bool isAllDay = false;  // all-day commitments count in no time reading
        Office office;
        Sensitivity sensitivity = Sensitivity::general;

        // Whole minutes from start to end, never below 0.
        int minutes() const;

        friend bool operator==(const Commitment&, const Commitment&) = default;
    };

    Instant date;
    Instant generatedAt;
    std::vector<Commitment> commitments;
    std::vector<std::string> dueTomorrow;
    std::vector<SourceHealth> sourceHealth;

    // The sources that are not healthy, in their order.
    std::vector<SourceHealth> unhealthySources() const;
    // The timed commitment that starts first (the first listed on a tie).
    std::optional<Commitment> firstCommitment() const;
    // Minutes the timed commitments cover, overlaps counted once.
    int committedMinutes() const;
    // The longest free stretch between timed commitments, in whole minutes.
    int longestGapMinutes() const;
    // Six committed hours or more.
    bool isHeavilyBooked() const { return committedMinutes() >= 360; }
    // One sentence for the owner; none for an empty day read from no
    // healthy source, so the screen never claims an empty day it did not see.
    std::optional<std::string> summary() const;

    friend bool operator==(const TomorrowBrief&, const TomorrowBrief&) = default;
};

}  // namespace orvel
