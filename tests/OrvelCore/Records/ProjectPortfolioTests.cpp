/*
 * Checks how next actions are ordered, grouped under projects and picked for today. The helpers
 * build records around one fixed instant, the cases change single fields, and results are mostly
 * reduced to titles so that one comparison covers both membership and order. Project entries
 * derive their status from their actions at the instant passed in, and the portfolio sorts its
 * entries by that derived status. TodaysWork splits the same kind of actions into overdue, due and
 * flagged, using a calendar to find where the day ends.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Records/ProjectPortfolio.h"
#include "OrvelCore/Records/TodaysWork.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

// Due and defer times below are offsets from this instant, so results do not depend on when the
// tests run. Ten in the morning UTC leaves room for an action later the same day.
const Instant now = at("2026-12-16T10:00:00Z");

// The identifier is made from the title, so two actions with one title also share an identifier.
// Creation and modification times are equal throughout and cannot decide an order.
NextAction action(std::string title, std::optional<ProjectID> project = std::nullopt) {
    return NextAction{.id = TaskID(title),
                      .title = title,
                      .project = std::move(project),
                      .office = Office::chiefOfStaff(),
                      .createdAt = now,
                      .modifiedAt = now,
                      .provenance = Provenance::sample(now)};
}

// Works on its own copy, so the action passed in stays as it was. The change is a plain function
// pointer, which means only lambdas without captures fit; they can still read now because it has
// namespace scope.
NextAction with(NextAction a, void (*change)(NextAction&)) {
    change(a);
    return a;
}

// The identifier is the name, so an action joins a project by carrying the same text in its
// ProjectID.
Project project(std::string name, ProjectStatus status = ProjectStatus::active, Office office = Office::chiefOfStaff()) {
    return Project{.id = ProjectID(name),
                   .name = name,
                   .status = status,
                   .office = std::move(office),
                   .createdAt = now,
                   .modifiedAt = now,
                   .provenance = Provenance::sample(now)};
}

// Keeps the order of the input, which lets an expected list of titles check sorting as well as
// selection.
std::vector<std::string> titles(const std::vector<NextAction>& actions) {
    std::vector<std::string> out;
    for (const auto& a : actions) out.push_back(a.title);
    return out;
}

using Titles = std::vector<std::string>;

// The keys are tried in turn: open before complete, dated before undated, earlier due time, lower
// sortOrder, then title without regard to case. Rows give the winner a worse later key where they
// can: the open "z" has sortOrder 9 and still precedes the finished "a".
TEST(NextAction, WorkOrder) {
    struct Case {
        const char* name;
        NextAction a, b;
        bool aFirst, bFirst;
    };
    const Case cases[] = {
        {"open before complete", with(action("z"), [](NextAction& a) { a.sortOrder = 9; }),
         with(action("a"), [](NextAction& a) { a.completedAt = now; }), true, false},
        {"dated before undated", with(action("z"), [](NextAction& a) { a.dueBy = now + 86400 * 30; }), action("a"),
         true, false},
        {"earlier due first", with(action("a"), [](NextAction& a) { a.dueBy = now + 60; }),
         with(action("b"), [](NextAction& a) { a.dueBy = now; }), false, true},
        {"equal dues fall to sortOrder",
         with(action("a"), [](NextAction& a) { a.dueBy = now; a.sortOrder = 2; }),
         with(action("b"), [](NextAction& a) { a.dueBy = now; a.sortOrder = 1; }), false, true},
        {"lower sortOrder first", with(action("b"), [](NextAction& a) { a.sortOrder = -1; }), action("a"), true, false},
        {"titles ignore case", action("apple"), action("Banana"), true, false},
        {"titles equal but for case", action("apple"), action("APPLE"), false, false},
    };
    // Both directions are checked because sorting needs a strict order: two actions may not each
    // come before the other. False both ways marks a tie, as for "apple" and "APPLE".
    for (const auto& c : cases) {
        EXPECT_EQ(NextAction::workOrder(c.a, c.b), c.aFirst) << c.name;
        EXPECT_EQ(NextAction::workOrder(c.b, c.a), c.bFirst) << c.name;
    }
}

// Own statuses complete, abandoned and deferred are kept. Otherwise the open actions decide: one
// available action makes the project active, else one waiting makes it blocked, else one deferred
// makes it deferred, and with nothing open it is stalled.
TEST(ProjectPortfolio, DerivedStatus) {
    auto p = project("P").id;
    auto done = with(action("done", p), [](NextAction& a) { a.completedAt = now - 60; });
    auto available = action("available", p);
    // The boundary case: a deferral ends at its instant, not after it.
    auto deferredToNow = with(action("at now", p), [](NextAction& a) { a.deferUntil = now; });
    auto deferred = with(action("later", p), [](NextAction& a) { a.deferUntil = now + 3600; });
    // Waiting outranks deferral, so this action is listed under waiting and not under deferred.
    // The upper-case tag shows that case does not matter.
    auto waitingDeferred = with(action("wait", p), [](NextAction& a) {
        a.deferUntil = now + 3600;
        a.tags = {"WAITING"};
    });
    // What counts is that blockedBy holds a value, not what the text says.
    auto blocked = with(action("blocked", p), [](NextAction& a) { a.blockedBy = ""; });
    struct Case {
        const char* name;
        ProjectStatus own;
        std::vector<NextAction> actions;
        ProjectStatus derived;
    };
    const Case cases[] = {
        {"no actions", ProjectStatus::active, {}, ProjectStatus::stalled},
        {"only finished", ProjectStatus::active, {done}, ProjectStatus::stalled},
        {"available", ProjectStatus::stalled, {done, deferred, available}, ProjectStatus::active},
        {"deferred to now is available", ProjectStatus::blocked, {deferredToNow}, ProjectStatus::active},
        {"waiting and deferred is blocked", ProjectStatus::active, {waitingDeferred}, ProjectStatus::blocked},
        {"empty blockedBy waits", ProjectStatus::active, {deferred, blocked}, ProjectStatus::blocked},
        {"only deferred", ProjectStatus::active, {deferred}, ProjectStatus::deferred},
        {"complete stays", ProjectStatus::complete, {available}, ProjectStatus::complete},
        {"abandoned stays", ProjectStatus::abandoned, {}, ProjectStatus::abandoned},
        {"deferred stays", ProjectStatus::deferred, {available}, ProjectStatus::deferred},
    };
    for (const auto& c : cases) {
        // Built directly instead of through from, so the actions stay in the order written in the
        // table.
        ProjectPortfolio::Entry entry{project("P", c.own), c.actions};
        EXPECT_EQ(entry.derivedStatus(now), c.derived) << c.name;
    }

    // One action of each kind. The five open ones split without overlap into two available, one
    // deferred and two waiting.
    ProjectPortfolio::Entry entry{project("P"), {done, available, deferredToNow, deferred, waitingDeferred, blocked}};
    EXPECT_EQ(titles(entry.open()), (Titles{"available", "at now", "later", "wait", "blocked"}));
    EXPECT_EQ(titles(entry.finished()), Titles{"done"});
    EXPECT_EQ(entry.openCount(), 5u);
    EXPECT_EQ(titles(entry.waiting(now)), (Titles{"wait", "blocked"}));
    EXPECT_EQ(titles(entry.deferred(now)), Titles{"later"});
    EXPECT_EQ(titles(entry.available(now)), (Titles{"available", "at now"}));
    // The indexes are positions in the list above, 3 being "later" and 0 being "done"; inserting
    // an action there shifts them. Overdue looks at the due time and completion, and a running
    // deferral does not hide an action from it.
    entry.actions[3].dueBy = now - 60;  // deferred and overdue
    entry.actions[0].dueBy = now - 60;  // finished: never overdue
    EXPECT_EQ(titles(entry.overdue(now)), Titles{"later"});
    EXPECT_EQ(entry.id(), ProjectID("P"));
}

// Entries are expected by derived status, stalled before active before complete, and by name
// within a status. Both stalled projects are stored as active: one has no actions and the other
// only a finished one.
TEST(ProjectPortfolio, FromFilesOrdersAndGroups) {
    auto zebra = project("Zebra stalled", ProjectStatus::active, Office::kivara());
    auto apple = project("apple stalled");  // lower case, alphabetically first
    auto aardvark = project("Aardvark active", ProjectStatus::active, Office::kivara());
    auto done = project("Done", ProjectStatus::complete, Office::homeOffice());
    std::vector<NextAction> actions{
        action("Keep going", aardvark.id),
        with(action("Finished", zebra.id), [](NextAction& a) { a.completedAt = now - 60; }),
        action("Orphan", ProjectID("missing")),
        action("banana"),
        action("Cherry"),
        with(action("Done unfiled"), [](NextAction& a) { a.completedAt = now - 60; }),
        action("apple"),
        with(action("Due"), [](NextAction& a) { a.dueBy = now + 86400 * 5; }),
    };
    // The projects go in with the stalled ones last, so the expected order cannot come from the
    // input.
    auto portfolio = ProjectPortfolio::from({aardvark, done, zebra, apple}, actions, now);

    std::vector<std::string> names;
    for (const auto& e : portfolio.entries) names.push_back(e.project.name);
    // Names compare without case. By byte value "Z" (0x5A) would come before "a" (0x61) and swap
    // the first two.
    EXPECT_EQ(names, (Titles{"apple stalled", "Zebra stalled", "Aardvark active", "Done"}));
    EXPECT_EQ(titles(portfolio.entries[1].actions), Titles{"Finished"});
    EXPECT_EQ(titles(portfolio.entries[1].finished()), Titles{"Finished"});
    EXPECT_EQ(titles(portfolio.entries[2].actions), Titles{"Keep going"});
    EXPECT_TRUE(portfolio.entries[3].actions.empty());
    // Unfiled means open and without a project, in work order: the dated action first, then titles
    // ignoring case. "Orphan" names a project that is not in the list, so it shows up neither here
    // nor under an entry.
    EXPECT_EQ(titles(portfolio.unfiled), (Titles{"Due", "apple", "banana", "Cherry"}));
    EXPECT_FALSE(portfolio.isEmpty());

    std::vector<std::string> inKivara;
    for (const auto& e : portfolio.entriesIn(Office::kivara())) inKivara.push_back(e.project.name);
    // Filtering by office keeps the portfolio's order, stalled before active.
    EXPECT_EQ(inKivara, (Titles{"Zebra stalled", "Aardvark active"}));
    auto expectedOffices = std::vector<Office>{Office::chiefOfStaff(), Office::homeOffice(), Office::kivara()};
    // Sorting the expectation with the offices' own ordering avoids fixing here which one comes
    // first. Four projects give three offices, since two share one, and an office whose only
    // project is complete still counts.
    std::sort(expectedOffices.begin(), expectedOffices.end());
    EXPECT_EQ(portfolio.occupiedOffices(), expectedOffices);

    // A finished action without a project is left out of unfiled, so nothing remains to show.
    EXPECT_TRUE(ProjectPortfolio::from({}, {with(action("gone"), [](NextAction& a) { a.completedAt = now; })}, now)
                    .isEmpty());

    // Two projects given under one identifier each hold its actions.
    auto twin = aardvark;
    // Only the name changes; the copied identifier is what makes the two collide.
    twin.name = "Aardvark twin";
    auto twins = ProjectPortfolio::from({aardvark, twin}, {action("Keep going", aardvark.id)}, now);
    // An assertion that stops the test, because the lines below index both entries.
    ASSERT_EQ(twins.entries.size(), 2u);
    EXPECT_EQ(titles(twins.entries[0].actions), Titles{"Keep going"});
    EXPECT_EQ(titles(twins.entries[1].actions), Titles{"Keep going"});
}

// An open action that is not deferred lands in at most one list. Due before now is overdue; due
// from now up to, but not including, the end of the day is due; the flagged ones left over go to
// flagged. So "due later today", though flagged, appears only under due.
TEST(TodaysWork, Lists) {
    std::vector<NextAction> actions{
        with(action("due later today"), [](NextAction& a) { a.dueBy = at("2026-12-16T18:00:00Z"); a.isFlagged = true; }),
        with(action("due now"), [](NextAction& a) { a.dueBy = now; }),
        with(action("minute ago"), [](NextAction& a) { a.dueBy = now - 60; }),
        with(action("yesterday"), [](NextAction& a) { a.dueBy = now - 86400; }),
        with(action("day end"), [](NextAction& a) { a.dueBy = at("2026-12-17T00:00:00Z"); }),
        with(action("day end flagged"), [](NextAction& a) { a.dueBy = at("2026-12-17T00:00:00Z"); a.isFlagged = true; }),
        with(action("deferred flagged"), [](NextAction& a) { a.deferUntil = now + 86400; a.isFlagged = true; }),
        with(action("deferred to now"), [](NextAction& a) { a.deferUntil = now; a.dueBy = now - 1; }),
        with(action("done"), [](NextAction& a) { a.completedAt = now; a.dueBy = now - 60; a.isFlagged = true; }),
        with(action("apple"), [](NextAction& a) { a.isFlagged = true; }),
        with(action("Banana"), [](NextAction& a) { a.isFlagged = true; }),
        action("plain"),
    };
    auto work = TodaysWork::from(actions, now, Calendar("UTC"));
    // Earliest due time first: a day ago, a minute ago, a second ago.
    EXPECT_EQ(titles(work.overdue), (Titles{"yesterday", "minute ago", "deferred to now"}));
    EXPECT_EQ(titles(work.due), (Titles{"due now", "due later today"}));
    // This is not workOrder: the dated action does not lead, and "B" sorts before "a". An action
    // due exactly at midnight belongs to the next day, so it gets here through its flag alone.
    EXPECT_EQ(titles(work.flagged), (Titles{"Banana", "apple", "day end flagged"}));
    // Three overdue, two due and three flagged. The other four are "day end", "deferred flagged",
    // "done" and "plain".
    EXPECT_EQ(work.count(), 8u);
    EXPECT_FALSE(work.isEmpty());

    // The day follows the calendar given: in Tokyo it is already the 16th's evening and the day ends at 15:00 UTC.
    auto tokyo = TodaysWork::from(actions, now, Calendar("Asia/Tokyo"));
    // 18:00 UTC is already 03:00 on the 17th in Tokyo, so "due later today" drops out of the list.
    EXPECT_EQ(titles(tokyo.due), Titles{"due now"});
    EXPECT_TRUE(TodaysWork::from({}, now).isEmpty());
}

// Titles order as canonically compared: a composed and a decomposed accent
// are the same title and keep their order, as do equal due times; an accent
// sorts after the plain letter and "Z" before "a".
TEST(TodaysWork, OrderKeepsTiesAndComparesTitlesCanonically) {
    auto flagged = [](std::string title) {
        return with(action(std::move(title)), [](NextAction& a) { a.isFlagged = true; });
    };
    // Sets the field itself instead of calling with, since a lambda capturing the time would not
    // convert to a function pointer.
    auto dueAt = [](std::string title, Instant when) {
        auto a = action(std::move(title));
        a.dueBy = when;
        return a;
    };
    const std::vector<NextAction> actions{
        flagged("r\u00E9sum\u00E9 second"), flagged("resume"), flagged("re\u0301sume\u0301 second"),
        flagged("Zebra"), flagged("r\u00E9sum\u00E9 first"), flagged("re\u0301sume\u0301 second"),
        dueAt("late b", now - 60), dueAt("late a", now - 60), dueAt("later b", now + 60), dueAt("later a", now + 60),
        dueAt("latest", now - 120),
    };
    auto work = TodaysWork::from(actions, now, Calendar("UTC"));
    // The three "second" titles tie and stay in input order, the composed one first. A byte
    // comparison would move the decomposed ones ahead, because their plain "e" (0x65) is below the
    // first byte of a composed accent (0xC3).
    EXPECT_EQ(titles(work.flagged), (Titles{"Zebra", "resume", "r\u00E9sum\u00E9 first", "r\u00E9sum\u00E9 second",
                                            "re\u0301sume\u0301 second", "re\u0301sume\u0301 second"}));
    // "latest" has the earliest due time, two minutes ago, and so leads. The other two share a
    // time and stay as given, b before a, with no fallback to the title.
    EXPECT_EQ(titles(work.overdue), (Titles{"latest", "late b", "late a"}));
    EXPECT_EQ(titles(work.due), (Titles{"later b", "later a"}));
}

}  // namespace
}  // namespace orvel
