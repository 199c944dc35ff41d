#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/People/Person.h"

namespace orvel {

// The keys (addresses) of one card of the owner's address book.
struct ContactCard {
    std::vector<std::string> keys;  // trimmed, lower-cased, not empty, each once

    ContactCard() = default;
    explicit ContactCard(const std::vector<std::string>& keys);

    // A card with a single key ties nothing together.
    bool isEvidence() const { return keys.size() > 1; }

    friend bool operator==(const ContactCard&, const ContactCard&) = default;
};

// Joins the person records whose keys stand together on one card, unless the
// owner declared them distinct or their names contradict. A name never causes
// a join here; it can only stop one.
struct ContactJoiner {
    ContactJoiner() = delete;

    struct Result {
        std::vector<Person> changed;  // each once, by firstSeenAt then id
        int heldBySeparation = 0;     // distinct pairs held back by a stated separation
        int heldByName = 0;           // distinct pairs held back by contradicting names

        int joined() const { return static_cast<int>(changed.size()); }

        friend bool operator==(const Result&, const Result&) = default;
    };

    // `among` is every stored record; the input is never changed.
    static Result joins(const std::vector<ContactCard>& from, const std::vector<Person>& among, Instant now);
    // Both names have tokens and they do not match at all.
    static bool namesContradict(std::string_view a, std::string_view b);
};

}  // namespace orvel
