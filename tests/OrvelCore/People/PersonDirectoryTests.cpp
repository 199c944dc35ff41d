/*
 * Checks how person records are grouped into entries and how entries are then read, looked up and
 * paired. PersonDirectory::entries follows the merge links, puts each record under its head and
 * sorts the result; suggestions works on that list, so its order also fixes which name of a pair
 * is left and which right. Entry methods combine the head with its merged records. The last tests
 * work out the expected pairs by comparing every two entries or by arithmetic, and hold the
 * library's grouped search to the same result.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "OrvelCore/People/PersonDirectory.h"
#include "OrvelCore/Records/PersonName.h"
#include "OrvelCore/Support/Text.h"
#include "Support/PeopleFixtures.h"

namespace orvel {
namespace {

using testing::at;
using testing::fixturePerson;

const Instant kSeen = at("2026-12-16T09:30:00Z");

// Takes a copy and sets only the three link fields. The link lives on the merged record alone, so
// the head's own record knows nothing of it.
Person mergedInto(Person p, const std::string& head, PersonMatch by, std::optional<Instant> when) {
    p.mergedInto = PersonID(head);
    p.mergedBy = by;
    p.mergedAt = when;
    return p;
}

std::vector<std::string> ids(const std::vector<Person>& people) {
    std::vector<std::string> out;
    for (const auto& p : people) out.push_back(p.id.rawValue);
    return out;
}

std::vector<std::string> headIDs(const std::vector<PersonDirectory::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.head.id.rawValue);
    return out;
}

TEST(PersonDirectory, EmptyInputGivesNothing) {
    EXPECT_TRUE(PersonDirectory::entries({}).empty());
    EXPECT_TRUE(PersonDirectory::suggestions({}).empty());
    EXPECT_FALSE(PersonDirectory::entry("Mira Castell", {}));
}

TEST(PersonDirectory, ChainsGroupUnderTheirHeadLatestMergeFirst) {
    auto a = fixturePerson("a", "Mira Castell");
    auto b = mergedInto(fixturePerson("b", "M. Castell"), "a", PersonMatch::fullName, at("2026-12-10T00:00:00Z"));
    auto c = mergedInto(fixturePerson("c", "Mira"), "b", PersonMatch::contactCard, at("2026-12-12T00:00:00Z"));
    auto d = mergedInto(fixturePerson("d", "Castell"), "a", PersonMatch::confirmedByYou, std::nullopt);
    // The links run c to b to a, and d to a, and the input has the head last. The chain is
    // flattened under a: c was merged on 12 December, b on the 10th, and d has no date, which puts
    // it last.
    auto entries = PersonDirectory::entries({d, c, b, a});
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].head, a);
    EXPECT_EQ(ids(entries[0].merged), (std::vector<std::string>{"c", "b", "d"}));
    EXPECT_EQ(entries[0].displayName(), "Mira Castell");

    std::unordered_map<PersonID, Person> lookup{{a.id, a}, {b.id, b}, {c.id, c}};
    EXPECT_EQ(PersonDirectory::head(c, lookup), a.id);
    EXPECT_EQ(PersonDirectory::head(c, {}), c.id);
}

TEST(PersonDirectory, OrphansAndCyclesBecomeEntriesOfTheirOwn) {
    auto orphan = mergedInto(fixturePerson("orphan", "Ada Lovelace"), "missing", PersonMatch::fullName, kSeen);
    auto x = mergedInto(fixturePerson("x", "Xavier Ortiz"), "y", PersonMatch::fullName, kSeen);
    auto y = mergedInto(fixturePerson("y", "Yusuf Demir"), "x", PersonMatch::fullName, kSeen);
    auto tail = mergedInto(fixturePerson("tail", "Tam Lin"), "x", PersonMatch::fullName, kSeen);
    // One link leads to an id that is not there, two records point at each other, and tail points
    // into that loop without being part of it. None of them reaches a real head, so each becomes
    // its own entry; following links without a stop would never end on x and y.
    auto entries = PersonDirectory::entries({orphan, x, y, tail});
    ASSERT_EQ(entries.size(), 4u);
    for (const auto& e : entries) EXPECT_TRUE(e.merged.empty()) << e.head.id.rawValue;
    EXPECT_TRUE(entries[0].head.isMerged());  // a head may still carry its broken link

    // Every record stands in exactly one entry, even with a repeated id.
    auto dup = fixturePerson("a", "Other Name");
    auto child = mergedInto(fixturePerson("child", "Kid Person"), "a", PersonMatch::fullName, kSeen);
    auto withDup = PersonDirectory::entries({fixturePerson("a", "First Name"), dup, child});
    // Two records share the id "a". The sum counts each entry's head plus its merged records and
    // has to equal the three records put in, whichever entry the child went to.
    std::size_t records = 0;
    for (const auto& e : withDup) records += 1 + e.merged.size();
    EXPECT_EQ(records, 3u);
}

TEST(PersonDirectory, EntriesSortByLastSeenThenNameDescending) {
    auto early = fixturePerson("e", "Early Bird", {}, PersonChannel::email, at("2026-12-01T00:00:00Z"));
    auto alice = fixturePerson("a", "Alice Adams");
    auto zed = fixturePerson("z", "Zed Zimmer");
    // This merged record from 20 December lifts its head from last place to first, although the
    // head itself was last seen on the 1st.
    auto late = mergedInto(fixturePerson("l", "Late Record", {}, PersonChannel::email, at("2026-12-20T00:00:00Z")), "e",
                           PersonMatch::fullName, kSeen);
    // Alice and Zed were seen at the same moment, so the name decides, in descending order: Zed
    // first. Early Bird is older and comes last.
    EXPECT_EQ(headIDs(PersonDirectory::entries({alice, early, zed})), (std::vector<std::string>{"z", "a", "e"}));
    // The entry's last seen is the latest of its records.
    EXPECT_EQ(headIDs(PersonDirectory::entries({alice, early, zed, late})), (std::vector<std::string>{"e", "z", "a"}));
}

TEST(PersonDirectory, EntryReadsAcrossItsRecords) {
    auto t = at("2026-12-16T09:00:00Z");
    auto head = fixturePerson("h", "Mira", "mira", PersonChannel::task, at("2026-12-10T00:00:00Z"));
    head.offices = {Office::kivara()};
    head.contacts = {PersonContact{"h1", PersonChannel::task, PersonContact::Direction::together, "", t,
                                   Office::kivara(), Sensitivity::general}};
    auto other = mergedInto(fixturePerson("m", "Mira Castell", "m@x", PersonChannel::calendar), "h",
                            PersonMatch::fullName, t);
    other.sensitivity = Sensitivity::restricted;
    other.offices = {Office::chiefOfStaff(), Office::kivara()};
    other.contacts = {PersonContact{"m1", PersonChannel::calendar, PersonContact::Direction::fromThem, "", t,
                                    Office::kivara(), Sensitivity::general},
                      PersonContact{"m2", PersonChannel::calendar, PersonContact::Direction::fromThem, "", t + 60,
                                    Office::kivara(), Sensitivity::general}};
    PersonDirectory::Entry e{head, {other}};

    EXPECT_EQ(e.displayName(), "Mira Castell");
    EXPECT_EQ(e.firstSeenAt(), at("2026-12-10T00:00:00Z"));
    EXPECT_EQ(e.lastSeenAt(), kSeen);
    std::vector<std::string> contactIDs;
    for (const auto& c : e.contacts()) contactIDs.push_back(c.id);
    // m2 is newer than the other two, so it leads; h1 and m1 tie at t, and the head's contact goes
    // first.
    EXPECT_EQ(contactIDs, (std::vector<std::string>{"m2", "h1", "m1"}));
    EXPECT_EQ(e.lastHeardFrom(), t + 60);
    EXPECT_EQ(e.channels(), (std::vector<PersonChannel>{PersonChannel::calendar, PersonChannel::task}));
    EXPECT_EQ(e.sensitivity(), Sensitivity::restricted);
    EXPECT_EQ(e.offices(), (std::vector<Office>{Office::chiefOfStaff(), Office::kivara()}));
    EXPECT_EQ(e.placement(), PersonPlacement::seen(e.offices()));
    EXPECT_FALSE(e.restsOnNamesAlone());

    // Equal token counts: the head's name wins.
    PersonDirectory::Entry tie{fixturePerson("h", "Ann Bell"), {fixturePerson("m", "Bell Ann Other")}};
    // The fixture's three-word name is replaced, so both names have two words.
    tie.merged[0].name = "Cara Dunn";
    EXPECT_EQ(tie.displayName(), "Ann Bell");
    EXPECT_EQ((PersonDirectory::Entry{fixturePerson("q", "Quinn"), {}}.placement()), PersonPlacement::unknown());
}

TEST(PersonDirectory, StandingsAndAffiliationsAcrossRecords) {
    auto t = at("2026-12-16T09:00:00Z");
    auto head = fixturePerson("h", "Mira Castell").stating(StatedStanding{"sister", std::nullopt, t});
    auto m1 = fixturePerson("m1", "Mira Castell").stating(StatedStanding{"sister", std::nullopt, t});
    // The blank statement has the latest time, t + 99. If it counted, it would be the standing
    // reported below.
    auto m2 = fixturePerson("m2", "Mira Castell").stating(StatedStanding{std::string(""), std::nullopt, t + 99});
    PersonDirectory::Entry e{head, {m1, m2}};
    EXPECT_EQ(e.statedStandings().size(), 2u);  // the empty one does not count
    EXPECT_EQ(e.standing(), head.standing);     // equal times: the head's
    EXPECT_FALSE(e.standingsDisagree());        // statedAt is not compared

    // m1 now adds a weight at t + 5. The words still agree, but the weight differs from the
    // head's, which makes a disagreement, and the later statement is the one reported.
    e.merged[0] = m1.stating(StatedStanding{"sister", Significance::defining, t + 5});
    EXPECT_TRUE(e.standingsDisagree());
    EXPECT_EQ(e.standing()->significance, Significance::defining);

    e.head = head.affiliating(StatedAffiliation::make({Office::kivara()}, t));
    e.head.offices = {Office::chiefOfStaff()};
    // The later statement, at t + 1, wins although it sits on a merged record, and a stated
    // affiliation outweighs the offices seen, here chiefOfStaff.
    e.merged[1] = m2.affiliating(StatedAffiliation::make({Office::homeOffice()}, t + 1));
    EXPECT_EQ(e.affiliation()->offices, std::vector<Office>{Office::homeOffice()});
    EXPECT_TRUE(e.affiliationsDisagree());
    EXPECT_EQ(e.placement(), PersonPlacement::stated({Office::homeOffice()}));
}

TEST(PersonDirectory, ConfidenceNotes) {
    auto t = at("2026-12-16T09:00:00Z");
    auto full = [&](std::string id, PersonMatch by) {
        return mergedInto(fixturePerson(std::move(id), "Mira Castell"), "h", by, t);
    };
    struct Case {
        PersonDirectory::Entry entry;
        std::string note;
    };
    // The order of the checks shows in the mixed cases. A single-word name is reported first, even
    // where a full-name merge joined the record. Next come merges by name: with one contact card
    // and one name match, the note counts only the name match, so it says one record and not two.
    // The remaining cases have one kind of merge or none; without one, the record's source
    // decides.
    std::vector<Case> cases{
        {{fixturePerson("h", "Mira"), {mergedInto(fixturePerson("m", "Mira"), "h", PersonMatch::fullName, t)}},
         "Orvel has only ever seen a single name here, so it cannot tell two people with this name apart. Records "
         "like this are kept separate rather than joined."},
        {{fixturePerson("h", "Mira Castell"), {full("a", PersonMatch::contactCard), full("b", PersonMatch::fullName)}},
         "Orvel joined one record to this one on the name alone. If that is the wrong person, separate them."},
        {{fixturePerson("h", "Mira Castell"), {full("a", PersonMatch::fullName), full("b", PersonMatch::fullName)}},
         "Orvel joined 2 records to this one on the name alone. If that is the wrong person, separate them."},
        {{fixturePerson("h", "Mira Castell"), {full("a", PersonMatch::contactCard)}},
         "One record was joined to this one because a card in your Contacts lists the addresses together. Orvel did "
         "not decide that; your address book did."},
        {{fixturePerson("h", "Mira Castell"), {full("a", PersonMatch::contactCard), full("b", PersonMatch::contactCard)}},
         "2 records were joined to this one because a card in your Contacts lists the addresses together. Orvel did "
         "not decide that; your address book did."},
        {{fixturePerson("h", "Mira Castell"), {full("a", PersonMatch::confirmedByYou)}},
         "You confirmed which records belong to this person."},
        {{fixturePerson("h", "Mira Castell", "mira castell", PersonChannel::task), {}},
         "Built from names written down rather than from an address or an account, so it is only as reliable as the "
         "spelling."},
        {{fixturePerson("h", "Mira Castell"), {}},
         "Every record here came from a source that identified this person by account or address."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.entry.confidenceNote(), c.note) << c.entry.merged.size();
}

TEST(PersonDirectory, EntryNamedNeedsOneFullNameMatch) {
    auto entries = PersonDirectory::entries({fixturePerson("a", "Mira Castell"), fixturePerson("b", "Jon Byron")});
    // One word can't be a full-name match, so the lookup gives nothing even though just one entry
    // starts with Mira.
    EXPECT_FALSE(PersonDirectory::entry("Mira", entries));
    EXPECT_EQ(PersonDirectory::entry("castell, mira", entries)->id(), PersonID("a"));
    auto twice = PersonDirectory::entries({fixturePerson("a", "Mira Castell"), fixturePerson("c", "Mira Castell")});
    EXPECT_FALSE(PersonDirectory::entry("Mira Castell", twice));
    // Any record of the entry may bear the name.
    auto merged = PersonDirectory::entries(
        {fixturePerson("h", "M. Castell"), mergedInto(fixturePerson("m", "Mira Castell"), "h", PersonMatch::fullName, kSeen)});
    EXPECT_EQ(PersonDirectory::entry("Mira Castell", merged)->id(), PersonID("h"));
}

TEST(PersonDirectory, SuggestionsPairMatchingNamesUnlessSeparated) {
    auto mira = fixturePerson("a", "Mira", {}, PersonChannel::email, at("2026-12-17T00:00:00Z"));
    auto full = fixturePerson("b", "Mira Castell");
    auto other = fixturePerson("c", "Mira Byron");
    auto surname = fixturePerson("d", "Castell", {}, PersonChannel::email, at("2026-12-01T00:00:00Z"));
    auto entries = PersonDirectory::entries({mira, full, other, surname});
    auto suggestions = PersonDirectory::suggestions(entries).shown;
    std::vector<std::string> got;
    for (const auto& s : suggestions) got.push_back(s.id());
    // Directory order a, b, c ("Castell" before "Byron" at equal times), d.
    EXPECT_EQ(got, (std::vector<std::string>{"a|b", "a|c", "b|d"}));
    EXPECT_EQ(suggestions[0].leftName, "Mira");
    EXPECT_EQ(suggestions[0].rightName, "Mira Castell");

    // A separation in either direction, on any record, removes the pair.
    auto mergedIntoFull = mergedInto(fixturePerson("e", "M Castell"), "b", PersonMatch::fullName, kSeen);
    // The separation sits on e, a merged record, and names a. It still removes the pair of a and
    // b, since e belongs to b's entry, and the total is 0 because a separated pair isn't counted
    // as one left out.
    mergedIntoFull.distinctFrom = {PersonID("a")};
    auto separated = PersonDirectory::suggestions(PersonDirectory::entries({mira, full, mergedIntoFull}));
    EXPECT_TRUE(separated.empty());
    EXPECT_EQ(separated.total, 0u);
}

// The grouped search finds exactly the pairs a comparison of every pair
// finds, full-name matches first, and counts those it leaves out.
TEST(PersonDirectory, SuggestionsMatchEveryPairComparedAndAreCapped) {
    const std::vector<std::string> names{"Mira Castell", "Mira", "castell, mira", "Mira Byron", "Castell",
                                         "Jon Byron", "mira.castell@example.org", "Mira Castell Byron",
                                         "A", "Jon", "Jön Byron", "Teo", "Mira Castell", "Byron Jon"};
    std::vector<Person> people;
    // Each person's last-seen time is 60 earlier than the previous one's, so the directory order
    // is the input order and no name tie-break comes in.
    for (std::size_t i = 0; i < names.size(); ++i)
        people.push_back(fixturePerson("p" + std::to_string(i), names[i], "k" + std::to_string(i),
                                       PersonChannel::email, kSeen - static_cast<double>(i) * 60));
    people[3].distinctFrom = {PersonID("p1")};   // "Mira Byron" is not "Mira"
    people[12].distinctFrom = {PersonID("p0")};  // nor are the two "Mira Castell"s one
    const auto entries = PersonDirectory::entries(people);

    std::vector<std::string> strong, weak;
    // Each pair is compared once with i before j, separated pairs are skipped, and full-name
    // matches go in one list, weaker ones in the other. Joined strong first, they give the exact
    // order expected.
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            auto a = entries[i].id().rawValue, b = entries[j].id().rawValue;
            if (a == "p3" && b == "p1" || a == "p1" && b == "p3" || a == "p0" && b == "p12" || a == "p12" && b == "p0")
                continue;
            auto match = PersonName::match(entries[i].displayName(), entries[j].displayName());
            if (match) (*match == NameMatch::fullName ? strong : weak).push_back(a + "|" + b);
        }
    auto all = strong;
    all.insert(all.end(), weak.begin(), weak.end());
    // More than ten pairs are needed for the cap of 5 below to cut something and for begin() + 5
    // to stay in range.
    ASSERT_GT(all.size(), 10u);

    auto idsOf = [](const PersonDirectory::Suggestions& found) {
        std::vector<std::string> out;
        for (const auto& s : found.shown) out.push_back(s.id());
        return out;
    };
    // Fourteen names make at most 14 * 13 / 2 = 91 pairs, so a limit of 1000 cuts none.
    const auto every = PersonDirectory::suggestions(entries, 1000);
    EXPECT_EQ(idsOf(every), all);
    EXPECT_EQ(every.total, all.size());
    EXPECT_EQ(every.notShown(), 0u);

    const auto capped = PersonDirectory::suggestions(entries, 5);
    EXPECT_EQ(idsOf(capped), std::vector<std::string>(all.begin(), all.begin() + 5));
    EXPECT_EQ(capped.total, all.size());
    EXPECT_EQ(capped.notShown(), all.size() - 5);
}

// Ten thousand people over a few repeated names: millions of matching
// pairs, counted without being compared one by one.
TEST(PersonDirectory, SuggestionsOverManyRepeatedNamesStayBounded) {
    const std::vector<std::string> first{"Ana", "Bo", "Cy", "Dee", "Eli"};
    const std::vector<std::string> last{"Lima", "Berg", "Dunn", "Okafor"};
    std::vector<Person> people;
    std::map<std::string, std::size_t> full, lone;  // by first name
    // i / 5 runs from 0 to 1999 and one in ten of its values makes a lone first name. Each first
    // name thus gets 200 people without a surname, and 400 with Lima, 500 with Berg, 400 with Dunn
    // and 500 with Okafor.
    for (int i = 0; i < 10'000; ++i) {
        const auto& given = first[static_cast<std::size_t>(i % 5)];
        const bool alone = (i / 5) % 10 == 0;
        auto name = alone ? given : given + " " + last[static_cast<std::size_t>((i / 5) % 4)];
        ++(alone ? lone : full)[alone ? given : name];
        people.push_back(fixturePerson("p" + std::to_string(i), name, "k" + std::to_string(i)));
    }
    const auto entries = PersonDirectory::entries(people);
    const auto found = PersonDirectory::suggestions(entries);
    ASSERT_EQ(found.shown.size(), PersonDirectory::suggestionLimit);
    // Every pair with the same name; each lone first name with every full
    // name it begins.
    std::size_t expected = 0;
    // A name held by n people gives n * (n - 1) / 2 pairs, so Ana Lima's 400 give 79,800. Those
    // 400 also pair with the 200 lone Anas, which adds 80,000.
    for (const auto& [name, n] : full) {
        expected += n * (n - 1) / 2;
        expected += n * lone[name.substr(0, name.find(' '))];
    }
    for (const auto& [name, n] : lone) expected += n * (n - 1) / 2;
    EXPECT_EQ(found.total, expected);
    // Full-name pairs come first, and there are over two million of them here, so no weaker pair
    // should reach the limited list.
    for (const auto& s : found.shown) EXPECT_EQ(PersonName::match(s.leftName, s.rightName), NameMatch::fullName);
}

// Generated names (accents, one-word names, repeated and reordered words,
// names wider than most): the grouped walk and the sort find what comparing
// every pair finds, in the same order.
TEST(PersonDirectory, GroupedSuggestionsAndTheOrderAgreeWithEveryPairOnGeneratedNames) {
    // A fixed seed repeats the same names on each run with one standard library.
    // uniform_int_distribution may draw differently in another, so nothing below relies on
    // particular names.
    std::mt19937 random(49);
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    const std::vector<std::string> given{"Ana", "Lena", "José", "Jose", "Kai", "Mo", "Ida", "Ana-Lena", "Émile"};
    const std::vector<std::string> family{"Lima", "Berg", "Núñez", "Nunez", "Ng", "Okafor", "Ray"};
    auto name = [&]() -> std::string {
        switch (random() % 7) {
            case 0: return pick(given);
            case 1: return pick(family) + ", " + pick(given);
            case 2: return pick(given) + " " + pick(given) + " " + pick(family);
            case 3: return pick(given) + " a b c d e f " + pick(family);  // wider than most
            case 4: return "";
            default: return pick(given) + " " + pick(family);
        }
    };
    std::vector<Person> people;
    for (int i = 0; i < 300; ++i) {
        // Only four last-seen times exist for 300 people, so many entries tie and the name has to
        // settle their order.
        people.push_back(fixturePerson("p" + std::to_string(i), name(), "k" + std::to_string(i), PersonChannel::email,
                                       kSeen - static_cast<double>(random() % 4) * 60));
        // i > 0 keeps the previous index from being -1. At 117 and 234 both rules apply, and the
        // record is separated from the very person it is merged into; such a separation lies
        // inside one entry and removes no pair.
        if (i % 9 == 0 && i > 0) people.back().distinctFrom = {PersonID("p" + std::to_string(i - 1))};
        if (i % 13 == 0 && i > 0) people.back() = mergedInto(people.back(), "p" + std::to_string(i - 1),
                                                              PersonMatch::fullName, kSeen);
    }
    const auto entries = PersonDirectory::entries(people);

    auto walked = entries;
    // A stable sort leaves a list alone that already follows this order, so a head that moves
    // shows that entries were sorted by another rule.
    std::stable_sort(walked.begin(), walked.end(), [](const auto& a, const auto& b) {
        if (a.lastSeenAt() != b.lastSeenAt()) return a.lastSeenAt() > b.lastSeenAt();
        return text::canonicalCompare(a.displayName(), b.displayName()) > 0;
    });
    EXPECT_EQ(headIDs(entries), headIDs(walked));

    // Maps each record, merged ones included, to its entry's index, so a separation written on any
    // record counts for the whole entry.
    std::map<std::string, std::size_t> entryOf;
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (const auto& p : entries[i].all()) entryOf[p.id.rawValue] = i;
    // Looks from both sides, since a separation may be stored on one record only. The contains
    // check comes first because operator[] would add a missing id as entry 0.
    auto separated = [&](std::size_t i, std::size_t j) {
        for (auto [a, b] : {std::pair{i, j}, std::pair{j, i}})
            for (const auto& p : entries[a].all())
                for (const auto& id : p.distinctFrom)
                    if (entryOf.contains(id.rawValue) && entryOf[id.rawValue] == b) return true;
        return false;
    };
    std::vector<std::string> strong, weak;
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            if (separated(i, j)) continue;
            auto match = PersonName::match(entries[i].displayName(), entries[j].displayName());
            if (match) (*match == NameMatch::fullName ? strong : weak).push_back(entries[i].id().rawValue + "|" +
                                                                               entries[j].id().rawValue);
        }
    auto all = strong;
    all.insert(all.end(), weak.begin(), weak.end());
    ASSERT_GT(strong.size(), 100u);  // the data finds plenty of both, so the comparison says something
    ASSERT_GT(weak.size(), 100u);

    // The limit is ten above the expected number, so surplus pairs would show up in the list and
    // not just be cut off.
    const auto found = PersonDirectory::suggestions(entries, all.size() + 10);
    std::vector<std::string> shown;
    for (const auto& s : found.shown) shown.push_back(s.id());
    EXPECT_EQ(shown, all);
    EXPECT_EQ(found.total, all.size());
}

}  // namespace
}  // namespace orvel
