/*
 * Checks how ContactJoiner uses contact cards as evidence that several person records are one
 * person. A card's keys lead to records, and from a merged record to its head; the head seen first
 * becomes the anchor and later ones are merged into it. Pairs kept apart by a separation or by
 * contradicting names are counted instead of joined. The records differ mainly in id, name and
 * first-seen day, since these decide the outcome, and a fixed kNow lets whole records be compared.
 */
#include <gtest/gtest.h>

#include "OrvelCore/People/ContactJoiner.h"
#include "Support/PeopleFixtures.h"

namespace orvel {
namespace {

using testing::at;
using testing::fixturePerson;

const Instant kNow = at("2026-12-18T12:00:00Z");

// A record first seen `day` days into December, keyed "<id>@x".
Person record(const std::string& id, const std::string& name, int day) {
    // The offset is in seconds, so day 1 gives midnight at the start of 2 December.
    auto seen = at("2026-12-01T00:00:00Z") + day * 86400.0;
    return fixturePerson(id, name, id + "@x", PersonChannel::email, seen);
}

ContactCard card(std::vector<std::string> keys) { return ContactCard(keys); }

std::vector<std::string> changedIDs(const ContactJoiner::Result& r) {
    std::vector<std::string> out;
    for (const auto& p : r.changed) out.push_back(p.id.rawValue);
    return out;
}

// Keys are trimmed and lower-cased, then blanks and repeats are dropped, keeping the order of
// first appearance. A card is evidence with two different keys left, but not with one: "A@x" and "
// a@X " are the same key.
TEST(ContactCard, NormalisesKeys) {
    auto c = card({" Mira@X.org ", "mira@x.org", "", "  ", "other@x.org"});
    EXPECT_EQ(c.keys, (std::vector<std::string>{"mira@x.org", "other@x.org"}));
    EXPECT_TRUE(c.isEvidence());
    EXPECT_FALSE(card({"A@x", " a@X "}).isEvidence());
}

TEST(ContactJoiner, NamesContradict) {
    EXPECT_TRUE(ContactJoiner::namesContradict("Mira Castell", "Jon Byron"));
    EXPECT_TRUE(ContactJoiner::namesContradict("Mira Castell", "Mira Byron"));  // the first name alone is no match
    EXPECT_FALSE(ContactJoiner::namesContradict("Mira", "Mira Castell"));
    EXPECT_FALSE(ContactJoiner::namesContradict("", "Mira Castell"));
    // An initial does not contradict a full name, even when the letter differs.
    EXPECT_FALSE(ContactJoiner::namesContradict("J.", "Mira Castell"));
}

TEST(ContactJoiner, JoinsTheLaterEntryIntoTheEarliest) {
    auto a = record("a", "Mira Castell", 1);
    auto b = record("b", "", 2);
    // Both the card and the people list put b first, so the join into a comes from a's earlier
    // first-seen day. The card's "B@x" also has to be lower-cased to find b.
    auto result = ContactJoiner::joins({card({"B@x", "a@x"})}, {b, a}, kNow);
    ASSERT_EQ(result.joined(), 1);
    EXPECT_EQ(result.changed[0], b.merged(a.id, PersonMatch::contactCard, kNow));
    EXPECT_EQ(result.heldBySeparation, 0);
    EXPECT_EQ(result.heldByName, 0);
}

TEST(ContactJoiner, NothingToDo) {
    auto a = record("a", "Mira Castell", 1);
    auto b = record("b", "Mira Castell", 2);
    auto c = record("c", "Mira Castell", 3).merged(PersonID("a"), PersonMatch::fullName, kNow);
    auto shouting = record("d", "Mira Castell", 4);
    // Card keys are normalised but a record's key is compared as stored, so " D@X" is not found by
    // "d@x".
    shouting.key = " D@X";
    EXPECT_EQ(ContactJoiner::joins({card({"a@x", "b@x"})}, {}, kNow), ContactJoiner::Result{});
    EXPECT_EQ(ContactJoiner::joins({}, {a, b}, kNow), ContactJoiner::Result{});
    EXPECT_EQ(ContactJoiner::joins({card({"A@x", " a@x "}), card({"a@x"})}, {a, b}, kNow).joined(), 0);
    EXPECT_EQ(ContactJoiner::joins({card({"a@x", "c@x"})}, {a, c}, kNow).joined(), 0);  // already one entry
    EXPECT_EQ(ContactJoiner::joins({card({"a@x", "d@x"})}, {a, shouting}, kNow).joined(), 0);
}

// One key of the card known, but held by two entries: still a join (the
// card's other key is nobody's).
TEST(ContactJoiner, OneKeyHeldByTwoEntriesIsEnough) {
    auto a = record("a", "Mira Castell", 1);
    auto b = record("b", "Mira Castell", 2);
    // Both records now answer to a@x while keeping their own ids, so that one key yields two
    // candidates.
    b.key = a.key;
    auto r = ContactJoiner::joins({card({"a@x", "nobody@x"})}, {a, b}, kNow);
    EXPECT_EQ(changedIDs(r), std::vector<std::string>{"b"});
    EXPECT_TRUE(ContactJoiner::joins({card({"a@x", "nobody@x"})}, {a, record("c", "Mira Castell", 3)}, kNow)
                    .changed.empty());
}

TEST(ContactJoiner, SeparationsHoldPairsBack) {
    auto a = record("a", "Mira Castell", 1);
    auto b = record("b", "Mira Castell", 2);
    auto bMember = record("bm", "Mira Castell", 3).merged(b.id, PersonMatch::fullName, kNow);
    auto bMemberApart = bMember;
    // Neither a nor b lists the other in this case; the separation sits on a record already merged
    // into b and still has to hold for b's whole group.
    bMemberApart.distinctFrom = {a.id};
    auto cases = std::vector<std::vector<Person>>{
        {a.separated(b.id), b},
        {a, b.separated(a.id)},
        {a, b, bMemberApart},  // a merged record of one side lists the other
    };
    for (const auto& people : cases) {
        // The second card names the same pair in reverse and must not raise the count to 2.
        auto r = ContactJoiner::joins({card({"a@x", "b@x"}), card({"b@x", "a@x"})}, people, kNow);
        EXPECT_EQ(r.joined(), 0);
        EXPECT_EQ(r.heldBySeparation, 1);  // two cards, one pair
        EXPECT_EQ(r.heldByName, 0);
    }
}

TEST(ContactJoiner, ContradictingFullestNamesHoldPairsBack) {
    auto a = record("a", "Mira", 1);
    // The head says just "Mira", but this merged record supplies the fuller "Mira Castell", which
    // is what gets compared with "Mira Byron".
    auto aFull = record("af", "Mira Castell", 2).merged(PersonID("a"), PersonMatch::confirmedByYou, kNow);
    auto b = record("b", "Mira Byron", 3);
    auto r = ContactJoiner::joins({card({"a@x", "b@x"})}, {a, aFull, b}, kNow);
    EXPECT_EQ(r.joined(), 0);
    EXPECT_EQ(r.heldByName, 1);
    // Without the fuller name the single word does not contradict.
    EXPECT_EQ(ContactJoiner::joins({card({"a@x", "b@x"})}, {a, b}, kNow).joined(), 1);
}

TEST(ContactJoiner, LaterCandidatesAreTestedAgainstTheWholeGroup) {
    auto a = record("a", "", 1);
    auto b = record("b", "Mira Castell", 2);
    auto c = record("c", "Jon Byron", 3);
    // B joins A; C then contradicts B and is held back.
    auto r = ContactJoiner::joins({card({"c@x", "b@x", "a@x"})}, {a, b, c}, kNow);
    // The unnamed a contradicts nobody. Once b has joined, its "Mira Castell" counts for the
    // group, and c's "Jon Byron" fails against it.
    EXPECT_EQ(changedIDs(r), std::vector<std::string>{"b"});
    EXPECT_EQ(r.heldByName, 1);
    // B held back by a separation: C is tested against A alone and joins.
    auto r2 = ContactJoiner::joins({card({"a@x", "b@x", "c@x"})}, {a.separated(b.id), b, c}, kNow);
    // Because b stayed out, its name plays no part and c meets just the unnamed a.
    EXPECT_EQ(changedIDs(r2), std::vector<std::string>{"c"});
    EXPECT_EQ(r2.changed[0].mergedInto, a.id);
    EXPECT_EQ(r2.heldBySeparation, 1);
}

TEST(ContactJoiner, EarlierCardsWinWithinOneCall) {
    auto a = record("a", "", 1);
    auto b = record("b", "", 2);
    auto c = record("c", "", 3);
    auto d = record("d", "", 4);
    // Card 2's anchor (b) was merged away by card 1: skipped, d untouched.
    auto r = ContactJoiner::joins({card({"a@x", "b@x"}), card({"b@x", "d@x"}), card({"c@x", "d@x"})}, {d, c, b, a},
                                  kNow);
    // Card 1 merges b into a. Card 3 finds d still free and merges it into c, seen a day earlier;
    // had card 2 been acted on, d would have gone to b.
    EXPECT_EQ(changedIDs(r), (std::vector<std::string>{"b", "d"}));
    EXPECT_EQ(r.changed[1].mergedInto, PersonID("c"));
}

TEST(ContactJoiner, BrokenHeadsAnchorButAreNeverJoined) {
    // A head whose link leads nowhere: as the earliest candidate it anchors...
    auto orphan = record("a", "", 1).merged(PersonID("missing"), PersonMatch::fullName, kNow);
    auto b = record("b", "", 2);
    auto r = ContactJoiner::joins({card({"b@x", "a@x"})}, {b, orphan}, kNow);
    EXPECT_EQ(changedIDs(r), std::vector<std::string>{"b"});
    EXPECT_EQ(r.changed[0].mergedInto, PersonID("a"));

    // ...but as a later one it is passed over, held by nothing.
    auto laterOrphan = record("c", "", 3).merged(PersonID("missing"), PersonMatch::fullName, kNow);
    auto r2 = ContactJoiner::joins({card({"b@x", "c@x"})}, {b, laterOrphan}, kNow);
    // Equality with an empty result also shows that neither held count went up.
    EXPECT_EQ(r2, ContactJoiner::Result{});
}

TEST(ContactJoiner, KeysOfMergedRecordsReachTheirHeadAndChangedIsOrderedByFirstSeen) {
    auto a = record("a", "", 5);
    // The key am@x leads to a, and the head's day counts: a was seen on day 5, before c on day 7.
    // By the member's own day 9, c would have been the anchor.
    auto member = record("am", "", 9).merged(a.id, PersonMatch::fullName, kNow);
    auto b = record("b", "", 7);
    auto c = record("c", "", 7);
    auto early = record("e", "", 1);
    auto r = ContactJoiner::joins({card({"am@x", "c@x"}), card({"b@x", "e@x"})}, {a, member, b, c, early}, kNow);
    // Card 1 changes c and card 2 changes b, yet b comes first, so the order is not that of the
    // cards. Both were first seen on day 7.
    EXPECT_EQ(changedIDs(r), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(r.changed[0].mergedInto, early.id);
    EXPECT_EQ(r.changed[1].mergedInto, a.id);
}

}  // namespace
}  // namespace orvel
