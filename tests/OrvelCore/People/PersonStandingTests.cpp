/*
 * Checks how people are paired with the messages and actions that name them, and what is then said
 * about each person. assemble takes directory entries, actions and waiting messages and returns
 * one standing per entry in the same order; the headline, longest wait and day count are read from
 * the lists it fills. A slow reference that compares every pair states the matching and sorting
 * rules in plain loops, and random data holds assemble to it. StandingBand then groups finished
 * standings by how much the user said each person matters.
 */
#include <gtest/gtest.h>

#include <random>

#include "OrvelCore/People/PersonStanding.h"
#include "OrvelCore/Records/PersonName.h"
#include "Support/PeopleFixtures.h"

namespace orvel {
namespace {

using testing::at;
using testing::fixturePerson;
using Pair = PersonStanding::WaitingPair;

// The merged list starts empty; tests that need further names for the same person add records to
// it afterwards.
PersonDirectory::Entry entry(std::string id, std::string name) {
    return PersonDirectory::Entry{fixturePerson(std::move(id), std::move(name)), {}};
}

// Completion and notes are left unset, so the action counts as open until a test sets completedAt.
NextAction action(std::string title, std::optional<std::string> blockedBy = std::nullopt,
                  std::optional<Instant> dueBy = std::nullopt) {
    NextAction a;
    a.title = std::move(title);
    a.blockedBy = std::move(blockedBy);
    a.dueBy = dueBy;
    return a;
}

// The author's name sits beside the message rather than in it, and it is what ties the message to
// a person.
Pair waiting(std::string author, std::string id, std::optional<Instant> sentAt = std::nullopt,
             Sensitivity s = Sensitivity::general) {
    return Pair{std::move(author),
                WaitingMessage{std::move(id), WaitingMessage::Medium::slack, "#ops", std::nullopt, sentAt, s}};
}

// Comparing titles checks membership and order together and keeps a failure readable.
std::vector<std::string> titles(const SharedItems<NextAction>& actions) {
    std::vector<std::string> out;
    for (const auto& a : actions) out.push_back(a.title);
    return out;
}

std::vector<std::string> messageIDs(const SharedItems<WaitingMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(m.id);
    return out;
}

TEST(PersonStanding, EmptyInputsAndNothingOpen) {
    EXPECT_TRUE(PersonStanding::assemble({}, {}, {}).empty());
    // Someone with nothing to show still gets a standing, which is why results can be indexed by
    // entry.
    auto standings = PersonStanding::assemble({entry("a", "Mira Castell")}, {}, {});
    ASSERT_EQ(standings.size(), 1u);
    EXPECT_EQ(standings[0].headline(), "Nothing open.");
    EXPECT_FALSE(standings[0].longestWait());
}

TEST(PersonStanding, ActionsSplitByWhoTheyWaitOn) {
    auto t = at("2026-12-20T00:00:00Z");
    auto done = action("Call Mira about the lease");
    done.completedAt = t;
    // A match on blockedBy puts an action under youAreWaitingOn; a match elsewhere in its text
    // puts it under openWithThem. "Send Mira Castell the deck" waits on Jon, so for Mira it is
    // merely open. The completed call names her too, but is left out.
    std::vector<NextAction> actions{
        action("Lunch with Mira"),
        done,
        action("Draft budget", std::string("Mira Castell"), t + 86400),
        action("Send Mira Castell the deck", std::string("Jon Byron")),
        action("Ask Castell", std::string("Jon Byron")),  // a surname alone names nobody here
        action("Review contract", std::string("Mira"), t),
        action("Nobody named here", std::string("Jon Byron")),
    };
    // The entry's names: "Mira Castell" and, from a merged task record, "Mira".
    auto mira = entry("a", "Mira Castell");
    // This one-word name is what lets "Lunch with Mira" and the blocker "Mira" count for the
    // entry.
    mira.merged = {fixturePerson("t", "Mira", "mira", PersonChannel::task)};
    auto s = PersonStanding::assemble({mira}, actions, {})[0];
    // Sorted by due date: the contract is due at t and the budget a day later, the reverse of
    // their input order.
    EXPECT_EQ(titles(s.youAreWaitingOn), (std::vector<std::string>{"Review contract", "Draft budget"}));
    // Neither has a due date, so they keep their input order.
    EXPECT_EQ(titles(s.openWithThem), (std::vector<std::string>{"Lunch with Mira", "Send Mira Castell the deck"}));
    // Two other actions are open with her, but waiting on someone takes the headline before open
    // items do.
    EXPECT_EQ(s.headline(), "You are waiting on them for 2 things.");

    auto one = PersonStanding::assemble({mira}, {actions[0], actions[2]}, {})[0];
    EXPECT_EQ(one.headline(), "You are waiting on them for one thing.");
    auto openOnly = PersonStanding::assemble({mira}, {actions[0]}, {})[0];
    EXPECT_EQ(openOnly.headline(), "One thing open with them.");
    auto twoOpen = PersonStanding::assemble({mira}, {actions[0], actions[3]}, {})[0];
    EXPECT_EQ(twoOpen.headline(), "2 things open with them.");
    // A full name is mentioned only with all its tokens.
    auto fullOnly = PersonStanding::assemble({entry("a", "Mira Castell")}, actions, {})[0];
    // Without the merged "Mira", the lunch and the contract no longer match.
    EXPECT_EQ(titles(fullOnly.openWithThem), std::vector<std::string>{"Send Mira Castell the deck"});
    EXPECT_EQ(titles(fullOnly.youAreWaitingOn), std::vector<std::string>{"Draft budget"});
}

TEST(PersonStanding, WaitingMessagesOutrankEverythingAndSortOldestFirst) {
    auto t = at("2026-12-16T09:00:00Z");
    // Authors match despite a trailing address or different case. "M." holds no usable name and
    // reaches nobody.
    std::vector<Pair> pairs{
        waiting("Mira Castell <mira@x.org>", "late", t + 60),
        waiting("Mira", "undated"),
        waiting("M.", "no-token"),
        waiting("Jon Byron", "other"),
        waiting("mira castell", "early", t, Sensitivity::restricted),
    };
    auto standings = PersonStanding::assemble({entry("a", "Mira Castell"), entry("b", "Mira Jovan")},
                                              {action("Lunch with Mira"), action("x", std::string("Mira"))}, pairs);
    // A message without a time sorts as the oldest, ahead of t and t + 60.
    EXPECT_EQ(messageIDs(standings[0].waitingOnYou), (std::vector<std::string>{"undated", "early", "late"}));
    EXPECT_EQ(standings[0].headline(), "3 messages waiting on a reply from you.");
    // The undated message leads the list but gives no time to measure from, so the wait starts at
    // the earliest dated one.
    EXPECT_EQ(standings[0].longestWait(), t);
    // Taken from the one restricted message; the other two are general.
    EXPECT_EQ(standings[0].sensitivity(), Sensitivity::restricted);
    // A single first name waits on every entry containing it.
    EXPECT_EQ(messageIDs(standings[1].waitingOnYou), std::vector<std::string>{"undated"});
    EXPECT_EQ(standings[1].headline(), "Waiting on a reply from you.");
    // Its one message is undated, so there is neither a start time nor a day count, though the
    // headline still asks for a reply.
    EXPECT_FALSE(standings[1].longestWait());
    EXPECT_FALSE(standings[1].daysWaiting(t, Calendar("UTC")));
}

// The standings read by comparing every person with every message and every
// action, as the names' rules say, against the indexed assembly.
std::vector<PersonStanding> standingsOneByOne(const std::vector<PersonDirectory::Entry>& entries,
                                              const std::vector<NextAction>& actions,
                                              const std::vector<Pair>& waiting) {
    std::vector<PersonStanding> out;
    for (const auto& e : entries) {
        // Any of these names may make the match. Repeats among them are harmless, since one hit is
        // enough and a message or action is still added once.
        std::vector<std::string> names{e.head.name, e.displayName()};
        for (const auto& m : e.merged) names.push_back(m.name);
        // Names that break down into no tokens are passed over, so they cannot claim an action.
        auto named = [&](const std::string& text) {
            return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                return !PersonName::tokens(n).empty() && PersonName::mentions(text, n);
            });
        };
        PersonStanding s{e, {}, {}, {}};
        // Messages compare two names with match, while actions look for a name inside running text
        // with mentions. The two rules differ: the author "Mira" matches "Mira Castell", but a
        // title with just "Mira" does not mention her.
        for (const auto& p : waiting)
            if (std::any_of(names.begin(), names.end(),
                            [&](const std::string& n) { return PersonName::match(n, p.author).has_value(); }))
                s.waitingOnYou.push_back(p.message);
        // The sort must be stable: messages with equal or absent times keep their input order, and
        // the comparison with assemble checks order.
        s.waitingOnYou.stableSort([](const auto& a, const auto& b) {
            return a.sentAt.value_or(Instant::distantPast()) < b.sentAt.value_or(Instant::distantPast());
        });
        for (const auto& a : actions) {
            if (a.isComplete()) continue;
            // Title, notes and blocker are searched as one text, so a full name may be found in
            // any of them. The spaces keep words at the joins apart.
            std::string text = a.title;
            if (a.notes) text += " " + *a.notes;
            // Included so that an action linked to the person by its blocker alone passes the
            // check below and reaches the split.
            if (a.blockedBy) text += " " + *a.blockedBy;
            if (!named(text)) continue;
            (a.blockedBy && named(*a.blockedBy) ? s.youAreWaitingOn : s.openWithThem).push_back(a);
        }
        // An action without a due date sorts last, the opposite of a message without a time.
        for (auto* list : {&s.youAreWaitingOn, &s.openWithThem})
            list->stableSort([](const NextAction& a, const NextAction& b) {
                return a.dueBy.value_or(Instant::distantFuture()) < b.dueBy.value_or(Instant::distantFuture());
            });
        out.push_back(std::move(s));
    }
    return out;
}

TEST(PersonStanding, TheIndexedAssemblyFindsWhatComparingEveryPairFinds) {
    // The seed makes runs repeat with one toolchain. The distribution's results and the order in
    // which joined operands are evaluated may differ on another, so nothing below relies on a
    // particular name being drawn.
    std::mt19937 random(52);
    auto pick = [&](std::vector<std::string> from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    // Names that nearly collide: accented and plain spellings, and "Ana-Lena" beside "Ana" and
    // "Lena". An index that splits or folds names differently from the pairwise rules would show
    // here.
    const std::vector<std::string> given{"Ana", "Lena", "José", "Jose", "Kai", "Mo", "Ida", "Ana-Lena"};
    const std::vector<std::string> family{"Lima", "Berg", "Núñez", "Nunez", "Ng", "Okafor", "Ray", ""};
    auto name = [&] {
        // The remaining two of the six values fall to the default, so about a third of the names
        // are a plain given and family name.
        switch (random() % 6) {
            case 0: return pick(given);
            case 1: return pick(given) + " " + pick(given) + " " + pick(family);
            case 2: return pick(given) + " " + pick(family) + " <" + pick(given) + "@example.org>";
            case 3: return pick(given) + " a b c d e f g " + pick(family);  // more tokens than a name usually has
            default: return pick(given) + " " + pick(family);
        }
    };
    std::vector<PersonDirectory::Entry> entries;
    for (int i = 0; i < 80; ++i) {
        entries.push_back(entry("p" + std::to_string(i), name()));
        // Every fourth entry, 20 in all, answers to a second name drawn separately from the first.
        if (i % 4 == 0) entries.back().merged.push_back(fixturePerson("m" + std::to_string(i), name()));
    }
    std::vector<NextAction> actions;
    for (int i = 0; i < 300; ++i) {
        // A third of the actions have a blocker. The odd ones have a due date from just nine
        // hours, so ties are frequent and a sort that is not stable would be noticed.
        auto a = action("Call " + name() + " about item " + std::to_string(i),
                        i % 3 == 0 ? std::optional(name()) : std::nullopt,
                        i % 2 ? std::optional(at("2026-12-16T09:30:00Z") + (i % 9) * 3600.0) : std::nullopt);
        // Two names in one note let a single action belong to several people.
        if (i % 5 == 0) a.notes = "Ask " + name() + " and " + name() + " first";
        if (i % 11 == 0) a.completedAt = at("2026-12-16T09:30:00Z");
        actions.push_back(std::move(a));
    }
    std::vector<Pair> pairs;
    // Every fourth message is undated and the rest share 13 times, which again forces ties.
    for (int i = 0; i < 120; ++i)
        pairs.push_back(waiting(name(), "w" + std::to_string(i),
                                i % 4 ? std::optional(at("2026-12-16T09:30:00Z") - (i % 13) * 60.0) : std::nullopt));

    const auto indexed = PersonStanding::assemble(entries, actions, pairs);
    const auto reference = standingsOneByOne(entries, actions, pairs);
    // The loop below indexes both lists, so a difference in size has to stop the test here.
    ASSERT_EQ(indexed.size(), reference.size());
    std::size_t found = 0;
    for (std::size_t i = 0; i < indexed.size(); ++i) {
        // Compares whole standings, including the order inside their lists.
        EXPECT_EQ(indexed[i], reference[i]) << entries[i].displayName();
        // Counted from the reference, so the minimum below measures the data and not the code
        // being tested.
        found += reference[i].waitingOnYou.size() + reference[i].youAreWaitingOn.size() + reference[i].openWithThem.size();
    }
    EXPECT_GT(found, 300u);  // the data finds plenty, so the comparison says something
}

TEST(PersonStanding, DaysWaitingCountsCalendarDays) {
    auto s = PersonStanding::assemble({entry("a", "Mira Castell")}, {},
                                      {waiting("Mira Castell", "m", at("2026-12-16T23:59:00Z"))})[0];
    Calendar utc("UTC");
    // Two minutes apart but across midnight, so one day; the next check stays within the date and
    // gives 0.
    EXPECT_EQ(s.daysWaiting(at("2026-12-17T00:01:00Z"), utc), 1);
    EXPECT_EQ(s.daysWaiting(at("2026-12-16T23:59:30Z"), utc), 0);
    // A moment before the message gives a negative count and is not raised to zero: the 14th
    // against the 16th is -2.
    EXPECT_EQ(s.daysWaiting(at("2026-12-14T12:00:00Z"), utc), -2);
    // In a zone where both moments fall on the same day.
    EXPECT_EQ(s.daysWaiting(at("2026-12-17T00:01:00Z"), Calendar("America/New_York")), 0);
}

TEST(StandingBand, GroupsByTheNewestStatedWeight) {
    auto t = at("2026-12-16T09:00:00Z");
    // With no significance given, the person has no statement at all.
    auto weighed = [&](std::string id, std::optional<Significance> s) {
        auto e = entry(std::move(id), "Some Body");
        if (s) e.head = e.head.stating(StatedStanding::make(std::nullopt, s, t));
        return e;
    };
    auto relationshipOnly = weighed("r", Significance::defining);
    // Stated one second after the head's "defining", but about the relationship alone. The newest
    // statement counts as a whole and the older weight is not carried over, so "r" ends up under
    // notSaid.
    auto newer = fixturePerson("r2", "Some Body").stating(StatedStanding::make(std::string("coach"), std::nullopt, t + 1));
    relationshipOnly.merged = {newer};

    auto standings = PersonStanding::assemble(
        {weighed("b", Significance::backBurner), weighed("n", std::nullopt), weighed("d", Significance::defining),
         relationshipOnly, weighed("b2", Significance::backBurner)},
        {}, {});
    auto bands = StandingBand::bands(standings);
    std::vector<std::string> ids;
    std::vector<std::vector<std::string>> members;
    for (const auto& band : bands) {
        ids.push_back(band.id());
        members.emplace_back();
        for (const auto& p : band.people) members.back().push_back(p.id().rawValue);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"defining", "backBurner", "notSaid"}));
    // Bands run from defining to notSaid whatever the input order, while people inside a band keep
    // theirs: "b" before "b2" and "n" before "r".
    EXPECT_EQ(members, (std::vector<std::vector<std::string>>{{"d"}, {"b", "b2"}, {"n", "r"}}));
    EXPECT_EQ(bands[2].title(), "Not said");
    EXPECT_EQ(bands[2].note(), "You have not said how much these people matter. Orvel will not work it out.");
    EXPECT_EQ(bands[1].title(), "Back burner");
    EXPECT_EQ(bands[0].note(), "Losing this would change the shape of everything.");
    // With nobody to group there are no bands, not even an empty notSaid.
    EXPECT_TRUE(StandingBand::bands({}).empty());
}

}  // namespace
}  // namespace orvel
