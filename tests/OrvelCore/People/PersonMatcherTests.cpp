/*
 * Checks how a sighting of someone is matched against stored people. decide compares the channel
 * and key first and falls back on the full name, giving known with a record's id or fresh with an
 * optional head to join; apply turns that answer into a record to store, or into nothing when a
 * known record would not change. The matcher keeps no list of its own, so the caller passes the
 * people in and folds results back before the next sighting.
 */
#include <gtest/gtest.h>

#include "OrvelCore/People/PersonMatcher.h"
#include "OrvelCore/Support/Uuid.h"
#include "Support/PeopleFixtures.h"

namespace orvel {
namespace {

using testing::at;
using testing::fixturePerson;
using Decision = PersonMatcher::Decision;

// Set 28 hours after kSeenAt, so a field filled from the wrong one of the two times fails its
// check.
const Instant kNow = at("2026-12-18T12:00:00Z");
const Instant kSeenAt = at("2026-12-17T08:00:00Z");

// The key is handed over raw, because the constructor does the trimming and lower-casing. Office,
// sensitivity and time are fixed; tests that need others change the returned sighting.
PersonSighting sighting(std::string name, std::string key, PersonChannel channel = PersonChannel::email,
                        std::optional<PersonContact> contact = std::nullopt) {
    return PersonSighting(channel, key, std::move(name), std::move(contact), Office::chiefOfStaff(),
                          Sensitivity::internal, kSeenAt);
}

Person joined(Person p, const std::string& head) {
    return p.merged(PersonID(head), PersonMatch::fullName, kNow);
}

TEST(PersonSighting, KeysAreTrimmedAndLowerCasedNamesKept) {
    auto s = sighting(" Mira  Castell ", " U02AB3CD\n", PersonChannel::slack);
    // Spaces and the newline both go, so a pasted key still finds its record.
    EXPECT_EQ(s.key, "u02ab3cd");
    EXPECT_EQ(s.name, " Mira  Castell ");
    // Lower-casing reaches past ASCII: É and Ö change too.
    EXPECT_EQ(PersonSighting::normalizedKey("\tÉlan Ö@X.org "), "élan ö@x.org");
}

TEST(PersonMatcher, KnownOnlyBySameChannelAndKey) {
    auto head = fixturePerson("h", "Mira Castell", "mira@x.org");
    auto member = joined(fixturePerson("m", "Mira Castell", "u02ab3cd", PersonChannel::slack), "h");
    std::vector<Person> people{head, member};
    // The name matches nobody, so the key alone decides. The answer is the member's own id "m",
    // not its head "h": a known record is updated where it is, while a join points at the head.
    EXPECT_EQ(PersonMatcher::decide(sighting("anyone", "U02AB3CD", PersonChannel::slack), people),
              Decision::known(PersonID("m")));
    // The same key on another channel is a new key; the full name joins the entry's head.
    EXPECT_EQ(PersonMatcher::decide(sighting("Mira Castell", "u02ab3cd", PersonChannel::calendar), people),
              Decision::fresh(PersonID("h")));
    EXPECT_EQ(PersonMatcher::decide(sighting("Mira Castell", "x"), {}), Decision::fresh());
}

TEST(PersonMatcher, JoinsOnlyOnAUniqueFullName) {
    struct Case {
        std::string name;
        std::vector<Person> people;
        Decision expected;
    };
    std::vector<Case> cases{
        {"Mira", {fixturePerson("a", "Mira")}, Decision::fresh()},
        {"Mira Castell", {fixturePerson("a", "Castell, Mira")}, Decision::fresh(PersonID("a"))},
        {"Mira Castell",
         {fixturePerson("h", "M. Castell"), joined(fixturePerson("m", "Mira Castell"), "h")},
         Decision::fresh(PersonID("h"))},
        {"Mira Castell", {fixturePerson("a", "Mira Castell"), fixturePerson("b", "Mira Castell")}, Decision::fresh()},
        {"Mira Jovan Castell", {fixturePerson("a", "Mira Castell")}, Decision::fresh(PersonID("a"))},
        {"Mira Castell", {fixturePerson("a", "Mira Byron")}, Decision::fresh()},
        {"mira.castell@x.org", {fixturePerson("a", "Mira Castell")}, Decision::fresh(PersonID("a"))},
        {"mira@x.org", {fixturePerson("a", "Mira Castell")}, Decision::fresh()},
    };
    for (const auto& c : cases) EXPECT_EQ(PersonMatcher::decide(sighting(c.name, "new-key"), c.people), c.expected) << c.name;

    // An initial is not proof of a first name, even when the surname agrees.
    EXPECT_FALSE(PersonMatcher::isSamePersonBeyondDoubt("M. Castell", "Mira Castell"));
    EXPECT_TRUE(PersonMatcher::isSamePersonBeyondDoubt("Castell Mira", "MIRA CASTELL"));
}

TEST(PersonMatcher, ApplyBuildsAFreshRecord) {
    PersonContact contact{"msg-9", PersonChannel::slack, PersonContact::Direction::fromThem, "#ops", kSeenAt,
                          Office::chiefOfStaff(), Sensitivity::internal};
    auto joinedRecord = PersonMatcher::apply(sighting("Mira Castell", " U02AB3CD ", PersonChannel::slack, contact),
                                             {fixturePerson("a", "Mira Castell")}, kNow);
    ASSERT_TRUE(joinedRecord);
    const auto& p = *joinedRecord;
    EXPECT_TRUE(Uuid::parse(p.id.rawValue));
    // The hyphenated form: 32 hex digits and four hyphens.
    EXPECT_EQ(p.id.rawValue.size(), 36u);
    EXPECT_EQ(p.key, "u02ab3cd");
    EXPECT_EQ(p.mergedInto, PersonID("a"));
    EXPECT_EQ(p.mergedBy, PersonMatch::fullName);
    EXPECT_EQ(p.mergedAt, kNow);
    // Seen times come from the sighting, while mergedAt above comes from the time of the call.
    EXPECT_EQ(p.firstSeenAt, kSeenAt);
    EXPECT_EQ(p.lastSeenAt, kSeenAt);
    EXPECT_EQ(p.contacts, std::vector<PersonContact>{contact});
    EXPECT_EQ(p.offices, std::vector<Office>{Office::chiefOfStaff()});
    // The reference joins the channel and the normalized key, so it reads "u02ab3cd" although the
    // sighting was given " U02AB3CD ".
    EXPECT_EQ(p.provenance, Provenance(Provenance::Source::derived({}), kNow, Freshness::asOf(kSeenAt),
                                       std::string("slack:u02ab3cd")));

    auto alone = PersonMatcher::apply(sighting("Mira", "m@x"), {}, kNow);
    EXPECT_FALSE(alone->isMerged());
    EXPECT_FALSE(alone->mergedAt);
    EXPECT_TRUE(alone->contacts.empty());
}

TEST(PersonMatcher, ApplyUpdatesKnownRecordsOnlyWhenSomethingChanges) {
    auto stored = fixturePerson("a", "Mira Castell", "m@x", PersonChannel::email, at("2026-12-10T00:00:00Z"));
    // Later than kSeenAt, so the sighting below cannot move it. With the office, contact and
    // sensitivity already held as well, nothing is left to write and apply returns nothing, even
    // though the name differs.
    stored.lastSeenAt = at("2026-12-20T00:00:00Z");
    stored.offices = {Office::chiefOfStaff()};
    stored.sensitivity = Sensitivity::internal;
    PersonContact held{"c1", PersonChannel::email, PersonContact::Direction::fromThem, "", kSeenAt,
                       Office::chiefOfStaff(), Sensitivity::internal};
    stored.contacts = {held};
    EXPECT_FALSE(PersonMatcher::apply(sighting("Other Name", "M@X", PersonChannel::email, held), {stored}, kNow));

    // A higher sensitivity is enough to produce an update. The stored name stays, because a
    // sighting does not rename a known record.
    auto louder = sighting("Other Name", "m@x");
    louder.sensitivity = Sensitivity::restricted;
    auto updated = PersonMatcher::apply(louder, {stored}, kNow);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->id, stored.id);
    EXPECT_EQ(updated->sensitivity, Sensitivity::restricted);
    EXPECT_EQ(updated->name, "Mira Castell");
}

TEST(PersonMatcher, ASecondSightingInOnePassIsKnownOnceFoldedIn) {
    std::vector<Person> people;
    auto first = PersonMatcher::apply(sighting("Mira Castell", "m@x"), people, kNow);
    // Without this step the second sighting would find no key to match and would get a record with
    // a new id.
    people.push_back(*first);
    auto second = sighting("Mira Castell", "m@x");
    // A minute later, so lastSeenAt moves. An identical sighting would change nothing and apply
    // would return no record.
    second.seenAt = kSeenAt + 60;
    auto again = PersonMatcher::apply(second, people, kNow);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, first->id);
}

}  // namespace
}  // namespace orvel
