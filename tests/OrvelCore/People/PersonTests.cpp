/*
 * Checks the stored record of a person: how sightings are folded in, how records are merged and
 * separated, what the user states about them, and how it all survives JSON. noting returns a
 * changed copy, while note edits in place and reports whether anything changed; the two must
 * agree. Contacts are kept newest first up to a limit once a new one is added, but a list built by
 * hand or decoded is left as it is. The last part covers the labels and sentences made from stated
 * or observed offices.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/People/Person.h"
#include "OrvelCore/Support/Json.h"
#include "Support/PeopleFixtures.h"

namespace orvel {
namespace {

using testing::at;
using testing::fixturePerson;

// Tests vary the id, the time and sometimes the context. The id is what decides whether a record
// already holds a contact.
PersonContact contact(std::string id, Instant when, std::string context = "Sync") {
    return PersonContact{std::move(id), PersonChannel::email, PersonContact::Direction::fromThem, std::move(context),
                         when, Office::chiefOfStaff(), Sensitivity::internal};
}

TEST(PersonVocabulary, ChannelsMatchesAndDirections) {
    EXPECT_EQ(displayName(PersonChannel::task), "Tasks");
    // A channel added later fails here unless its key is stable too; task is the single exception.
    for (auto c : allCases<PersonChannel>()) EXPECT_EQ(keyIsStable(c), c != PersonChannel::task);
    // Raw values are case-sensitive: "email" is the accepted spelling.
    EXPECT_FALSE(fromRawValue<PersonChannel>("Email"));
    EXPECT_EQ(displayName(PersonContact::Direction::together), "Met");
    EXPECT_EQ(caveat(PersonMatch::fullName),
              "Orvel matched these on the name alone. If they are two different people, separate them.");
    // Equality looks at the content as well as the id, so list comparisons also notice a changed
    // contact.
    EXPECT_NE(contact("a", at("2026-12-16T09:00:00Z"), "one"), contact("a", at("2026-12-16T09:00:00Z"), "two"));

    auto c = contact("m1", at("2026-12-16T09:00:00Z"));
    EXPECT_EQ(decode<PersonContact>(encode(c)), c);
    auto json = encode(c);
    // A contact without an office is refused rather than given a default.
    json.erase("office");
    EXPECT_THROW(decode<PersonContact>(json), DecodeError);
}

TEST(Person, InitSortsOfficesButLeavesContacts) {
    auto t = at("2026-12-16T09:00:00Z");
    Person p(PersonID("P"), PersonChannel::email, "k", "N", {contact("old", t - 60), contact("new", t)},
             {Office::kivara(), Office::chiefOfStaff(), Office::kivara()}, Sensitivity::general, std::nullopt,
             std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, t, t, Provenance::sample(t));
    // The constructor sorts but does not remove duplicates: Kivara was passed twice and stays
    // twice.
    EXPECT_EQ(p.offices, (std::vector<Office>{Office::chiefOfStaff(), Office::kivara(), Office::kivara()}));
    EXPECT_EQ(p.contacts.front().id, "old");
    EXPECT_EQ(p.lastHeardFrom(), t);  // the latest, not the first
    EXPECT_FALSE(fixturePerson("Q", "Q").lastHeardFrom());
}

TEST(Person, NotingMovesSeenTimesSensitivityAndOffices) {
    auto base = fixturePerson("P", "Mira Castell").noting(std::nullopt, Office::kivara(), Sensitivity::internal,
                                                          at("2026-12-16T09:30:00Z"));
    // The lower sensitivity leaves the earlier "internal" in place, because noting can raise it
    // but not lower it.
    base = base.noting(std::nullopt, Office::chiefOfStaff(), Sensitivity::general, at("2026-12-17T09:30:00Z"));

    // An older sighting pulls firstSeenAt back to 1 December and leaves lastSeenAt where it was.
    auto earlier = base.noting(std::nullopt, Office::kivara(), Sensitivity::general, at("2026-12-01T00:00:00Z"));
    EXPECT_EQ(earlier.firstSeenAt, at("2026-12-01T00:00:00Z"));
    EXPECT_EQ(earlier.lastSeenAt, base.lastSeenAt);
    EXPECT_EQ(earlier.sensitivity, Sensitivity::internal);
    EXPECT_EQ(earlier.offices, base.offices);

    // Known office, lower sensitivity and the same time: the copy has to equal the original.
    auto same = base.noting(std::nullopt, Office::kivara(), Sensitivity::general, base.lastSeenAt);
    EXPECT_EQ(same, base);

    auto raised = base.noting(std::nullopt, Office::homeOffice(), Sensitivity::restricted, base.lastSeenAt)
                      .noting(std::nullopt, Office::kivara(), Sensitivity::general, base.lastSeenAt);
    EXPECT_EQ(raised.sensitivity, Sensitivity::restricted);
    // Offices stay sorted, and Kivara, noted again, is not repeated.
    EXPECT_EQ(raised.offices, (std::vector<Office>{Office::chiefOfStaff(), Office::homeOffice(), Office::kivara()}));
    EXPECT_EQ(raised.name, "Mira Castell");
}

TEST(Person, NotingKeepsTheNewestFortyContacts) {
    auto t0 = at("2026-12-01T00:00:00Z");
    auto p = fixturePerson("P", "Mira Castell");
    // Contacts arrive oldest first, a minute apart, so each goes to the front and c39 leads a list
    // that is exactly full.
    for (int i = 0; i < 40; ++i) p = p.noting(contact("c" + std::to_string(i), t0 + i * 60.0), Office::kivara(),
                                              Sensitivity::general, t0);
    ASSERT_EQ(p.contacts.size(), 40u);
    EXPECT_EQ(p.contacts.front().id, "c39");

    auto newer = p.noting(contact("new", t0 + 1e6), Office::kivara(), Sensitivity::general, t0);
    EXPECT_EQ(newer.contacts.front().id, "new");
    // c0, the oldest, drops off to make room.
    EXPECT_EQ(newer.contacts.back().id, "c1");
    EXPECT_EQ(newer.contacts.size(), 40u);

    // Older than all forty, so it would be the forty-first and is cut at once, leaving the list as
    // it was.
    auto older = p.noting(contact("ancient", t0 - 1e6), Office::kivara(), Sensitivity::general, t0);
    EXPECT_EQ(older.contacts, p.contacts);

    // A new contact goes after a held one with the same time.
    auto tie = p.noting(contact("tie", t0 + 39 * 60.0), Office::kivara(), Sensitivity::general, t0);
    EXPECT_EQ(tie.contacts[0].id, "c39");
    EXPECT_EQ(tie.contacts[1].id, "tie");
}

TEST(Person, NotingAHeldContactLeavesTheListAlone) {
    auto t0 = at("2026-12-01T00:00:00Z");
    auto p = fixturePerson("P", "Mira Castell");
    // Pushed in directly, which leaves the list both out of order and five over the limit.
    for (int i = 0; i < 45; ++i) p.contacts.push_back(contact("c" + std::to_string(i), t0 + i * 60.0));  // oldest first
    // The id c3 is already held, so the contact is not added despite its new time, and the list is
    // neither sorted nor cut. Sensitivity, last seen time and office are still updated.
    auto again = p.noting(contact("c3", t0 + 5e6), Office::homeOffice(), Sensitivity::confidential, t0 + 5e6);
    EXPECT_EQ(again.contacts, p.contacts);
    EXPECT_EQ(again.sensitivity, Sensitivity::confidential);
    EXPECT_EQ(again.lastSeenAt, t0 + 5e6);
    EXPECT_EQ(again.offices, std::vector<Office>{Office::homeOffice()});

    // An unheld id does trigger the sort and the cut. Of 46 contacts the six oldest go, namely the
    // new c45 and c0 to c4, which leaves c44 down to c5.
    auto fresh = p.noting(contact("c45", t0 - 60), Office::homeOffice(), Sensitivity::general, t0);
    ASSERT_EQ(fresh.contacts.size(), 40u);
    EXPECT_EQ(fresh.contacts.front().id, "c44");
    EXPECT_EQ(fresh.contacts.back().id, "c5");
}

// Noting in place answers whether the record changed exactly as comparing
// it with the copy noting makes: held lists in order and out of it, below,
// at and over the limit; new contacts newest, oldest and in between; held
// ones; no contact; times, sensitivities and offices old and new.
TEST(Person, NotingInPlaceSaysWhetherTheRecordChangedAsTheCopyDoes) {
    const auto t0 = at("2026-12-01T00:00:00Z");
    int checked = 0, unchanged = 0;
    // The loops make 1,440 combinations. The held counts sit around the limit of forty, where
    // adding a contact starts to push one out.
    for (std::size_t held : {0u, 3u, 39u, 40u, 41u})
        for (bool inOrder : {true, false})
            for (int when : {-1, 0, 20, 100})  // the new contact: older than all, as the oldest, between, newest
                for (int which : {0, 1, 2})    // a new contact, a held one, none
                    for (int seen : {-1, 10, 100})
                        for (auto sensitivity : {Sensitivity::general, Sensitivity::restricted})
                            for (auto office : {Office::chiefOfStaff(), Office::kivara()}) {
                                auto p = fixturePerson("P", "Mira Castell");
                                p.offices = {Office::chiefOfStaff()};
                                p.sensitivity = Sensitivity::internal;
                                p.firstSeenAt = t0;
                                // The seen values -1, 10 and 100 fall before, inside and after the
                                // span from t0 to minute 50.
                                p.lastSeenAt = t0 + 50 * 60.0;
                                // Newest first: c0 is at minute 60 and c40 at minute 20.
                                for (std::size_t i = 0; i < held; ++i)
                                    p.contacts.push_back(contact("c" + std::to_string(i), t0 + (60 - i) * 60.0));
                                // Swapping the ends breaks the order. With fewer than two contacts
                                // there is nothing to swap, and front and back need a list that is
                                // not empty.
                                if (!inOrder && held >= 2) std::swap(p.contacts.front(), p.contacts.back());
                                std::optional<PersonContact> c;
                                // Lands at minute 19, 20, 40 or 120. Minute 20 ties with c40 when
                                // 41 are held, and minute 40 ties with c20 when the list reaches
                                // that far.
                                if (which == 0) c = contact("new", t0 + (60 - 40 + when) * 60.0);
                                // With nothing held, c stays empty and the case repeats the one
                                // without a contact.
                                if (which == 1 && held > 0) c = p.contacts[held / 2];
                                const Instant seenAt = t0 + seen * 60.0;
                                // noting leaves p untouched, so p still serves below as the state
                                // before the change.
                                const auto copy = p.noting(c, office, sensitivity, seenAt);
                                auto inPlace = p;
                                const bool changed = inPlace.note(c, office, sensitivity, seenAt);
                                EXPECT_EQ(inPlace, copy);
                                // The flag must be exact both ways: true for any difference, and
                                // false when a contact was added and cut off again.
                                EXPECT_EQ(changed, copy != p) << held << inOrder << when << which << seen;
                                ++checked;
                                unchanged += !changed;
                            }
    EXPECT_GT(unchanged, 10);  // the cases where nothing changes are among them
    EXPECT_GT(checked - unchanged, 10);
}

// A new contact lands where appending it and sorting newest first (stable)
// puts it: among held contacts that share their times in runs, tied with a
// run, between runs, newest and oldest, below, at and over the limit.
TEST(Person, NotingPlacesANewContactAsAStableSortDoes) {
    const auto t0 = at("2026-12-01T00:00:00Z");
    // With 40 held, the times run from minute 20 down to minute 7. The new contact is then older
    // than all, tied with the oldest, between two runs, tied inside the list, tied with the
    // newest, or newest.
    for (std::size_t held : {0u, 1u, 7u, 39u, 40u})
        for (double minute : {-1.0, 7.0, 12.5, 13.0, 20.0, 21.0}) {
            auto p = fixturePerson("P", "Mira Castell");
            // The division is on whole numbers before the cast, which gives the runs of three: c0
            // to c2 at minute 20, c3 to c5 at minute 19.
            for (std::size_t i = 0; i < held; ++i)  // newest first, three to a time
                p.contacts.push_back(contact("c" + std::to_string(i), t0 + (20.0 - static_cast<double>(i / 3)) * 60.0));
            const auto added = contact("new", t0 + minute * 60.0);
            auto expected = p.contacts;
            // Appended last, so the stable sort puts it after held contacts with the same time.
            expected.push_back(added);
            std::stable_sort(expected.begin(), expected.end(),
                             [](const PersonContact& a, const PersonContact& b) { return a.occurredAt > b.occurredAt; });
            // Cut after sorting, so with 40 held a new contact at minute 7 or -1 is itself the one
            // dropped.
            if (expected.size() > Person::contactLimit) expected.resize(Person::contactLimit);
            p.note(added, Office::kivara(), Sensitivity::general, t0);
            EXPECT_EQ(p.contacts, expected) << held << " held, new at minute " << minute;
        }
}

TEST(Person, MergeAndSeparate) {
    auto t = at("2026-12-16T10:00:00Z");
    auto p = fixturePerson("P", "Mira Castell").separated(PersonID("X"));
    auto merged = p.merged(PersonID("X"), PersonMatch::contactCard, t);  // distinctFrom is not consulted
    EXPECT_EQ(merged.mergedInto, PersonID("X"));
    EXPECT_EQ(merged.mergedBy, PersonMatch::contactCard);
    EXPECT_EQ(merged.mergedAt, t);
    EXPECT_EQ(merged.distinctFrom, std::vector<PersonID>{PersonID("X")});

    // Separating from X also undoes the merge into Y: separated clears whatever merge there is. X
    // was already listed as distinct and is not added again.
    auto apart = merged.merged(PersonID("Y"), PersonMatch::fullName, t).separated(PersonID("X"));
    EXPECT_FALSE(apart.isMerged());
    EXPECT_FALSE(apart.mergedBy);
    EXPECT_FALSE(apart.mergedAt);
    EXPECT_EQ(apart.distinctFrom, std::vector<PersonID>{PersonID("X")});
}

TEST(Person, StatedValuesAndWeakNames) {
    auto t = at("2026-12-16T10:00:00Z");
    auto p = fixturePerson("P", "Mira Castell");
    EXPECT_FALSE(p.stating(StatedStanding{std::string(""), std::nullopt, t}).statedStanding());
    EXPECT_TRUE(p.stating(StatedStanding::make(std::nullopt, Significance::defining, t)).statedStanding());
    // An affiliation with an empty office list reads back as nothing stated.
    EXPECT_FALSE(p.affiliating(StatedAffiliation{{}, t}).statedAffiliation());
    EXPECT_TRUE(p.affiliating(StatedAffiliation::make({Office::kivara()}, t)).statedAffiliation());

    // A name is weak with fewer than two full words, and an initial does not count as one.
    // Surname-first order is no weakness.
    for (const auto& [name, weak] : std::vector<std::pair<std::string, bool>>{
             {"Mira", true}, {"", true}, {"M. Castell", true}, {"Mira Castell", false}, {"Castell, Mira", false}})
        EXPECT_EQ(fixturePerson("P", name).restsOnAWeakName(), weak) << name;
}

TEST(Person, JsonOmitsAbsentOptionalsAndRequiresLists) {
    auto p = fixturePerson("P", "Mira Castell");
    auto json = encode(p);
    for (const char* key : {"standing", "affiliation", "mergedInto", "mergedBy", "mergedAt"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json["channel"], "email");
    EXPECT_EQ(decode<Person>(json), p);

    auto full = p.merged(PersonID("H"), PersonMatch::fullName, at("2026-12-16T11:00:00Z"))
                    .stating(StatedStanding::make(std::string("coach"), std::nullopt, at("2026-12-16T11:00:00Z")))
                    .affiliating(StatedAffiliation::make({Office::kivara()}, at("2026-12-16T11:00:00Z")));
    // Assigned after construction, since the constructor would have sorted them.
    full.offices = {Office::kivara(), Office::chiefOfStaff()};  // stored order survives decoding
    EXPECT_EQ(decode<Person>(encode(full)), full);

    // These must be present even when empty, unlike the optional fields above, which may be left
    // out.
    for (const char* key : {"distinctFrom", "contacts", "offices", "provenance"}) {
        // A new copy each time, so just one key is missing per check.
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<Person>(missing), DecodeError) << key;
    }
    auto nulls = json;
    // An explicit null reads the same as an absent key.
    nulls["mergedInto"] = nullptr;
    EXPECT_EQ(decode<Person>(nulls), p);
}

TEST(StatedAffiliation, MakeLabelsAndPlacementSentences) {
    auto t = at("2026-12-16T10:00:00Z");
    EXPECT_FALSE(StatedAffiliation::make({}, t));
    // make removes duplicates as well as sorting, which the Person constructor does not do.
    auto a = *StatedAffiliation::make({Office::kivara(), Office::chiefOfStaff(), Office::kivara()}, t);
    EXPECT_EQ(a.offices, (std::vector<Office>{Office::chiefOfStaff(), Office::kivara()}));
    // The time of the statement is part of its identity, even with the same offices.
    EXPECT_NE(a, *StatedAffiliation::make(a.offices, t + 1));

    OfficeDirectory plain;
    EXPECT_EQ(a.label(plain), "Chief of Staff and Kivara");
    // The first office followed by the number of others: two offices give +1, three give +2
    // further down, and a single one has no suffix.
    EXPECT_EQ(a.shortLabel(plain), "Chief of Staff +1");
    OfficeDirectory named;
    // Labels are looked up in the directory passed in, so a rename shows without changing the
    // affiliation.
    named.renameBuiltIn(Office::kivara(), std::string("Family"));
    EXPECT_EQ(a.label(named), "Chief of Staff and Family");

    auto three = *StatedAffiliation::make({Office::cobbletonWorks(), Office::kpvOperations(), Office("zeta")}, t);
    EXPECT_EQ(three.shortLabel(OfficeDirectory::legacySeed()), "Cobbleton Works +2");
    // An office made from the bare text "zeta" is labelled with that text.
    EXPECT_EQ(three.label(OfficeDirectory::legacySeed()), "Cobbleton Works, KPV Operations, and zeta");
    EXPECT_EQ(StatedAffiliation::make({Office::kivara()}, t)->shortLabel(plain), "Kivara");

    // Decoding accepts the empty list that make refuses, so such a value can exist. It has to
    // answer as not stated and give no label instead of a blank one.
    auto empty = decodeJson<StatedAffiliation>(R"({"offices": [], "statedAt": "2026-12-16T10:00:00.000000Z"})");
    EXPECT_FALSE(empty.isStated());
    EXPECT_FALSE(empty.includes(Office::kivara()));
    EXPECT_FALSE(empty.label(plain));
    EXPECT_FALSE(empty.shortLabel(plain));

    EXPECT_EQ(PersonPlacement::stated({Office::kivara()}).sentence(plain), "You said they belong to Kivara.");
    // Offices where someone was seen are listed but do not count as stated, and the sentence has
    // to keep that difference clear.
    auto seen = PersonPlacement::seen({Office::chiefOfStaff(), Office::kivara()});
    EXPECT_FALSE(seen.isStated());
    EXPECT_EQ(seen.sentence(plain),
              "Nobody has said who they work for. Orvel has seen them in Chief of Staff and Kivara \u2014 that is "
              "where their material turned up, not who they belong to.");
    EXPECT_TRUE(PersonPlacement::unknown().offices().empty());
    EXPECT_EQ(PersonPlacement::unknown().sentence(plain),
              "Nobody has said who they work for, and Orvel has not seen them in any office yet.");
}

}  // namespace
}  // namespace orvel
