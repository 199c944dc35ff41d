#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The counts shown at the top of the brief and in the desktop widget.
struct BriefHighlights {
    int meetingsLeft = 0;
    int peopleWaiting = 0;
    int dueToday = 0;
    int focusMinutes = 0;
    std::optional<std::string> nextTitle{};
    std::optional<Instant> nextAt{};
    std::optional<std::string> nextDetail{};

    // No meetings left, nobody waiting, nothing due (focus time and the next
    // commitment play no part).
    bool isQuiet() const { return meetingsLeft == 0 && peopleWaiting == 0 && dueToday == 0; }
    // "—", "45m", "1h 30m", "2h".
    std::string focusDescription() const;
    // Whole minutes until `nextAt`, cut toward zero; absent without a next
    // commitment or once it started a minute or more ago.
    std::optional<int> minutesUntilNext(Instant from) const;

    friend bool operator==(const BriefHighlights&, const BriefHighlights&) = default;
};

template <>
struct Codec<BriefHighlights> {
    static Json encode(const BriefHighlights& value);
    static BriefHighlights decode(const Decoder& decoder);
};

}  // namespace orvel
