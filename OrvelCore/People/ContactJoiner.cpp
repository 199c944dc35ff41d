/*
 * Finds person records that one address book card ties together and returns changed copies
 * pointing at the oldest of them. A cheap count of keys comes first; then the directory is grouped
 * and indexed by key, and each card's keys become a list of entries. The oldest entry is the
 * anchor, and the others join it one by one unless a stated separation or contradicting names hold
 * them back. Cards share `changed`, so their order matters. The working structures borrow pointers
 * and views from `among`, which must stay unmoved until the call returns.
 */
#include "OrvelCore/People/ContactJoiner.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <string_view>
#include <unordered_set>

#include "OrvelCore/People/PersonDirectory.h"
#include "OrvelCore/People/PersonSighting.h"
#include "OrvelCore/Records/PersonName.h"

namespace orvel {

// Keys go through the same normalizer first, so two spellings that normalize alike count once and
// cannot make a single address look like evidence. The first occurrence keeps its place.
ContactCard::ContactCard(const std::vector<std::string>& given) {
    for (const auto& k : given) {
        auto key = PersonSighting::normalizedKey(k);
        if (key.empty() || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
        keys.push_back(std::move(key));
    }
}

// A name without tokens says nothing, so it contradicts nobody and cannot stop a join.
bool ContactJoiner::namesContradict(std::string_view a, std::string_view b) {
    if (PersonName::tokens(a).empty() || PersonName::tokens(b).empty()) return false;
    return !PersonName::match(a, b).has_value();
}

namespace {

// What the joiner needs of one directory entry, worked out the first time
// a card reaches it: most entries no card reaches.
struct Candidate {
    const Person* head;
    std::vector<const Person*> merged;
    Instant firstSeenAt;
    std::unordered_set<PersonID> ids;
    // The name with the most tokens among the head and its merged records; it is the one compared
    // for contradictions.
    std::string fullestName;
};

Candidate describe(const std::vector<Person>& among, const PersonDirectory::Group& group) {
    const Person& head = among[group.head];
    Candidate c{&head, {}, head.firstSeenAt, {}, head.name};
    auto mostTokens = PersonName::tokens(head.name).size();
    c.ids.insert(head.id);
    c.merged.reserve(group.merged.size());
    for (auto place : group.merged) {
        const Person& m = among[place];
        c.merged.push_back(&m);
        c.firstSeenAt = std::min(c.firstSeenAt, m.firstSeenAt);
        c.ids.insert(m.id);
        auto n = PersonName::tokens(m.name).size();
        // Strictly more tokens are needed to replace the name: a head with one token gives way to
        // a merged record with two, but on a tie the earlier name stays.
        if (n > mostTokens) {
            mostTokens = n;
            c.fullestName = m.name;
        }
    }
    return c;
}

bool listsAny(const Candidate& entry, const std::unordered_set<PersonID>& ids) {
    auto lists = [&](const Person* p) {
        return std::any_of(p->distinctFrom.begin(), p->distinctFrom.end(),
                           [&](const PersonID& id) { return ids.count(id) > 0; });
    };
    return lists(entry.head) || std::any_of(entry.merged.begin(), entry.merged.end(), lists);
}

// A separation may be recorded on either side and on a merged record rather than the head, so both
// directions are checked against the identifiers of the whole entry.
bool separated(const Candidate& a, const Candidate& b) { return listsAny(a, b.ids) || listsAny(b, a.ids); }

}  // namespace

ContactJoiner::Result ContactJoiner::joins(const std::vector<ContactCard>& from, const std::vector<Person>& among,
                                           Instant now) {
    // A card can join only when its keys reach two records or more (every
    // record stands in one entry, under its own key); when no card does,
    // the directory is not grouped at all.
    {
        std::unordered_map<std::string_view, int> records;
        records.reserve(among.size());
        // Counts records per key, so one key held by two records already gives 2. A card whose
        // first key finds one record and whose second finds none reaches 1 and cannot join
        // anything.
        for (const auto& p : among) ++records[p.key];
        const bool anyReachesTwo = std::any_of(from.begin(), from.end(), [&](const ContactCard& card) {
            if (card.keys.size() < 2) return false;
            int reached = 0;
            for (const auto& key : card.keys)
                if (auto found = records.find(key); found != records.end()) reached += found->second;
            return reached >= 2;
        });
        if (!anyReachesTwo) return {};
    }
    // Grouped without copying a record: the directory can be large, and
    // only the entries a card reaches are described.
    const auto groups = PersonDirectory::groups(among);
    if (groups.empty()) return {};

    // Key → entries (each by its place in `groups`); an entry by its head's
    // identifier (the first of a repeated identifier wins).
    std::unordered_map<std::string_view, std::vector<std::size_t>> keyIndex;
    std::unordered_map<std::string_view, std::size_t> byHead;
    keyIndex.reserve(among.size());
    byHead.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Person& head = among[groups[i].head];
        keyIndex[head.key].push_back(i);
        // A merged record's key leads to its entry as well, so a card listing only that address
        // still reaches the head.
        for (auto m : groups[i].merged) keyIndex[among[m].key].push_back(i);
        byHead.emplace(head.id.rawValue, i);
    }
    // Sized once and not resized afterwards, because the candidates keep pointers into these slots
    // while the cards are worked through.
    std::vector<std::optional<Candidate>> described(groups.size());
    auto candidateAt = [&](std::size_t i) -> const Candidate* {
        auto& slot = described[i];
        if (!slot) slot = describe(among, groups[i]);
        return &*slot;
    };

    std::unordered_map<PersonID, Person> changed;
    std::set<std::string> heldBySeparation, heldByName;

    for (const auto& card : from) {
        if (card.keys.size() < 2) continue;

        std::vector<const Candidate*> candidates;
        std::unordered_set<std::size_t> met;
        for (const auto& key : card.keys) {
            auto it = keyIndex.find(key);
            if (it == keyIndex.end()) continue;
            for (auto place : it->second) {
                // Entries whose heads repeat an identifier are all taken to the first such entry,
                // and `met` then lets it in once, however many of the card's keys lead there.
                const auto first = byHead.find(among[groups[place].head].id.rawValue)->second;
                if (met.insert(first).second) candidates.push_back(candidateAt(first));
            }
        }
        // Oldest first, with the identifier settling equal times, so the choice of anchor does not
        // depend on the order of keys on the card.
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate* a, const Candidate* b) {
            if (a->firstSeenAt != b->firstSeenAt) return a->firstSeenAt < b->firstSeenAt;
            return a->head->id.rawValue < b->head->id.rawValue;
        });
        if (candidates.size() < 2) continue;

        const Candidate* anchor = candidates.front();
        const auto& anchorID = anchor->head->id;
        if (changed.count(anchorID)) continue;  // merged away by an earlier card

        std::vector<const Candidate*> group{anchor};
        for (std::size_t i = 1; i < candidates.size(); ++i) {
            const Candidate* other = candidates[i];
            const Person& otherHead = *other->head;
            if (changed.count(otherHead.id) || otherHead.mergedInto) continue;

            const auto& a = anchorID.rawValue;
            const auto& b = otherHead.id.rawValue;
            // The smaller identifier goes first, so a pair met as p2, p1 on one card and as p1, p2
            // on another gives "p1|p2" both times and is counted once.
            auto pairKey = a < b ? a + "|" + b : b + "|" + a;

            // The newcomer is tested against everyone accepted so far, not just the anchor, since
            // joining makes them all one person. If B has joined A and C is declared distinct from
            // B, C stays out, and the pair counted is A and C.
            if (std::any_of(group.begin(), group.end(), [&](const Candidate* m) { return separated(*m, *other); })) {
                heldBySeparation.insert(pairKey);
                continue;
            }
            if (std::any_of(group.begin(), group.end(), [&](const Candidate* m) {
                    return namesContradict(m->fullestName, other->fullestName);
                })) {
                heldByName.insert(pairKey);
                continue;
            }
            // The copy goes to the result and the input record stays as it is. Adding the entry to
            // `group` makes later candidates answer to it too.
            changed.emplace(otherHead.id, otherHead.merged(anchorID, PersonMatch::contactCard, now));
            group.push_back(other);
        }
    }

    Result result;
    result.changed.reserve(changed.size());
    for (auto& [id, person] : changed) result.changed.push_back(std::move(person));
    // An unordered map has no dependable order, so sorting is what makes the result repeatable.
    // Identifiers are unique here, which leaves no ties.
    std::sort(result.changed.begin(), result.changed.end(), [](const Person& a, const Person& b) {
        if (a.firstSeenAt != b.firstSeenAt) return a.firstSeenAt < b.firstSeenAt;
        return a.id.rawValue < b.id.rawValue;
    });
    result.heldBySeparation = static_cast<int>(heldBySeparation.size());
    result.heldByName = static_cast<int>(heldByName.size());
    return result;
}

}  // namespace orvel
