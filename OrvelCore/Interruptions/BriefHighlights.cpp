/*
 * Formats the focus time, works out the countdown to the next commitment and converts the
 * highlights to and from JSON. The four counts are required when read back, while title, time and
 * detail of the next commitment are optional one by one, so a title may come without a time.
 */
#include "OrvelCore/Interruptions/BriefHighlights.h"

#include <cmath>
#include <limits>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Saturating.h"

namespace orvel {

std::string BriefHighlights::focusDescription() const {
    int m = focusMinutes;
    // Zero and negative minutes both show as a dash.
    if (m < 1) return "\u2014";
    if (m < 60) return std::to_string(m) + "m";
    // 90 gives 90 / 60 = 1 and 90 % 60 = 30, so "1h 30m"; 120 leaves no remainder and becomes
    // "2h".
    if (m % 60 != 0) return std::to_string(m / 60) + "h " + std::to_string(m % 60) + "m";
    return std::to_string(m / 60) + "h";
}

std::optional<int> BriefHighlights::minutesUntilNext(Instant from) const {
    if (!nextAt) return std::nullopt;
    const auto minutes = saturatingMinutes<int>(*nextAt - from);
    // 30 seconds after the start is cut to 0 and still reported; 60 seconds after it is -1 and
    // becomes absent.
    if (minutes < 0) return std::nullopt;
    return minutes;
}

Json Codec<BriefHighlights>::encode(const BriefHighlights& value) {
    Json out = Json::object();
    out["meetingsLeft"] = value.meetingsLeft;
    out["peopleWaiting"] = value.peopleWaiting;
    out["dueToday"] = value.dueToday;
    out["focusMinutes"] = value.focusMinutes;
    putOptional(out, "nextTitle", value.nextTitle);
    putOptional(out, "nextAt", value.nextAt);
    putOptional(out, "nextDetail", value.nextDetail);
    return out;
}

BriefHighlights Codec<BriefHighlights>::decode(const Decoder& decoder) {
    // Designated initialisers have to follow the declaration order of the struct's fields.
    return BriefHighlights{
        .meetingsLeft = decoder.required<std::int32_t>("meetingsLeft"),
        .peopleWaiting = decoder.required<std::int32_t>("peopleWaiting"),
        .dueToday = decoder.required<std::int32_t>("dueToday"),
        .focusMinutes = decoder.required<std::int32_t>("focusMinutes"),
        .nextTitle = decoder.optional<std::string>("nextTitle"),
        .nextAt = decoder.optional<Instant>("nextAt"),
        .nextDetail = decoder.optional<std::string>("nextDetail"),
    };
}

}  // namespace orvel
