/*
 * Turns a flat list of person records into entries, one per human as far as the merge links tell,
 * and proposes pairs of entries that may still belong together. `groups` follows the `mergedInto`
 * links and returns positions in the list; `entries` copies the records out and sorts them; the
 * methods of `Entry` then work their answers out afresh from the head and its merged records.
 * `suggestions` takes finished entries and compares their display names through `NameKeys`. No
 * record is changed or joined here: a suggested pair comes back as ids and names.
 */
#include "OrvelCore/People/PersonDirectory.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "OrvelCore/Records/PersonName.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

using Lookup = std::function<const Person*(const PersonID&)>;

// Walks the merge links from `person` and returns the last id reached: with A merged into B and B
// into C, A gives C. A link to a record the lookup lacks ends the walk at the record holding it,
// so a person whose target is absent is their own head. In a circle of A and B, A gives B and B
// gives A, which `groups` recognises afterwards.
PersonID headOf(const Person& person, const Lookup& lookup, bool lookupIsEmpty) {
    const Person* current = &person;
    std::unordered_set<PersonID> visited{person.id};
    while (current->mergedInto && !lookupIsEmpty) {
        const auto& next = *current->mergedInto;
        const Person* found = lookup(next);
        if (!found) break;
        if (!visited.insert(next).second) break;  // the links run in a circle
        current = found;
    }
    return current->id;
}

// A merge without a date counts as the oldest, so it sorts last among the merged records.
Instant mergedTime(const Person& p) { return p.mergedAt.value_or(Instant::distantPast()); }

}  // namespace

// ---- grouping -------------------------------------------------------------------

PersonID PersonDirectory::head(const Person& person, const std::unordered_map<PersonID, Person>& lookup) {
    return headOf(
        person,
        [&](const PersonID& id) -> const Person* {
            auto it = lookup.find(id);
            return it == lookup.end() ? nullptr : &it->second;
        },
        lookup.empty());
}

// The result holds indexes into `people`, so it is valid only while that list keeps its order.
// Heads come in input order, followed by the records of dissolved circles.
std::vector<PersonDirectory::Group> PersonDirectory::groups(const std::vector<Person>& people) {
    // By the identifiers' own text: `people` outlives the tables.
    std::unordered_map<std::string_view, std::size_t> table;
    table.reserve(people.size());
    for (std::size_t i = 0; i < people.size(); ++i)
        table.emplace(people[i].id.rawValue, i);  // the first of a repeated id wins
    const Lookup lookup = [&](const PersonID& id) -> const Person* {
        auto it = table.find(id.rawValue);
        return it == table.end() ? nullptr : &people[it->second];
    };

    std::vector<std::size_t> heads;
    std::unordered_map<PersonID, std::vector<std::size_t>> members;
    std::vector<PersonID> groupOrder;
    for (std::size_t i = 0; i < people.size(); ++i) {
        const auto& p = people[i];
        if (!p.mergedInto) {  // its own head: nothing to follow
            heads.push_back(i);
            continue;
        }
        auto root = headOf(p, lookup, table.empty());
        if (root == p.id) {
            heads.push_back(i);
        } else {
            auto [it, inserted] = members.try_emplace(root);
            if (inserted) groupOrder.push_back(root);
            it->second.push_back(i);
        }
    }

    // Groups whose head is not a head (links running in a circle) dissolve:
    // each of their records becomes an entry of its own.
    std::unordered_set<std::string_view> headIDs;
    headIDs.reserve(heads.size());
    // Taken before any group dissolves, so that a dissolved record does not pass for a head: in a
    // circle of A and B both stand alone, rather than the second joining the first.
    for (auto h : heads) headIDs.insert(people[h].id.rawValue);
    for (const auto& root : groupOrder) {
        if (headIDs.count(root.rawValue)) continue;
        for (auto p : members[root]) heads.push_back(p);
        // If the group stayed, the loop below could find it under the id of a dissolved record and
        // list its members a second time.
        members.erase(root);
    }

    std::vector<Group> out;
    out.reserve(heads.size());
    for (auto h : heads) {
        Group group{h, {}};
        // A group goes to the first head with its identifier only, so that
        // every record stands in exactly one entry.
        if (auto it = members.find(people[h].id); it != members.end()) {
            group.merged = std::move(it->second);
            members.erase(it);
            std::stable_sort(group.merged.begin(), group.merged.end(), [&people](std::size_t a, std::size_t b) {
                return mergedTime(people[a]) > mergedTime(people[b]);
            });
        }
        out.push_back(std::move(group));
    }
    return out;
}

// The entry seen last comes first. Entries last seen at the same instant go by name in descending
// order, and those with equal names too keep the order `groups` gave them.
std::vector<PersonDirectory::Entry> PersonDirectory::entries(const std::vector<Person>& people) {
    const auto grouped = groups(people);
    std::vector<Entry> out;
    out.reserve(grouped.size());
    for (const auto& group : grouped) {
        Entry entry{people[group.head], {}};
        entry.merged.reserve(group.merged.size());
        for (auto m : group.merged) entry.merged.push_back(people[m]);
        out.push_back(std::move(entry));
    }

    // Each name is brought to the form text::canonicalCompare compares once,
    // rather than on every comparison of the sort.
    struct Keyed {
        Instant lastSeen;
        std::u32string name;
        std::size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        keys.push_back({out[i].lastSeenAt(), text::toUtf32(text::nfc(out[i].displayName())), i});
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        if (a.lastSeen != b.lastSeen) return a.lastSeen > b.lastSeen;
        return a.name.compare(b.name) > 0;
    });
    std::vector<Entry> sorted;
    sorted.reserve(out.size());
    // Each index occurs once in `keys`, so no entry is moved from twice; the names were read
    // before the first move.
    for (const auto& k : keys) sorted.push_back(std::move(out[k.index]));
    return sorted;
}

// ---- entry ------------------------------------------------------------------------

std::vector<Person> PersonDirectory::Entry::all() const {
    std::vector<Person> out{head};
    out.insert(out.end(), merged.begin(), merged.end());
    return out;
}

namespace {

// Calls fn for the head, then each merged record.
template <class Fn>
void forEach(const PersonDirectory::Entry& e, Fn&& fn) {
    fn(e.head);
    for (const auto& m : e.merged) fn(m);
}

}  // namespace

// The name with the most tokens wins, and the head's wins a tie: a head called "Ana" with a merged
// "Ana Ruiz" shows as "Ana Ruiz". `best` is never null at the end, because the head is visited
// first.
std::string PersonDirectory::Entry::displayName() const {
    const std::string* best = nullptr;
    std::size_t bestTokens = 0;
    forEach(*this, [&](const Person& p) {
        auto n = PersonName::tokens(p.name).size();
        if (!best || n > bestTokens) {
            best = &p.name;
            bestTokens = n;
        }
    });
    return *best;
}

Instant PersonDirectory::Entry::firstSeenAt() const {
    Instant t = head.firstSeenAt;
    for (const auto& m : merged) t = std::min(t, m.firstSeenAt);
    return t;
}

Instant PersonDirectory::Entry::lastSeenAt() const {
    Instant t = head.lastSeenAt;
    for (const auto& m : merged) t = std::max(t, m.lastSeenAt);
    return t;
}

// Contacts of all the records, newest first. Repeats are kept, and `contactLimit` does not apply
// to the joined list; contacts of the same instant keep the head's ahead of the merged ones.
std::vector<PersonContact> PersonDirectory::Entry::contacts() const {
    std::vector<PersonContact> out;
    forEach(*this, [&](const Person& p) { out.insert(out.end(), p.contacts.begin(), p.contacts.end()); });
    std::stable_sort(out.begin(), out.end(),
                     [](const PersonContact& a, const PersonContact& b) { return a.occurredAt > b.occurredAt; });
    return out;
}

// Scans every contact rather than taking the first, since a record's list need not be sorted.
// Direction is not looked at, so a meeting counts as well; without contacts the result is empty.
std::optional<Instant> PersonDirectory::Entry::lastHeardFrom() const {
    std::optional<Instant> latest;
    forEach(*this, [&](const Person& p) {
        for (const auto& c : p.contacts)
            if (!latest || c.occurredAt > *latest) latest = c.occurredAt;
    });
    return latest;
}

// Looping over the channels rather than the records gives each channel once, in the enum's order.
std::vector<PersonChannel> PersonDirectory::Entry::channels() const {
    std::vector<PersonChannel> out;
    for (auto channel : allCases<PersonChannel>()) {
        bool seen = false;
        forEach(*this, [&](const Person& p) { seen = seen || p.channel == channel; });
        if (seen) out.push_back(channel);
    }
    return out;
}

// The highest among the records, so joining a record can raise an entry's sensitivity but never
// lower it.
Sensitivity PersonDirectory::Entry::sensitivity() const {
    Sensitivity s = head.sensitivity;
    for (const auto& m : merged) s = std::max(s, m.sensitivity);
    return s;
}

std::vector<Office> PersonDirectory::Entry::offices() const {
    std::vector<Office> out;
    forEach(*this, [&](const Person& p) {
        for (const auto& o : p.offices)
            if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
    });
    std::sort(out.begin(), out.end(), [](const Office& a, const Office& b) { return a.rawValue < b.rawValue; });
    return out;
}

std::vector<StatedStanding> PersonDirectory::Entry::statedStandings() const {
    std::vector<StatedStanding> out;
    forEach(*this, [&](const Person& p) {
        if (p.standing && p.standing->isStated()) out.push_back(*p.standing);
    });
    return out;
}

// The most recent statement wins. On equal times the earlier one in the list stays, so the head's
// goes before a merged record's.
std::optional<StatedStanding> PersonDirectory::Entry::standing() const {
    std::optional<StatedStanding> best;
    for (auto& s : statedStandings())
        if (!best || s.statedAt > best->statedAt) best = std::move(s);
    return best;
}

// Comparing with the first is enough: if two statements differ from each other, at least one of
// them differs from the first. The times are not compared, so the same standing stated twice is no
// disagreement.
bool PersonDirectory::Entry::standingsDisagree() const {
    auto all = statedStandings();
    if (all.size() < 2) return false;
    return std::any_of(all.begin() + 1, all.end(), [&](const StatedStanding& s) {
        return s.relationship != all.front().relationship || s.significance != all.front().significance;
    });
}

std::vector<StatedAffiliation> PersonDirectory::Entry::statedAffiliations() const {
    std::vector<StatedAffiliation> out;
    forEach(*this, [&](const Person& p) {
        if (p.affiliation && p.affiliation->isStated()) out.push_back(*p.affiliation);
    });
    return out;
}

std::optional<StatedAffiliation> PersonDirectory::Entry::affiliation() const {
    std::optional<StatedAffiliation> best;
    for (auto& a : statedAffiliations())
        if (!best || a.statedAt > best->statedAt) best = std::move(a);
    return best;
}

// Only the offices count here; two records naming the same offices at different times agree.
bool PersonDirectory::Entry::affiliationsDisagree() const {
    auto all = statedAffiliations();
    if (all.size() < 2) return false;
    return std::any_of(all.begin() + 1, all.end(),
                       [&](const StatedAffiliation& a) { return a.offices != all.front().offices; });
}

// What the owner stated replaces the offices seen rather than adding to them; sightings matter
// only when no record has a stated affiliation.
PersonPlacement PersonDirectory::Entry::placement() const {
    if (auto a = affiliation()) return PersonPlacement::stated(a->offices);
    auto seen = offices();
    if (!seen.empty()) return PersonPlacement::seen(std::move(seen));
    return PersonPlacement::unknown();
}

// One record with a name of two tokens or more is enough to make this false for the whole entry.
bool PersonDirectory::Entry::restsOnAWeakName() const {
    bool weak = true;
    forEach(*this, [&](const Person& p) { weak = weak && PersonName::tokens(p.name).size() < 2; });
    return weak;
}

// True only when every record comes from the task channel; a single email, Slack or calendar
// record makes it false.
bool PersonDirectory::Entry::restsOnNamesAlone() const {
    bool tasksOnly = true;
    forEach(*this, [&](const Person& p) { tasksOnly = tasksOnly && p.channel == PersonChannel::task; });
    return tasksOnly;
}

namespace {
// `m.mergedBy` is optional, and an empty one equals no match, so records without stated evidence
// are left out of each list.
std::vector<Person> mergedBy(const std::vector<Person>& merged, PersonMatch match) {
    std::vector<Person> out;
    for (const auto& m : merged)
        if (m.mergedBy == match) out.push_back(m);
    return out;
}
}  // namespace

std::vector<Person> PersonDirectory::Entry::automaticMerges() const { return mergedBy(merged, PersonMatch::fullName); }

std::vector<Person> PersonDirectory::Entry::contactMerges() const { return mergedBy(merged, PersonMatch::contactCard); }

// Only the first case that holds is reported, so the order matters. With one record joined by name
// and two by contact card, the note speaks of the one joined by name, the link the owner may have
// to undo.
std::string PersonDirectory::Entry::confidenceNote() const {
    if (restsOnAWeakName())
        return "Orvel has only ever seen a single name here, so it cannot tell two people with this name apart. "
               "Records like this are kept separate rather than joined.";
    if (auto n = automaticMerges().size(); n > 0)
        return "Orvel joined " + (n == 1 ? std::string("one record") : std::to_string(n) + " records") +
               " to this one on the name alone. If that is the wrong person, separate them.";
    if (auto n = contactMerges().size(); n > 0)
        return (n == 1 ? std::string("One record was") : std::to_string(n) + " records were") +
               " joined to this one because a card in your Contacts lists the addresses together. Orvel did not "
               "decide that; your address book did.";
    if (!mergedBy(merged, PersonMatch::confirmedByYou).empty())
        return "You confirmed which records belong to this person.";
    if (restsOnNamesAlone())
        return "Built from names written down rather than from an address or an account, so it is only as reliable "
               "as the spelling.";
    return "Every record here came from a source that identified this person by account or address.";
}

// ---- lookups and suggestions ------------------------------------------------------------

std::optional<PersonDirectory::Entry> PersonDirectory::entry(const std::string& named,
                                                             const std::vector<Entry>& entries) {
    const Entry* found = nullptr;
    for (const auto& e : entries) {
        bool bears = false;
        forEach(e, [&](const Person& p) { bears = bears || PersonName::match(p.name, named) == NameMatch::fullName; });
        if (!bears) continue;
        if (found) return std::nullopt;  // an ambiguous name finds nobody
        found = &e;
    }
    if (!found) return std::nullopt;
    return *found;
}

std::string PersonDirectory::Suggestion::reason() {
    return "Both names could be the same person. Orvel will not join them on a first name alone.";
}

namespace {

// Entries with the same set of name tokens share a key; two entries can only
// match when one key's tokens are all in the other's.
struct NameKeys {
    std::vector<std::vector<std::string>> tokens;     // per key, sorted, unique
    std::vector<std::vector<std::size_t>> members;    // per key, entry indexes ascending
    std::vector<std::size_t> keyOf;                   // per entry; npos without tokens
    // Per key, the other keys whose tokens include its own or are included
    // in them, ascending.
    std::vector<std::vector<std::size_t>> partners;

    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    // Keys of up to this many tokens look up each of their parts (255 at most).
    static constexpr std::size_t partsWalked = 8;

    // Numbers the distinct token sets in order of first appearance, then links each set with the
    // sets it contains. Names without tokens keep `none` and take part in no match.
    explicit NameKeys(const std::vector<std::string>& names) : keyOf(names.size(), none) {
        std::unordered_map<std::string, std::size_t> byJoined;
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto list = PersonName::tokens(names[i]);
            if (list.empty()) continue;
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            std::string joined;
            // The separator after each token keeps different sets apart: "ab" with "c" and "a"
            // with "bc" would otherwise both join to "abc".
            for (const auto& t : list) {
                joined += t;
                joined += '\x1f';
            }
            // `tokens.size()` is the number the next key will get, so a new key must be added to
            // `tokens` and `members` together to keep the numbering in step.
            auto [it, inserted] = byJoined.try_emplace(std::move(joined), tokens.size());
            if (inserted) {
                tokens.push_back(std::move(list));
                members.emplace_back();
            }
            keyOf[i] = it->second;
            members[it->second].push_back(i);
        }

        // Each key's partners are the keys made of some of its tokens: for a
        // key of a few tokens, every smaller part of it looked up by its
        // tokens; for a wider one, the keys sharing one of its tokens.
        std::unordered_map<std::string, std::vector<std::size_t>> holding;
        for (std::size_t k = 0; k < tokens.size(); ++k)
            for (const auto& t : tokens[k]) holding[t].push_back(k);
        partners.resize(tokens.size());
        std::string joined;
        for (std::size_t k = 0; k < tokens.size(); ++k) {
            const auto& own = tokens[k];
            // Called only from the wider key of a pair, so each pair is recorded once, in both
            // lists.
            auto pair = [&](std::size_t part) {
                partners[k].push_back(part);
                partners[part].push_back(k);
            };
            if (own.size() <= partsWalked) {
                const std::size_t parts = (std::size_t{1} << own.size()) - 1;  // the whole set left out
                // Each bit of `mask` picks one token. With three tokens, `parts` is 7 and the
                // masks run from 1 to 6; mask 5 (binary 101) takes the first and third. Going
                // through the bits upwards keeps the tokens sorted, which the lookup in `byJoined`
                // needs.
                for (std::size_t mask = 1; mask < parts; ++mask) {
                    joined.clear();
                    for (std::size_t i = 0; i < own.size(); ++i)
                        if (mask & (std::size_t{1} << i)) {
                            joined += own[i];
                            joined += '\x1f';
                        }
                    if (auto found = byJoined.find(joined); found != byJoined.end()) pair(found->second);
                }
            } else {
                std::vector<std::size_t> seen;
                // `std::includes` needs both lists sorted, as they were when the keys were made.
                // The size test leaves out the key itself.
                for (const auto& t : own)
                    for (auto other : holding[t])
                        if (tokens[other].size() < own.size() &&
                            std::includes(own.begin(), own.end(), tokens[other].begin(), tokens[other].end()))
                            seen.push_back(other);
                // A key sharing several tokens was found once for each of them and must be paired
                // only once.
                std::sort(seen.begin(), seen.end());
                seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
                for (auto other : seen) pair(other);
            }
        }
        // `match` searches these lists by halves, so they have to be in order.
        for (auto& list : partners) std::sort(list.begin(), list.end());
    }

    // As PersonName::match reads it: the shared tokens are the smaller set;
    // two or more of them, or the same set, make a full-name match.
    bool fullName(std::size_t a, std::size_t b) const {
        // Meant for keys already known to match. "Ana" beside "Ana Ruiz" has a smaller set of one
        // and is a first name alone; "Ana Ruiz" beside "Ana Maria Ruiz" has two and is a full
        // name.
        return a == b || std::min(tokens[a].size(), tokens[b].size()) >= 2;
    }
    bool match(std::size_t a, std::size_t b) const {
        return a == b || std::binary_search(partners[a].begin(), partners[a].end(), b);
    }
};

}  // namespace

// `total` counts every matching pair the owner has not separated, whatever the limit; `shown`
// holds at most `limit` of them. Counting by key avoids comparing all entries with one another.
PersonDirectory::Suggestions PersonDirectory::suggestions(const std::vector<Entry>& entries, std::size_t limit) {
    const std::size_t count = entries.size();
    std::vector<std::string> names;
    names.reserve(count);
    for (const auto& e : entries) names.push_back(e.displayName());
    const NameKeys keys(names);

    // The pairs the owner separated, by entry index (lower first): a record
    // of one declared distinct from a record of the other, either way round.
    std::unordered_map<PersonID, std::size_t> entryOf;
    for (std::size_t i = 0; i < count; ++i) forEach(entries[i], [&](const Person& p) { entryOf.emplace(p.id, i); });
    std::set<std::pair<std::size_t, std::size_t>> separated;
    for (std::size_t i = 0; i < count; ++i)
        forEach(entries[i], [&](const Person& p) {
            for (const auto& id : p.distinctFrom) {
                auto found = entryOf.find(id);
                if (found == entryOf.end() || found->second == i) continue;
                // Ordering the two indexes makes a declaration from either side the same set
                // element, so the pair is taken off `total` once.
                separated.emplace(std::min(i, found->second), std::max(i, found->second));
            }
        });

    Suggestions out;
    for (std::size_t k = 0; k < keys.members.size(); ++k) {
        const auto size = keys.members[k].size();
        // Three entries under one key give 3 pairs; a partner key with a single entry adds 3 × 1,
        // making 6. The test `other > k` counts each pair of keys from one side only.
        out.total += size * (size - 1) / 2;
        for (auto other : keys.partners[k])
            if (other > k) out.total += size * keys.members[other].size();
    }
    for (const auto& [a, b] : separated)
        if (keys.keyOf[a] != NameKeys::none && keys.keyOf[b] != NameKeys::none &&
            keys.match(keys.keyOf[a], keys.keyOf[b]))
            --out.total;

    // The strongest first: full-name matches, then first names alone; within
    // each, by the first entry's place in the directory, then the second's.
    // Each entry's later partners come from the sorted member lists of its
    // own key and its partner keys, merged, so no pair is looked at twice
    // and the walk stops once enough are found.
    using Cursor = std::pair<std::size_t, std::pair<const std::vector<std::size_t>*, std::size_t>>;
    for (const bool full : {true, false}) {
        for (std::size_t i = 0; i < count && out.shown.size() < limit; ++i) {
            const auto k = keys.keyOf[i];
            if (k == NameKeys::none) continue;
            // `std::greater` puts the smallest entry index on top. An entry has only one key, so
            // the merged lists share no index.
            std::priority_queue<Cursor, std::vector<Cursor>, std::greater<>> next;
            auto add = [&](const std::vector<std::size_t>& list) {
                // Starting past `i` gives each pair once, lower index first, which is also the
                // order `separated` uses.
                auto at = std::upper_bound(list.begin(), list.end(), i);
                if (at != list.end())
                    next.push({*at, {&list, static_cast<std::size_t>(at - list.begin())}});
            };
            // Entries with the very same token set count as full-name matches, even with one
            // token, so they belong to the first pass only.
            if (full) add(keys.members[k]);
            for (auto other : keys.partners[k])
                if (keys.fullName(k, other) == full) add(keys.members[other]);
            while (!next.empty() && out.shown.size() < limit) {
                auto [j, cursor] = next.top();
                next.pop();
                // The list's next entry goes in before the check for separated pairs; otherwise
                // skipping one pair would drop the rest of its list.
                if (cursor.second + 1 < cursor.first->size())
                    next.push({(*cursor.first)[cursor.second + 1], {cursor.first, cursor.second + 1}});
                if (separated.contains({i, j})) continue;
                out.shown.push_back(Suggestion{entries[i].id(), entries[j].id(), names[i], names[j]});
            }
        }
    }
    return out;
}

}  // namespace orvel
