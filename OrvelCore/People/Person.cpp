/*
 * Holds one person record and the ways it may change. Most changes return a modified copy and
 * leave the original alone; `note` works in place and reports whether anything changed, and
 * `noting` wraps it for callers that want a copy. Merging does not combine two records: it only
 * marks one as pointing at another, which is why `separated` can undo it. Sightings widen the span
 * of dates, raise the sensitivity, add offices and keep a limited list of recent contacts. The
 * codec restores a record as it was stored, including the order of its offices.
 */
#include "OrvelCore/People/Person.h"

#include <algorithm>

#include "OrvelCore/Records/PersonName.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {

namespace {
// Office identifiers in plain string order.
bool officeLess(const Office& a, const Office& b) { return a.rawValue < b.rawValue; }
}  // namespace

Person::Person(PersonID id_, PersonChannel channel_, std::string key_, std::string name_,
               std::vector<PersonContact> contacts_, std::vector<Office> offices_, Sensitivity sensitivity_,
               std::optional<StatedStanding> standing_, std::optional<StatedAffiliation> affiliation_,
               std::optional<PersonID> mergedInto_, std::optional<PersonMatch> mergedBy_,
               std::optional<Instant> mergedAt_, std::vector<PersonID> distinctFrom_, Instant firstSeenAt_,
               Instant lastSeenAt_, Provenance provenance_)
    : id(std::move(id_)),
      channel(channel_),
      key(std::move(key_)),
      name(std::move(name_)),
      contacts(std::move(contacts_)),
      offices(std::move(offices_)),
      sensitivity(sensitivity_),
      standing(std::move(standing_)),
      affiliation(std::move(affiliation_)),
      mergedInto(std::move(mergedInto_)),
      mergedBy(mergedBy_),
      mergedAt(mergedAt_),
      distinctFrom(std::move(distinctFrom_)),
      firstSeenAt(firstSeenAt_),
      lastSeenAt(lastSeenAt_),
      provenance(std::move(provenance_)) {
    // Offices end up in identifier order whatever order the caller used, and `note` restores that
    // order after adding one. Contacts are kept as given, neither sorted nor cut to the limit.
    std::stable_sort(offices.begin(), offices.end(), officeLess);
}

// An empty name has no tokens and counts as weak too.
bool Person::restsOnAWeakName() const { return PersonName::tokens(name).size() < 2; }

// Looks at every contact rather than the first, because contacts given to the constructor may be
// in any order. Without contacts there is no answer.
std::optional<Instant> Person::lastHeardFrom() const {
    std::optional<Instant> latest;
    for (const auto& c : contacts)
        if (!latest || c.occurredAt > *latest) latest = c.occurredAt;
    return latest;
}

// A standing that is present but not stated is reported as none, so callers need not tell the two
// apart.
std::optional<StatedStanding> Person::statedStanding() const {
    if (standing && standing->isStated()) return standing;
    return std::nullopt;
}

std::optional<StatedAffiliation> Person::statedAffiliation() const {
    if (affiliation && affiliation->isStated()) return affiliation;
    return std::nullopt;
}

// Passing none clears the standing.
Person Person::stating(std::optional<StatedStanding> newStanding) const {
    Person copy = *this;
    copy.standing = std::move(newStanding);
    return copy;
}

Person Person::affiliating(std::optional<StatedAffiliation> newAffiliation) const {
    Person copy = *this;
    copy.affiliation = std::move(newAffiliation);
    return copy;
}

// Only the merge fields change. The record keeps its own identifier, key, contacts and list of
// separations, so its address can still be found and the merge can be taken back.
Person Person::merged(const PersonID& into, PersonMatch by, Instant at) const {
    Person copy = *this;
    copy.mergedInto = into;
    copy.mergedBy = by;
    copy.mergedAt = at;
    return copy;
}

// Ends whatever merge the record is in, without comparing its target with `other`, and lists
// `other` once even if called again. The other record is not touched; ContactJoiner reads
// separations from both sides, so one entry is enough to keep the two apart.
Person Person::separated(const PersonID& other) const {
    Person copy = *this;
    copy.mergedInto.reset();
    copy.mergedBy.reset();
    copy.mergedAt.reset();
    if (std::find(copy.distinctFrom.begin(), copy.distinctFrom.end(), other) == copy.distinctFrom.end())
        copy.distinctFrom.push_back(other);
    return copy;
}

// The answer from `note` is dropped here; call `note` directly to learn whether anything changed.
Person Person::noting(const std::optional<PersonContact>& contact, const Office& office, Sensitivity seenSensitivity,
                      Instant seenAt) const {
    Person copy = *this;
    copy.note(contact, office, seenSensitivity, seenAt);
    return copy;
}

bool Person::note(const std::optional<PersonContact>& contact, const Office& office, Sensitivity seenSensitivity,
                  Instant seenAt) {
    // Set by each step that alters something, so a sighting that brings nothing new returns false.
    bool changed = false;
    // Sightings may arrive out of order, so both ends are tested. With a span of 10 to 20, a
    // sighting at 5 moves only the start, one at 25 only the end, and one at 15 neither.
    if (seenAt > lastSeenAt) {
        lastSeenAt = seenAt;
        changed = true;
    }
    if (seenAt < firstSeenAt) {
        firstSeenAt = seenAt;
        changed = true;
    }
    // Sensitivity only goes up: a later, less sensitive sighting does not lower it.
    if (seenSensitivity > sensitivity) {
        sensitivity = seenSensitivity;
        changed = true;
    }
    if (std::find(offices.begin(), offices.end(), office) == offices.end()) {
        offices.push_back(office);
        std::stable_sort(offices.begin(), offices.end(), officeLess);
        changed = true;
    }
    if (contact) {
        // A contact is recognised by its identifier. A repeat neither replaces the held one nor
        // adds a second, though the dates, sensitivity and office above have already been taken
        // in.
        auto held = std::any_of(contacts.begin(), contacts.end(),
                                [&](const PersonContact& c) { return c.id == contact->id; });
        if (!held) {
            // Appended, then sorted newest first: a new contact goes after
            // held ones with the same time.
            auto newerFirst = [](const PersonContact& a, const PersonContact& b) { return a.occurredAt > b.occurredAt; };
            const auto before = contacts.size();
            // upper_bound needs a sorted list, and contacts from the constructor or from storage
            // may not be in order, so this is checked first.
            const bool inOrder = std::is_sorted(contacts.begin(), contacts.end(), newerFirst);
            // With held times 9, 7, 7, 3 and a new 7, the new contact lands after both sevens and
            // before the 3, just as the append and stable sort in the other branch would place it.
            if (inOrder) {
                // Where the sort would put it: after every contact not older.
                contacts.insert(std::upper_bound(contacts.begin(), contacts.end(), *contact, newerFirst), *contact);
            } else {
                contacts.push_back(*contact);
                std::stable_sort(contacts.begin(), contacts.end(), newerFirst);
            }
            // Both branches leave the list newest first, so cutting the tail drops the oldest
            // contacts, which may include the one just added.
            if (contacts.size() > contactLimit) contacts.resize(contactLimit);
            // The list is as it was only when the held contacts were in
            // order already and the new one fell past the limit.
            const bool kept = std::any_of(contacts.begin(), contacts.end(),
                                          [&](const PersonContact& c) { return c.id == contact->id; });
            // When a full, ordered list receives a contact older than all it holds, the newcomer
            // goes to the end and is cut off again: same size, not kept, already in order, so
            // nothing changed. A list that began over the limit shrinks, and that counts as a
            // change.
            if (contacts.size() != before || kept || !inOrder) changed = true;
        }
    }
    return changed;
}

Json Codec<Person>::encode(const Person& p) {
    Json out = Json::object();
    out["id"] = orvel::encode(p.id);
    out["channel"] = orvel::encode(p.channel);
    out["key"] = p.key;
    out["name"] = p.name;
    out["contacts"] = orvel::encode(p.contacts);
    out["offices"] = orvel::encode(p.offices);
    out["sensitivity"] = orvel::encode(p.sensitivity);
    putOptional(out, "standing", p.standing);
    putOptional(out, "affiliation", p.affiliation);
    putOptional(out, "mergedInto", p.mergedInto);
    putOptional(out, "mergedBy", p.mergedBy);
    putOptional(out, "mergedAt", p.mergedAt);
    out["distinctFrom"] = orvel::encode(p.distinctFrom);
    out["firstSeenAt"] = orvel::encode(p.firstSeenAt);
    out["lastSeenAt"] = orvel::encode(p.lastSeenAt);
    out["provenance"] = orvel::encode(p.provenance);
    return out;
}

Person Codec<Person>::decode(const Decoder& d) {
    // Offices go in empty because the constructor would sort them; they are assigned afterwards,
    // so reading and writing a record back keeps their stored order.
    Person p(d.required<PersonID>("id"), d.required<PersonChannel>("channel"), d.required<std::string>("key"),
             d.required<std::string>("name"), d.required<std::vector<PersonContact>>("contacts"), {},
             d.required<Sensitivity>("sensitivity"), d.optional<StatedStanding>("standing"),
             d.optional<StatedAffiliation>("affiliation"), d.optional<PersonID>("mergedInto"),
             d.optional<PersonMatch>("mergedBy"), d.optional<Instant>("mergedAt"),
             d.required<std::vector<PersonID>>("distinctFrom"), d.required<Instant>("firstSeenAt"),
             d.required<Instant>("lastSeenAt"), d.required<Provenance>("provenance"));
    // Stored as read: not re-sorted.
    p.offices = d.required<std::vector<Office>>("offices");
    return p;
}

}  // namespace orvel
