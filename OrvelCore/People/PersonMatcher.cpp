/*
 * Decides which stored record a sighting belongs to and builds the record to save. `apply` asks
 * `decide` first, then either notes the sighting on the known record or hands the proposed head to
 * `freshRecord`. Nothing is written here, so the caller must save the result.
 */
#include "OrvelCore/People/PersonMatcher.h"

#include "OrvelCore/People/PersonDirectory.h"
#include "OrvelCore/Records/PersonName.h"

namespace orvel {

bool PersonMatcher::isSamePersonBeyondDoubt(std::string_view a, std::string_view b) {
    // A single token is not enough: "Ann" against "Ann" is refused, although the names are equal.
    if (PersonName::tokens(a).size() < 2 || PersonName::tokens(b).size() < 2) return false;
    return PersonName::match(a, b) == NameMatch::fullName;
}

PersonMatcher::Decision PersonMatcher::decide(const PersonSighting& sighting, const std::vector<Person>& among) {
    // Looks through merged records too, so a known sighting yields the record holding the key, not
    // its head.
    for (const auto& p : among)
        if (p.channel == sighting.channel && p.key == sighting.key) return Decision::known(p.id);

    std::optional<PersonID> candidate;
    int candidates = 0;
    // Works by entry so that two joined records named "Ann Lee" count as one candidate, while two
    // separate heads of that name leave the sighting unjoined.
    for (const auto& entry : PersonDirectory::entries(among)) {
        bool matches = isSamePersonBeyondDoubt(sighting.name, entry.head.name);
        for (std::size_t i = 0; !matches && i < entry.merged.size(); ++i)
            matches = isSamePersonBeyondDoubt(sighting.name, entry.merged[i].name);
        if (!matches) continue;
        if (++candidates > 1) return Decision::fresh();
        candidate = entry.id();
    }
    return Decision::fresh(candidate);
}

std::optional<Person> PersonMatcher::apply(const PersonSighting& sighting, const std::vector<Person>& to,
                                           Instant now) {
    auto decision = decide(sighting, to);
    if (decision.kind() == Decision::Case::known) {
        for (const auto& p : to) {
            if (p.id != *decision.id()) continue;
            auto updated = p.noting(sighting.contact, sighting.office, sighting.sensitivity, sighting.seenAt);
            if (updated == p) return std::nullopt;
            return updated;
        }
        return std::nullopt;
    }

    return freshRecord(sighting, decision.id(), now);
}

Person PersonMatcher::freshRecord(const PersonSighting& sighting, const std::optional<PersonID>& target, Instant now) {
    Provenance provenance(Provenance::Source::derived({}), now, Freshness::asOf(sighting.seenAt),
                          std::string(rawValue(sighting.channel)) + ":" + sighting.key);
    // The target, the match kind and the merge time are set together or not at all.
    Person fresh(PersonID::fresh(), sighting.channel, sighting.key, sighting.name, {}, {sighting.office},
                 sighting.sensitivity, std::nullopt, std::nullopt, target,
                 target ? std::optional<PersonMatch>(PersonMatch::fullName) : std::nullopt,
                 target ? std::optional<Instant>(now) : std::nullopt, {}, sighting.seenAt, sighting.seenAt,
                 std::move(provenance));
    // The contact enters here, as the constructor call above does not carry it.
    fresh.note(sighting.contact, sighting.office, sighting.sensitivity, sighting.seenAt);
    return fresh;
}

}  // namespace orvel
