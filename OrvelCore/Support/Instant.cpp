/*
 * Turns points in time into ISO-8601 text and back, and does the arithmetic on them, holding each
 * as whole microseconds since 1970 in UTC. Seconds given as doubles are rounded to microseconds
 * and clamped to the years 1 to 9999, while text outside that range is refused instead. The JSON
 * codec goes through the same two text routines, so decode can read what encode writes.
 */
#include "OrvelCore/Support/Instant.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "OrvelCore/Support/Json.h"

namespace orvel {

namespace {

using namespace std::chrono;

// 0001-01-01T00:00:00Z and 9999-12-31T23:59:59.999999Z.
constexpr std::int64_t kMinMicros = -62135596800LL * 1000000LL;
constexpr std::int64_t kMaxMicros = 253402300799LL * 1000000LL + 999999LL;

// Rounds toward negative infinity where plain division rounds toward zero: -1 over 1000000 gives
// -1, not 0. That keeps the remainders in iso8601 non-negative before 1970.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Reads exactly count decimal digits, with no sign or spaces, and leaves out untouched on failure.
bool digits(std::string_view s, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > s.size()) return false;
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

}  // namespace

Instant Instant::fromSeconds(double secondsSinceEpoch) {
    if (std::isnan(secondsSinceEpoch)) return Instant(0);
    double micros = std::round(secondsSinceEpoch * 1e6);
    // Compared as doubles before the cast, since converting a double that does not fit an int64 is
    // undefined.
    if (micros <= static_cast<double>(kMinMicros)) return Instant(kMinMicros);
    if (micros >= static_cast<double>(kMaxMicros)) return Instant(kMaxMicros);
    return Instant(static_cast<std::int64_t>(micros));
}

Instant Instant::distantPast() { return Instant(kMinMicros); }
Instant Instant::distantFuture() { return Instant(kMaxMicros); }

TimeInterval Instant::secondsSince(Instant other) const noexcept {
    // Both lie within the years 1-9999 in practice; the difference is exact
    // in a double for any span a person lives through.
    return static_cast<double>(micros_ - other.micros_) / 1e6;
}

Instant Instant::adding(TimeInterval seconds) const {
    // A NaN step leaves the instant as it was; an infinite one saturates at a bound below.
    if (std::isnan(seconds)) return *this;
    double delta = std::round(seconds * 1e6);
    double target = static_cast<double>(micros_) + delta;
    if (target <= static_cast<double>(kMinMicros)) return Instant(kMinMicros);
    if (target >= static_cast<double>(kMaxMicros)) return Instant(kMaxMicros);
    // Add in integers when the step is small enough, so no precision is lost.
    if (std::fabs(delta) < 9.0e15) {
        // Below 9.0e15 the rounded step is a whole number that a double holds exactly, so the cast
        // and the sum are exact.
        std::int64_t r = micros_ + static_cast<std::int64_t>(delta);
        if (r < kMinMicros) r = kMinMicros;
        if (r > kMaxMicros) r = kMaxMicros;
        return Instant(r);
    }
    return Instant(static_cast<std::int64_t>(target));
}

std::string Instant::iso8601() const {
    std::int64_t micros = micros_;
    // fromMicroseconds checks no range, so the value is clamped here to keep the year at four
    // digits.
    if (micros < kMinMicros) micros = kMinMicros;
    if (micros > kMaxMicros) micros = kMaxMicros;
    // One microsecond before the epoch gives secs -1 and frac 999999, then days -1 and secOfDay
    // 86399, which prints as 1969-12-31T23:59:59.999999Z.
    std::int64_t secs = floorDiv(micros, 1000000);
    auto frac = static_cast<int>(micros - secs * 1000000);
    std::int64_t days = floorDiv(secs, 86400);
    auto secOfDay = static_cast<int>(secs - days * 86400);
    year_month_day ymd{sys_days{std::chrono::days{days}}};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%06dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), secOfDay / 3600,
                  (secOfDay / 60) % 60, secOfDay % 60, frac);
    return buf;
}

std::optional<Instant> Instant::parseISO8601(std::string_view s) {
    int Y, M, D, h, m, sec;
    // The length test comes right after the year, so the fixed positions indexed after it exist.
    if (!digits(s, 0, 4, Y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, M) || s[7] != '-' ||
        !digits(s, 8, 2, D) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) || s[13] != ':' ||
        !digits(s, 14, 2, m) || s[16] != ':' || !digits(s, 17, 2, sec))
        return std::nullopt;
    if (Y < 1 || h > 23 || m > 59 || sec > 59) return std::nullopt;
    year_month_day ymd{year{Y}, month{static_cast<unsigned>(M)}, day{static_cast<unsigned>(D)}};
    if (!ymd.ok()) return std::nullopt;
    std::size_t pos = 19;
    std::int64_t fracMicros = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        std::size_t start = pos;
        int scale = 100000;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            if (pos - start >= 9) return std::nullopt;
            // scale falls from 100000 to 0 after six digits, so ".25" gives 250000, and digits
            // seven to nine are checked but dropped.
            if (scale > 0) {
                fracMicros += (s[pos] - '0') * scale;
                scale /= 10;
            }
            ++pos;
        }
        if (pos == start) return std::nullopt;
    }
    std::int64_t offsetSeconds = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int oh, om;
        if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' || !digits(s, pos + 4, 2, om))
            return std::nullopt;
        if (oh > 23 || om > 59) return std::nullopt;
        offsetSeconds = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
        pos += 6;
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    std::int64_t days = sys_days{ymd}.time_since_epoch().count();
    // Local time minus its offset is UTC: 10:00 at +02:00 becomes 08:00Z.
    std::int64_t secs = days * 86400 + h * 3600 + m * 60 + sec - offsetSeconds;
    std::int64_t micros = secs * 1000000 + fracMicros;
    // Tested after the offset is applied, which can carry a time in year 1 or 9999 out of range.
    if (micros < kMinMicros || micros > kMaxMicros) return std::nullopt;
    return Instant(micros);
}

Json Codec<Instant>::encode(const Instant& value) { return value.iso8601(); }

Instant Codec<Instant>::decode(const Decoder& decoder) {
    auto text = decoder.string();
    if (auto t = Instant::parseISO8601(text)) return *t;
    decoder.corrupted("Expected date string to be ISO8601-formatted.");
}

}  // namespace orvel
