#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Support/Instant.h"

namespace orvel {

struct DailyBrief;
class FocusSession;

// The small record the desktop widget draws from: the day's counts, the next
// commitment, the opening line, the sources the brief could not read and the
// running focus block, distilled from a brief by the app and written to
// "today.json" for the widget to read.
//
// Its JSON form is one object keyed by the field names; dates are written in
// UTC with "Z" and whole seconds. Reading accepts "Z" or a numeric offset and
// refuses a fractional second, a missing required key or a wrong type.
struct OrvelSnapshot {
    Instant capturedAt{};
    std::int64_t meetingsLeft = 0;
    std::int64_t peopleWaiting = 0;
    std::int64_t dueToday = 0;
    std::int64_t focusMinutes = 0;
    std::int64_t overdue = 0;
    std::optional<std::string> nextTitle{};
    std::optional<Instant> nextAt{};
    std::optional<std::string> opening{};
    std::vector<std::string> unavailableSources{};
    std::optional<Instant> focusUntil{};

    // From the day's brief, the overdue count and the focus block being held.
    static OrvelSnapshot fromBrief(const DailyBrief& brief, std::int64_t overdue,
                                   const std::optional<FocusSession>& holding, Instant at);

    bool isHoldingFocus(Instant at) const { return focusUntil && at < *focusUntil; }
    // Nothing left, nobody waiting, nothing due or overdue.
    bool isQuiet() const { return meetingsLeft == 0 && peopleWaiting == 0 && dueToday == 0 && overdue == 0; }
    bool isBlind() const { return !unavailableSources.empty(); }
    // "just now", "5 min ago", "3h ago", "2d ago".
    std::string age(Instant at) const;
    // More than two hours old.
    bool isStale(Instant at) const { return at - capturedAt > 7200; }
    // "—", "45m", "1h 35m", "2h".
    std::string focusDescription() const;

    std::string encoded() const;
    // Nothing when the text is not a snapshot.
    static std::optional<OrvelSnapshot> decoded(std::string_view json);

    friend bool operator==(const OrvelSnapshot&, const OrvelSnapshot&) = default;
};

// The snapshot's date form: "2026-12-16T09:30:00Z" (whole seconds, UTC).
std::string snapshotDateText(Instant t);
// Accepts that form or a numeric offset ("+01:00"); refuses a fraction.
std::optional<Instant> parseSnapshotDate(std::string_view text);

}  // namespace orvel
