#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// Seconds between two points in time, as the records speak of durations.
using TimeInterval = double;

// A point in time, microseconds since 1970-01-01T00:00:00Z.
// Its JSON and text form is ISO-8601 in UTC with six fractional digits,
// "2026-12-16T09:30:00.000000Z", which reads back exactly.
class Instant {
public:
    constexpr Instant() = default;

    static constexpr Instant fromMicroseconds(std::int64_t micros) { return Instant(micros); }
    // Rounds to the nearest microsecond; saturates far outside the years 1-9999.
    static Instant fromSeconds(double secondsSinceEpoch);
    // The earliest and latest points that have a text form.
    static Instant distantPast();
    static Instant distantFuture();

    constexpr std::int64_t microseconds() const noexcept { return micros_; }
    double secondsSinceEpoch() const noexcept { return static_cast<double>(micros_) / 1e6; }
    // this − other, in seconds.
    TimeInterval secondsSince(Instant other) const noexcept;
    Instant adding(TimeInterval seconds) const;

    friend constexpr auto operator<=>(Instant, Instant) = default;

    std::string iso8601() const;
    // Accepts YYYY-MM-DDTHH:MM:SS with an optional fraction (up to nine
    // digits; beyond six they are truncated) and Z or a ±HH:MM offset.
    static std::optional<Instant> parseISO8601(std::string_view text);

private:
    constexpr explicit Instant(std::int64_t micros) : micros_(micros) {}
    std::int64_t micros_ = 0;
};

inline Instant operator+(Instant t, TimeInterval seconds) { return t.adding(seconds); }
inline Instant operator-(Instant t, TimeInterval seconds) { return t.adding(-seconds); }
inline TimeInterval operator-(Instant a, Instant b) { return a.secondsSince(b); }

template <>
struct Codec<Instant> {
    static Json encode(const Instant& value);
    static Instant decode(const Decoder& decoder);
};

}  // namespace orvel

template <>
struct std::hash<orvel::Instant> {
    std::size_t operator()(const orvel::Instant& t) const noexcept { return std::hash<std::int64_t>{}(t.microseconds()); }
};
