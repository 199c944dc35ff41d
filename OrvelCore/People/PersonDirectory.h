#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "OrvelCore/People/Person.h"
#include "OrvelCore/People/StatedAffiliation.h"

namespace orvel {

// Turns the flat list of person records into the people the owner sees: one
// entry per head record, with every record whose chain of `mergedInto` ends
// at it. Pure functions; nothing is cached and nothing is ever joined here.
struct PersonDirectory {
    PersonDirectory() = delete;

    struct Entry {
        Person head;
        std::vector<Person> merged;  // latest merge first; no mergedAt counts as the distant past

        const PersonID& id() const { return head.id; }
        std::vector<Person> all() const;
        // The name with the most tokens; on a tie the earlier record's.
        std::string displayName() const;
        Instant firstSeenAt() const;
        Instant lastSeenAt() const;
        // Every record's contacts, newest first (stable), nothing removed.
        std::vector<PersonContact> contacts() const;
        std::optional<Instant> lastHeardFrom() const;
        std::vector<PersonChannel> channels() const;
        Sensitivity sensitivity() const;
        std::vector<Office> offices() const;
        std::vector<StatedStanding> statedStandings() const;
        std::optional<StatedStanding> standing() const;
        bool standingsDisagree() const;
        std::vector<StatedAffiliation> statedAffiliations() const;
        std::optional<StatedAffiliation> affiliation() const;
        bool affiliationsDisagree() const;
        PersonPlacement placement() const;
        bool restsOnAWeakName() const;
        bool restsOnNamesAlone() const;
        std::vector<Person> automaticMerges() const;
        std::vector<Person> contactMerges() const;
        // One sentence on how surely the records belong to one person.
        std::string confidenceNote() const;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // A pair of entries whose names could belong to one person; only ever
    // offered to the owner.
    struct Suggestion {
        PersonID left;
        PersonID right;
        std::string leftName;
        std::string rightName;

        std::string id() const { return left.rawValue + "|" + right.rawValue; }
        static std::string reason();

        friend bool operator==(const Suggestion&, const Suggestion&) = default;
    };

    // What one look for duplicates found: the strongest pairs, and how many
    // there are in all.
    struct Suggestions {
        std::vector<Suggestion> shown;
        std::size_t total = 0;

        bool empty() const { return shown.empty(); }
        std::size_t notShown() const { return total - shown.size(); }

        friend bool operator==(const Suggestions&, const Suggestions&) = default;
    };
    static constexpr std::size_t suggestionLimit = 100;

    // Groups the records; every record stands in exactly one entry, cycles
    // and links to missing records included. Latest seen first.
    static std::vector<Entry> entries(const std::vector<Person>& people);
    // The same grouping as `entries`, by places in `people` and in record
    // order (heads as they come, dissolved circles after them), without
    // copying a record or working out a name: for callers that only need
    // to know which records stand together.
    struct Group {
        std::size_t head;
        std::vector<std::size_t> merged;  // as in Entry::merged
    };
    static std::vector<Group> groups(const std::vector<Person>& people);
    // The identifier at the end of the person's chain of `mergedInto` links.
    static PersonID head(const Person& person, const std::unordered_map<PersonID, Person>& lookup);
    // The one entry bearing the name by full-name match; none when ambiguous.
    static std::optional<Entry> entry(const std::string& named, const std::vector<Entry>& entries);
    // Pairs whose display names match (PersonName::match), leaving out those
    // the owner separated. Pairs matching on the full name come first, then
    // those on a first name alone; each in directory order. At most `limit`
    // are returned. Only entries sharing a name token are ever compared.
    static Suggestions suggestions(const std::vector<Entry>& entries, std::size_t limit = suggestionLimit);
};

}  // namespace orvel
