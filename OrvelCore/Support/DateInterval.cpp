/*
 * Builds time spans that refuse a negative or non-finite length, and reads and writes them as
 * JSON.
 */
#include "OrvelCore/Support/DateInterval.h"

#include <cmath>
#include <stdexcept>

#include "OrvelCore/Support/Json.h"

namespace orvel {

DateInterval::DateInterval(Instant s, TimeInterval d) : start(s), duration(d) {
    // The finite test is needed as well, because NaN is not less than zero.
    if (!std::isfinite(d) || d < 0) throw std::invalid_argument("A date interval cannot have a negative length.");
}

DateInterval DateInterval::between(Instant s, Instant e) { return DateInterval(s, e - s); }

Json Codec<DateInterval>::encode(const DateInterval& value) {
    Json j = Json::object();
    j["start"] = orvel::encode(value.start);
    j["duration"] = orvel::encode(value.duration);
    return j;
}

DateInterval Codec<DateInterval>::decode(const Decoder& decoder) {
    auto start = decoder.required<Instant>("start");
    auto duration = decoder["duration"];
    double seconds = duration.number();
    // Checked before the constructor runs, so bad data fails as a DecodeError with the path to the
    // duration, not as invalid_argument.
    if (!std::isfinite(seconds) || seconds < 0)
        duration.corrupted("DateInterval duration cannot be negative or not finite.");
    return DateInterval(start, seconds);
}

}  // namespace orvel
