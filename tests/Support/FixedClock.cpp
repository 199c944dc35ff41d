/*
 * Turns ISO 8601 text into an Instant, throwing on malformed text instead of returning nothing.
 */
#include "Support/FixedClock.h"

#include <stdexcept>
#include <string>

namespace orvel::testing {

Instant at(const char* iso8601) {
    auto t = Instant::parseISO8601(iso8601);
    if (!t) throw std::invalid_argument(std::string("bad test time ") + iso8601);
    return *t;
}

}  // namespace orvel::testing
