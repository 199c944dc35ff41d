#pragma once

#include <compare>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// A span of time: a start and a length in seconds (never negative).
struct DateInterval {
    Instant start;
    TimeInterval duration = 0;

    DateInterval() = default;
    // Throws std::invalid_argument when the length is negative or not finite.
    DateInterval(Instant start, TimeInterval duration);
    // Throws std::invalid_argument when end precedes start.
    static DateInterval between(Instant start, Instant end);

    Instant end() const { return start + duration; }
    // Inclusive at both ends.
    bool contains(Instant t) const { return start <= t && t <= end(); }
    // Inclusive: intervals that touch intersect.
    bool intersects(const DateInterval& other) const { return start <= other.end() && other.start <= end(); }

    friend bool operator==(const DateInterval&, const DateInterval&) = default;
};

// {"start": <instant>, "duration": <seconds>}; a negative or non-finite
// duration fails to decode.
template <>
struct Codec<DateInterval> {
    static Json encode(const DateInterval& value);
    static DateInterval decode(const Decoder& decoder);
};

}  // namespace orvel
