#pragma once

#include <string>

#include "OrvelCore/People/Person.h"
#include "Support/FixedClock.h"

namespace orvel::testing {

// A bare, unmerged person record seen once at `seen`: the fields the people
// rules read, with everything optional absent. Tests set what they need.
inline Person fixturePerson(std::string id, std::string name, std::string key = {},
                            PersonChannel channel = PersonChannel::email,
                            Instant seen = at("2026-12-16T09:30:00Z")) {
    if (key.empty()) key = id + "@example.com";
    return Person(PersonID(std::move(id)), channel, std::move(key), std::move(name), {}, {}, Sensitivity::general,
                  std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, seen, seen,
                  Provenance(Provenance::Source::derived({}), seen, Freshness::asOf(seen)));
}

}  // namespace orvel::testing
