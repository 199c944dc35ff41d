/*
 * Checks how tasks and projects are sorted into today's list, how late an item is, which projects
 * are stalled, and how items pass through JSON. Small builders make items that differ from a plain
 * task only in the fields a case is about. All times are set against one fixed instant and a UTC
 * calendar, so results do not depend on when or where the tests run. Most cases lie right at a
 * border, such as a due time equal to now or to the end of the day.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Records/OmniFocusItem.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;
using Reason = OmniFocusItem::DayReason;

// Offsets from this instant are in seconds. The UTC day ends 14 hours later, at midnight.
const Instant now = at("2026-12-16T10:00:00Z");
const Calendar utc("UTC");

// The name doubles as the identifier, so items in one list need different names to stay distinct.
OmniFocusItem task(std::string name) {
    return OmniFocusItem{.id = TaskID(name),
                         .name = name,
                         .office = Office::chiefOfStaff(),
                         .provenance = Provenance::sample(now)};
}

// The status is a free string and may be absent; the default is the one spelling that counts as
// active.
OmniFocusItem project(std::string name, std::optional<std::string> status = "active") {
    auto p = task(std::move(name));
    p.isProject = true;
    p.projectStatus = std::move(status);
    return p;
}

// The link is made through the project's identifier alone; projectName stays unset.
OmniFocusItem taskIn(const OmniFocusItem& project, std::string name) {
    auto t = task(std::move(name));
    t.projectID = project.id;
    return t;
}

// Reduces each entry to its name and reason, so a comparison covers selection, reason and order at
// once.
std::vector<std::pair<std::string, Reason>> today(const std::vector<OmniFocusItem>& items, Instant at = now) {
    std::vector<std::pair<std::string, Reason>> out;
    for (const auto& entry : OmniFocusItem::forToday(items, at, utc)) out.emplace_back(entry.item.name, entry.reason);
    return out;
}

TEST(OmniFocusItem, ItemTests) {
    auto p = project("P");
    EXPECT_TRUE(p.isActiveProject());
    // The status is compared exactly, so a capital letter is enough to make the project inactive.
    // Completion overrides the status as well.
    EXPECT_FALSE(project("P", "Active").isActiveProject());
    EXPECT_FALSE(project("P", std::nullopt).isActiveProject());
    p.completed = now;
    EXPECT_FALSE(p.isActiveProject());
    EXPECT_TRUE(p.isComplete());

    auto t = task("T");
    EXPECT_FALSE(t.isWaiting());
    // Case is ignored, but the whole tag must match: extra words or a leading space make it a
    // different tag.
    t.tags = {"home", "WAITING"};
    EXPECT_TRUE(t.isWaiting());
    t.tags = {"waiting on Bob", " waiting"};
    EXPECT_FALSE(t.isWaiting());
    // A deferral ends at its own instant: at now the item is available, one second earlier it is
    // still deferred.
    t.deferUntil = now;
    EXPECT_FALSE(t.isDeferred(now));
    EXPECT_TRUE(t.isDeferred(now - 1));
}

TEST(OmniFocusItem, ForTodayReasons) {
    // The change is a plain function pointer, so the lambdas passed in cannot capture anything;
    // they can use now because it is a namespace-level constant.
    auto make = [](std::string name, void (*change)(OmniFocusItem&)) {
        auto t = task(std::move(name));
        change(t);
        return t;
    };
    std::vector<OmniFocusItem> items{
        make("hour ago", [](OmniFocusItem& t) { t.due = now - 3600; }),
        make("due now", [](OmniFocusItem& t) { t.due = now; }),
        make("due at day end", [](OmniFocusItem& t) { t.due = at("2026-12-17T00:00:00Z"); }),
        make("day end flagged", [](OmniFocusItem& t) { t.due = at("2026-12-17T00:00:00Z"); t.isFlagged = true; }),
        make("flagged next week", [](OmniFocusItem& t) { t.due = now + 7 * 86400; t.isFlagged = true; }),
        make("flagged inbox", [](OmniFocusItem& t) { t.isFlagged = true; t.isInInbox = true; }),
        make("inbox", [](OmniFocusItem& t) { t.isInInbox = true; }),
        make("overdue flagged", [](OmniFocusItem& t) { t.due = now - 86400; t.isFlagged = true; }),
        make("deferred a second", [](OmniFocusItem& t) { t.due = now - 60; t.isFlagged = true; t.deferUntil = now + 1; }),
        make("deferred to now", [](OmniFocusItem& t) { t.isInInbox = true; t.deferUntil = now; }),
        make("completed", [](OmniFocusItem& t) { t.due = now - 60; t.isFlagged = true; t.completed = now - 30; }),
        make("project", [](OmniFocusItem& t) { t.due = now - 60; t.isFlagged = true; t.isProject = true; }),
        make("plain", [](OmniFocusItem&) {}),
    };
    using Entries = std::vector<std::pair<std::string, Reason>>;
    // Each item appears once, under the first reason that fits: overdue, due today, flagged, then
    // inbox. Due exactly now is today, not overdue. Due at midnight belongs to the next day, so
    // that item is left out unless its flag brings it in. Deferred and completed items and
    // projects stay out whatever else they carry.
    EXPECT_EQ(today(items), (Entries{
                                {"overdue flagged", Reason::overdue},
                                {"hour ago", Reason::overdue},
                                {"due now", Reason::dueToday},
                                {"day end flagged", Reason::flagged},
                                {"flagged next week", Reason::flagged},
                                {"flagged inbox", Reason::flagged},
                                {"deferred to now", Reason::inbox},
                                {"inbox", Reason::inbox},
                            }));
    EXPECT_TRUE(OmniFocusItem::forToday({}, now, utc).empty());
}

TEST(OmniFocusItem, ForTodayOrderWithinAReason) {
    auto flagged = [](std::string name, std::optional<Instant> due = std::nullopt) {
        auto t = task(std::move(name));
        t.isFlagged = true;
        t.due = due;
        return t;
    };
    // Within one reason the earlier due time comes first and items without one follow, ordered by
    // name. Capitals sort before small letters, which puts "apple" last.
    std::vector<OmniFocusItem> items{flagged("apple"), flagged("Banana"), flagged("later", now + 3 * 86400),
                                     flagged("sooner", now + 2 * 86400), flagged("Cafe\u0301"), flagged("Caf\u00E9")};
    using Entries = std::vector<std::pair<std::string, Reason>>;
    EXPECT_EQ(today(items), (Entries{{"sooner", Reason::flagged},
                                     {"later", Reason::flagged},
                                     {"Banana", Reason::flagged},
                                     {"Cafe\u0301", Reason::flagged},  // canonically equal: input order kept
                                     {"Caf\u00E9", Reason::flagged},
                                     {"apple", Reason::flagged}}));
}

TEST(OmniFocusItem, DaysLate) {
    // The entry comes from the real list, so the due time must lie before the given instant;
    // otherwise the list could be empty, and at(0) would throw. The parameter hides the
    // time-parsing helper, hence the qualified name.
    auto overdue = [](const char* due, Instant at) {
        auto t = task("late");
        t.due = testing::at(due);
        auto entries = OmniFocusItem::forToday({t}, at, utc);
        return entries.at(0).daysLate(at, utc);
    };
    EXPECT_EQ(overdue("2026-12-16T09:00:00Z", now), 0);
    // Lateness counts calendar dates crossed, not elapsed hours: 40 minutes over midnight is one
    // day, while the hour within one day above is none.
    EXPECT_EQ(overdue("2026-12-15T23:30:00Z", at("2026-12-16T00:10:00Z")), 1);
    // Only 14 days and 22 hours have passed, yet the dates are 15 apart.
    EXPECT_EQ(overdue("2026-12-01T12:00:00Z", now), 15);
    // Days are counted in the calendar given: in Tokyo both times fall on the 16th.
    auto t = task("late");
    // In Tokyo, nine hours ahead, these times are 08:30 and 09:10, so no date is crossed; in UTC
    // the same pair gives 1.
    t.due = at("2026-12-15T23:30:00Z");
    OmniFocusItem::ForToday entry{t, Reason::overdue};
    EXPECT_EQ(entry.daysLate(at("2026-12-16T00:10:00Z"), Calendar("Asia/Tokyo")), 0);
    // Only an overdue entry can be late. The due time is still on the 15th here, but under another
    // reason the answer is 0.
    entry.reason = Reason::flagged;
    EXPECT_EQ(entry.daysLate(now, utc), 0);
    entry.reason = Reason::overdue;
    // With no due time there is nothing to count from, so even an overdue entry gives 0.
    entry.item.due.reset();
    EXPECT_EQ(entry.daysLate(now, utc), 0);
}

TEST(OmniFocusItem, Stalled) {
    auto names = [](const std::vector<OmniFocusItem>& items) {
        std::vector<std::string> out;
        for (const auto& p : OmniFocusItem::stalled(items, now)) out.push_back(p.name);
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_TRUE(names({}).empty());

    auto empty = project("Empty");
    auto capital = project("Capital", "Active");
    auto done = project("Done");
    done.completed = now - 60;
    // A waiting task keeps its project from being stalled even while it is deferred for 30 days;
    // without the tag the same deferral does not, as the next project shows.
    auto waitingDeferred = project("Waiting deferred");
    auto wd = taskIn(waitingDeferred, "wait");
    wd.tags = {"Waiting"};
    wd.deferUntil = now + 30 * 86400;
    auto onlyDeferred = project("Only deferred");
    auto od = taskIn(onlyDeferred, "later");
    od.deferUntil = now + 30 * 86400;
    // A task whose deferral ends exactly now is already available, so this project is not stalled.
    auto deferredToNow = project("Deferred to now");
    auto dn = taskIn(deferredToNow, "now");
    dn.deferUntil = now;
    auto onlyCompleted = project("Only completed");
    auto oc = taskIn(onlyCompleted, "done");
    oc.completed = now - 60;
    // The task names the project but carries no projectID, so it does not count as belonging to it
    // and the project is listed as stalled.
    auto byNameOnly = project("By name only");
    auto bn = task("named");
    bn.projectName = "By name only";
    auto alpha = project("alpha");

    // Inactive and completed projects are never stalled. The rest come back by name, not input
    // order, with capitals before small letters.
    EXPECT_EQ(names({empty, capital, done, waitingDeferred, wd, onlyDeferred, od, deferredToNow, dn, onlyCompleted, oc,
                     byNameOnly, bn, alpha}),
              (Names{"By name only", "Empty", "Only completed", "Only deferred", "alpha"}));
}

TEST(OmniFocusItem, DayReasonAndJson) {
    // The declared order is also the order of precedence in today's list, so moving a case would
    // change which reason an item gets.
    EXPECT_EQ(allCases<Reason>(), (std::vector<Reason>{Reason::overdue, Reason::dueToday, Reason::flagged, Reason::inbox}));
    EXPECT_LT(Reason::overdue, Reason::inbox);
    EXPECT_EQ(displayName(Reason::inbox), "Unfiled");
    EXPECT_EQ(displayName(Reason::dueToday), "Due today");
    EXPECT_EQ(rawValue(Reason::dueToday), "dueToday");
    // Raw values are matched exactly, and they are separate from the display names: the inbox
    // reason shows as "Unfiled".
    EXPECT_FALSE(fromRawValue<Reason>("Inbox"));

    auto bare = task("Bare");
    auto json = encode(bare);
    // False flags and the empty tag list are still written; these are the same nine keys whose
    // removal must fail below.
    EXPECT_EQ(json.size(), 9u);  // only the required keys
    EXPECT_EQ(decode<OmniFocusItem>(json), bare);

    auto full = project("Full");
    full.note = "n";
    full.projectName = "Parent";
    full.projectID = TaskID("PARENT");
    full.folderName = "Work";
    full.tags = {"a", "b"};
    full.due = now;
    full.deferUntil = now - 60;
    full.completed = now + 60;
    full.isFlagged = full.isInInbox = true;
    full.estimatedMinutes = 30;
    full.modified = now - 1;
    full.sensitivity = Sensitivity::restricted;
    // This round trip goes through encoded text rather than a JSON value, so the times must
    // survive being written out too.
    EXPECT_EQ(decodeJson<OmniFocusItem>(encodeJson(full)), full);

    for (const char* key : {"id", "name", "tags", "isFlagged", "isInInbox", "isProject", "office", "sensitivity",
                            "provenance"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<OmniFocusItem>(missing), DecodeError) << key;
    }
    // An explicit null reads the same as a missing key for an optional field.
    auto nulls = json;
    nulls["due"] = nullptr;
    nulls["projectStatus"] = nullptr;
    EXPECT_EQ(decode<OmniFocusItem>(nulls), bare);
}

}  // namespace
}  // namespace orvel
