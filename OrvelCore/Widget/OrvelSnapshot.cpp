/*
 * Condenses a brief into the widget's record, carries that record through JSON, and words its age
 * and focus time. fromBrief copies the values as of one moment, encoded writes them as text, and
 * decoded rebuilds a whole record or returns nothing. Dates are written in whole seconds, so a
 * snapshot holding a sub-second time does not compare equal after the round trip.
 */
#include "OrvelCore/Widget/OrvelSnapshot.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "OrvelCore/Interruptions/DailyBrief.h"
#include "OrvelCore/Interruptions/FocusSession.h"

namespace orvel {

namespace {

// Whole seconds since the epoch, rounded down (a fraction is dropped).
std::int64_t wholeSeconds(Instant t) {
    const auto micros = t.microseconds();
    // Integer division cuts toward zero, so times before the epoch are rounded on their magnitude:
    // -1500000 becomes -(2499999 / 1000000), which is -2.
    return micros >= 0 ? micros / 1000000 : -((-micros + 999999) / 1000000);
}

}  // namespace

std::string snapshotDateText(Instant t) {
    auto text = Instant::fromMicroseconds(wholeSeconds(t) * 1000000).iso8601();  // "...T09:30:00.000000Z"
    const auto dot = text.find('.');
    if (dot != std::string::npos) text = text.substr(0, dot) + "Z";
    return text;
}

// Index 19 is the character just after the seconds, where a fraction would start; the size check
// also keeps that access in range.
std::optional<Instant> parseSnapshotDate(std::string_view text) {
    // "YYYY-MM-DDTHH:MM:SS" then "Z" or "±HH:MM"; a fraction is refused.
    if (text.size() < 20 || text[19] == '.' || text[19] == ',') return std::nullopt;
    return Instant::parseISO8601(text);
}

OrvelSnapshot OrvelSnapshot::fromBrief(const DailyBrief& brief, std::int64_t overdue,
                                       const std::optional<FocusSession>& holding, Instant at) {
    OrvelSnapshot s;
    s.capturedAt = at;
    // A brief without highlights leaves these four counts at zero and the next commitment empty.
    if (brief.highlights) {
        const auto& h = *brief.highlights;
        s.meetingsLeft = h.meetingsLeft;
        s.peopleWaiting = h.peopleWaiting;
        s.dueToday = h.dueToday;
        s.focusMinutes = h.focusMinutes;
        s.nextTitle = h.nextTitle;
        s.nextAt = h.nextAt;
    }
    s.overdue = overdue;
    s.opening = brief.openingLine;
    for (const auto& health : brief.unhealthySources()) s.unavailableSources.push_back(health.sourceName);
    // The planned end is stored rather than a flag, so isHoldingFocus can tell later, from this
    // record alone, that the block is over.
    if (holding && holding->isRunning(at)) s.focusUntil = holding->plannedEnd();
    return s;
}

std::string OrvelSnapshot::age(Instant at) const {
    const double seconds = at - capturedAt;
    // Whole minutes, cut toward zero; far-off times saturate.
    const double minutes = std::trunc(seconds / 60);
    // The limits are applied before the cast, because converting a double outside the integer's
    // range is undefined.
    const std::int64_t n = minutes > 9e15 ? static_cast<std::int64_t>(9e15)
                           : minutes < -9e15 ? static_cast<std::int64_t>(-9e15)
                                             : static_cast<std::int64_t>(minutes);
    // A capture time in the future gives a negative count and also reads "just now", as does an
    // age of 119 seconds.
    if (n < 2) return "just now";
    if (n <= 59) return std::to_string(n) + " min ago";
    // Larger units are cut, not rounded: 1439 minutes is "23h ago" and 2879 is "1d ago".
    if (n <= 1439) return std::to_string(n / 60) + "h ago";
    return std::to_string(n / 1440) + "d ago";
}

std::string OrvelSnapshot::focusDescription() const {
    const auto m = focusMinutes;
    if (m <= 0) return "\u2014";
    if (m < 60) return std::to_string(m) + "m";
    // Whole hours drop the minutes, so 120 gives "2h" while 95 gives "1h 35m".
    if (m % 60 == 0) return std::to_string(m / 60) + "h";
    return std::to_string(m / 60) + "h " + std::to_string(m % 60) + "m";
}

std::string OrvelSnapshot::encoded() const {
    // ordered_json keeps the keys in the order they are added; the plain json type would sort
    // them.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["capturedAt"] = snapshotDateText(capturedAt);
    out["meetingsLeft"] = meetingsLeft;
    out["peopleWaiting"] = peopleWaiting;
    out["dueToday"] = dueToday;
    out["focusMinutes"] = focusMinutes;
    out["overdue"] = overdue;
    // An empty optional leaves its key out instead of writing null; decoded accepts either.
    if (nextTitle) out["nextTitle"] = *nextTitle;
    if (nextAt) out["nextAt"] = snapshotDateText(*nextAt);
    if (opening) out["opening"] = *opening;
    out["unavailableSources"] = unavailableSources;
    if (focusUntil) out["focusUntil"] = snapshotDateText(*focusUntil);
    // Text that is not valid UTF-8 is written with U+FFFD in its place.
    return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<OrvelSnapshot> OrvelSnapshot::decoded(std::string_view text) {
    // With exceptions turned off by the last argument, a syntax error yields a discarded value,
    // tested next.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;

    // A signed 64-bit integer; a number past that range is of the wrong
    // type, never a count wrapped round.
    auto integer = [&](const char* key) -> std::optional<std::int64_t> {
        auto it = json.find(key);
        if (it == json.end() || !it->is_number_integer()) return std::nullopt;
        // The parser holds non-negative whole numbers as unsigned, so the range is checked before
        // the signed read: 9223372036854775808 is refused.
        if (it->is_number_unsigned() &&
            it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return it->get<std::int64_t>();
    };
    auto date = [&](const char* key) -> std::optional<Instant> {
        auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
        return parseSnapshotDate(it->get_ref<const std::string&>());
    };
    // An optional key: missing or null is absent; anything else must be of its type.
    auto present = [&](const char* key) {
        auto it = json.find(key);
        return it != json.end() && !it->is_null();
    };

    // Fields are filled in as checks pass, but a later failure returns nothing, so a half-read
    // snapshot never gets out.
    OrvelSnapshot s;
    auto captured = date("capturedAt");
    auto meetings = integer("meetingsLeft");
    auto waiting = integer("peopleWaiting");
    auto due = integer("dueToday");
    auto focus = integer("focusMinutes");
    auto overdue = integer("overdue");
    if (!captured || !meetings || !waiting || !due || !focus || !overdue) return std::nullopt;
    s.capturedAt = *captured;
    s.meetingsLeft = *meetings;
    s.peopleWaiting = *waiting;
    s.dueToday = *due;
    s.focusMinutes = *focus;
    s.overdue = *overdue;

    auto sources = json.find("unavailableSources");
    if (sources == json.end() || !sources->is_array()) return std::nullopt;
    for (const auto& name : *sources) {
        if (!name.is_string()) return std::nullopt;
        s.unavailableSources.push_back(name.get<std::string>());
    }
    for (auto [key, field] : {std::pair{"nextTitle", &s.nextTitle}, std::pair{"opening", &s.opening}}) {
        if (!present(key)) continue;
        const auto& value = json.at(key);
        if (!value.is_string()) return std::nullopt;
        *field = value.get<std::string>();
    }
    for (auto [key, field] : {std::pair{"nextAt", &s.nextAt}, std::pair{"focusUntil", &s.focusUntil}}) {
        if (!present(key)) continue;
        // date gives nothing for an absent key and a bad one alike, so present has to rule out
        // absence first.
        auto parsed = date(key);
        if (!parsed) return std::nullopt;
        *field = *parsed;
    }
    return s;
}

}  // namespace orvel
