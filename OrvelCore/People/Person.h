#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/People/PersonChannel.h"
#include "OrvelCore/People/PersonContact.h"
#include "OrvelCore/People/PersonMatch.h"
#include "OrvelCore/People/Significance.h"
#include "OrvelCore/People/StatedAffiliation.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// What Orvel knows of one person as one channel showed them. Records of one
// human are never fused: a joined record points at the other through
// `mergedInto`, saying on what evidence and when; records the owner declared
// to be different people list each other in `distinctFrom`, which only grows.
// A plain value: every operation returns a changed copy.
struct Person {
    static constexpr std::size_t contactLimit = 40;

    PersonID id;
    PersonChannel channel;
    std::string key;   // the person's key on the channel, as the sighting gave it
    std::string name;  // as the channel gave it
    std::vector<PersonContact> contacts;  // newest first once `noting` has run
    std::vector<Office> offices;          // ascending
    Sensitivity sensitivity;              // the highest of what they were seen in
    std::optional<StatedStanding> standing;
    std::optional<StatedAffiliation> affiliation;
    std::optional<PersonID> mergedInto;
    std::optional<PersonMatch> mergedBy;
    std::optional<Instant> mergedAt;
    std::vector<PersonID> distinctFrom;  // in the order declared
    Instant firstSeenAt;
    Instant lastSeenAt;
    Provenance provenance;

    // Stores every value as given, except `offices`, which it sorts (stably,
    // keeping repeats). Contacts are neither sorted nor cut.
    Person(PersonID id, PersonChannel channel, std::string key, std::string name, std::vector<PersonContact> contacts,
           std::vector<Office> offices, Sensitivity sensitivity, std::optional<StatedStanding> standing,
           std::optional<StatedAffiliation> affiliation, std::optional<PersonID> mergedInto,
           std::optional<PersonMatch> mergedBy, std::optional<Instant> mergedAt, std::vector<PersonID> distinctFrom,
           Instant firstSeenAt, Instant lastSeenAt, Provenance provenance);

    bool isMerged() const { return mergedInto.has_value(); }
    // Fewer than two name tokens: a single word, or nothing usable.
    bool restsOnAWeakName() const;
    // The latest contact, whatever the order of the list.
    std::optional<Instant> lastHeardFrom() const;
    std::optional<StatedStanding> statedStanding() const;
    std::optional<StatedAffiliation> statedAffiliation() const;

    Person stating(std::optional<StatedStanding> standing) const;
    Person affiliating(std::optional<StatedAffiliation> affiliation) const;
    // Sets the three merge fields; does not consult `distinctFrom`.
    Person merged(const PersonID& into, PersonMatch by, Instant at) const;
    // Clears the merge and records `other` as someone else.
    Person separated(const PersonID& other) const;
    // Folds one sighting in: seen times, sensitivity, offices and, when new
    // by id, the contact (newest first, at most `contactLimit`).
    Person noting(const std::optional<PersonContact>& contact, const Office& office, Sensitivity sensitivity,
                  Instant seenAt) const;
    // `noting` on this record itself, without a copy; true when the record
    // is no longer equal to what it was.
    bool note(const std::optional<PersonContact>& contact, const Office& office, Sensitivity sensitivity,
              Instant seenAt);

    friend bool operator==(const Person&, const Person&) = default;
};

template <>
struct Codec<Person> {
    static Json encode(const Person& value);
    static Person decode(const Decoder& decoder);
};

}  // namespace orvel
