#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "OrvelCore/People/Person.h"
#include "OrvelCore/People/PersonSighting.h"

namespace orvel {

// Settles which stored person a sighting belongs to, without guessing: only
// the same channel and key make a sighting known; a new key gets a fresh
// record, joined to an existing person only when its full name is beyond
// doubt the name of exactly one person of the directory.
struct PersonMatcher {
    PersonMatcher() = delete;

    class Decision {
    public:
        enum class Case { known, fresh };

        static Decision known(PersonID id) { return Decision(Case::known, std::move(id)); }
        static Decision fresh(std::optional<PersonID> mergingInto = std::nullopt) {
            return Decision(Case::fresh, std::move(mergingInto));
        }

        Case kind() const { return kind_; }
        // known: the stored record; fresh: the head to join, if any.
        const std::optional<PersonID>& id() const { return id_; }

        friend bool operator==(const Decision&, const Decision&) = default;

    private:
        Decision(Case kind, std::optional<PersonID> id) : kind_(kind), id_(std::move(id)) {}
        Case kind_;
        std::optional<PersonID> id_;
    };

    static Decision decide(const PersonSighting& sighting, const std::vector<Person>& among);
    // Two names of two or more tokens each whose tokens match in full.
    static bool isSamePersonBeyondDoubt(std::string_view a, std::string_view b);
    // The record to save, or none when the sighting changes nothing. Callers
    // applying several sightings put each result into the list before the
    // next call.
    static std::optional<Person> apply(const PersonSighting& sighting, const std::vector<Person>& to, Instant now);
    // The record a sighting starts when it names nobody already known,
    // merging into `target` when the decision names one.
    static Person freshRecord(const PersonSighting& sighting, const std::optional<PersonID>& target, Instant now);
};

}  // namespace orvel
