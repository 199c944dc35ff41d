/*
 * Exercises a scan that takes calendar events, dated tasks and a directory of offices, and returns
 * conflicts along with counts of what was compared. Overlapping events are looked for whatever the
 * weights are. Two further checks, for deadlines that share a day and for a light office crowding
 * out a heavier one, run only once a company has a stated significance. A conflict is built from
 * sides that hold record references, and its id and sensitivity follow from those sides.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Attention/ConflictDetector.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;
using Kind = Conflict::Kind;

// Supplies both the day boundaries used to group records and the wording of dates and times in
// headlines, so the expected strings do not depend on the machine's own zone or locale.
const Calendar utc("UTC", "en_US");
// Being 08:00 rather than midnight, this lets the tests tell the start of the day apart from the
// moment of the scan.
const Instant from = at("2026-12-16T08:00:00Z");
const std::string nb = "\u202F";  // before AM and PM in en_US times

const Office acme("acme"), bolt("bolt"), cove("cove"), dune("dune");

// An empty significance means no weight has been stated, which is different from a low weight such
// as back burner.
Company company(Office office, std::string name, std::optional<Significance> significance = std::nullopt) {
    Company c;
    c.office = std::move(office);
    c.name = std::move(name);
    c.significance = significance;
    return c;
}

// By default Acme outranks Cove, Cove outranks Bolt, and Dune has no weight. Passing nullopt three
// times gives a directory in which nothing is weighed.
OfficeDirectory directory(std::optional<Significance> acmeWeight = Significance::defining,
                          std::optional<Significance> boltWeight = Significance::backBurner,
                          std::optional<Significance> coveWeight = Significance::substantial) {
    return OfficeDirectory({company(acme, "Acme", acmeWeight), company(bolt, "Bolt", boltWeight),
                            company(cove, "Cove", coveWeight), company(dune, "Dune")},
                           {}, {});
}

CalendarEvent event(const char* id, std::string title, const char* start, const char* end, Office office = acme,
                    Sensitivity sensitivity = Sensitivity::general) {
    return CalendarEvent{.id = CalendarEventID(id),
                         .title = std::move(title),
                         .interval = DateInterval::between(at(start), at(end)),
                         .office = std::move(office),
                         .sensitivity = sensitivity};
}

NextAction task(const char* id, std::string title, std::optional<Instant> due, Office office,
                Sensitivity sensitivity = Sensitivity::general) {
    return NextAction{.id = TaskID(id), .title = std::move(title), .office = std::move(office),
                      .sensitivity = sensitivity, .dueBy = due};
}

// Fixes the start, the seven days and the calendar, and passes no source health. The test that
// looks at health calls the detector directly.
ConflictScan scan(const std::vector<CalendarEvent>& events, const std::vector<NextAction>& tasks,
                  const OfficeDirectory& offices = directory()) {
    return ConflictDetector::scan(events, tasks, offices, from, 7, {}, utc);
}

// A conflict id joins the kind with the sorted record ids, so comparing this list checks kind,
// participants and final order in one step.
std::vector<std::string> ids(const ConflictScan& s) {
    std::vector<std::string> out;
    for (const auto& c : s.conflicts) out.push_back(c.id());
    return out;
}

TEST(ConflictDetector, CountsWhatItComparedAndSaysWhatItCouldNotCheck) {
    auto empty = ConflictDetector::scan({}, {}, OfficeDirectory(), from, 7, {SourceHealth{.sourceName = "Calendar"}}, utc);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.sentence(),
              "Nothing collides in the next 7 days. Orvel compared 0 commitments and 0 dated pieces of work.");
    // Having no companies and having one company without a weight, which is nothingStated(1)
    // further down, are separate states, and silence() explains them in different words.
    EXPECT_EQ(empty.weighing, Weighing::nothingStated(0));
    EXPECT_FALSE(empty.weighing.ranEveryCheck());
    EXPECT_EQ(empty.silence(), "Orvel checked for double bookings only. Whether a day matches what matters needs "
                               "companies to compare, and there are none yet \u2014 Companies \u203A Company builder.");
    EXPECT_EQ(empty.health.size(), 1u);
    EXPECT_EQ(empty.horizonDays, 7);

    auto allDay = event("e2", "Holiday", "2026-12-17T00:00:00Z", "2026-12-18T00:00:00Z");
    allDay.isAllDay = true;
    auto completed = task("t2", "Done", at("2026-12-17T12:00:00Z"), acme);
    completed.completedAt = from;
    // Of the three events only e1 counts: e2 is all-day, and e3 has zero length although it lies
    // inside e1. Of the five tasks only t1 counts. It is due before the scan starts but on the
    // same day, so the window runs from Dec 16 00:00 up to, but not including, Dec 23 00:00. That
    // shuts out t3 and t4, and completed or undated work is skipped.
    auto one = scan({event("e1", "Board", "2026-12-17T09:00:00Z", "2026-12-17T10:00:00Z"), allDay,
                     event("e3", "Blip", "2026-12-17T09:30:00Z", "2026-12-17T09:30:00Z")},
                    {task("t1", "Memo", at("2026-12-16T00:00:00Z"), acme), completed,
                     task("t3", "Early", at("2026-12-15T23:59:59Z"), acme),
                     task("t4", "Late", at("2026-12-23T00:00:00Z"), acme), task("t5", "Undated", std::nullopt, acme)});
    EXPECT_TRUE(one.isEmpty());
    EXPECT_EQ(one.sentence(),
              "Nothing collides in the next 7 days. Orvel compared 1 commitment and 1 dated piece of work.");
    // Three of the four companies have a weight, Dune being the exception. One weighed company is
    // enough to open the other checks, so silence() has nothing to explain.
    EXPECT_EQ(one.weighing, Weighing::stated(3, 4));
    EXPECT_FALSE(one.silence());

    // Weights stated only for built-in offices do not open the weighed checks.
    OfficeDirectory builtIns({company(acme, "Acme")}, {{Office::homeOffice(), Significance::defining}}, {});
    // Both tasks fall due on one day and the home office is marked defining, so a deadline
    // collision would show up here if a built-in weight counted.
    auto unweighed = scan({}, {task("t1", "A", from, Office::homeOffice()), task("t2", "B", from, acme)}, builtIns);
    EXPECT_TRUE(unweighed.isEmpty());
    EXPECT_EQ(unweighed.weighing, Weighing::nothingStated(1));
    EXPECT_EQ(unweighed.silence(),
              "Orvel checked for double bookings only. It did not weigh a day against what matters, because no "
              "company has been given a weight on this computer yet \u2014 Companies \u203A Company builder, and weights are "
              "per-computer.");
}

TEST(ConflictDetector, DoubleBookingsNameBothEvents) {
    // The events arrive out of order. Lunch ends at 11:00 just as Touching starts, and a shared
    // endpoint is not an overlap. The two events with id d do overlap, from 11:15 to 11:45, but
    // events with the same id are not paired.
    auto result = scan({event("c", "Lunch", "2026-12-17T09:45:00Z", "2026-12-17T11:00:00Z", bolt, Sensitivity::confidential),
                        event("a", "Board", "2026-12-17T09:00:00Z", "2026-12-17T10:00:00Z"),
                        event("b", "Standup", "2026-12-17T09:30:00Z", "2026-12-17T10:30:00Z", dune),
                        event("d", "Touching", "2026-12-17T11:00:00Z", "2026-12-17T12:00:00Z"),
                        event("d", "Same id", "2026-12-17T11:15:00Z", "2026-12-17T11:45:00Z")},
                       {});
    EXPECT_EQ(ids(result), (std::vector<std::string>{"doubleBooked:a|b", "doubleBooked:a|c", "doubleBooked:b|c"}));
    // Both entries with id d are included, so this counts events rather than distinct ids.
    EXPECT_EQ(result.commitmentsChecked, 5);
    const auto& first = result.conflicts[0];
    EXPECT_EQ(first.kind(), Kind::doubleBooked);
    // The headline gives only the overlap, from the later start at 9:30 to the earlier end at
    // 10:00, while the sides keep their full hours.
    EXPECT_EQ(first.headline(), "You are in two places on Dec 17, 2026, 9:30" + nb + "AM\u201310:00" + nb + "AM.");
    EXPECT_EQ(first.day(), at("2026-12-17T00:00:00Z"));
    ASSERT_EQ(first.sides().size(), 2u);
    EXPECT_EQ(first.sides()[0].summary(), "Board \u00B7 Acme \u00B7 9:00" + nb + "AM\u201310:00" + nb + "AM");
    EXPECT_EQ(first.sides()[0].significance(), Significance::defining);
    EXPECT_EQ(first.sides()[0].interval(), DateInterval::between(at("2026-12-17T09:00:00Z"), at("2026-12-17T10:00:00Z")));
    EXPECT_EQ(first.sides()[0].references(),
              (std::vector<OrvelReference>{{OrvelReference::Kind::calendarEvent, "a", "Board"}}));
    EXPECT_EQ(first.sides()[1].summary(), "Standup \u00B7 Dune \u00B7 9:30" + nb + "AM\u201310:30" + nb + "AM");
    EXPECT_FALSE(first.sides()[1].significance());
    EXPECT_EQ(result.conflicts[1].sides()[1].office(), bolt);
    // A conflict takes the strictest sensitivity among its sides, so the confidential Lunch
    // outweighs the general Board.
    EXPECT_EQ(result.conflicts[1].sensitivity(), Sensitivity::confidential);
    EXPECT_EQ(result.sentence(),
              "3 conflicts in the next 7 days, each naming the records it is about. Orvel has not decided which of "
              "them gives way.");

    // Without any weighed company only double bookings are looked for.
    auto unweighed = scan({event("a", "Board", "2026-12-17T09:00:00Z", "2026-12-17T10:00:00Z"),
                           event("b", "Standup", "2026-12-17T09:30:00Z", "2026-12-17T10:30:00Z", dune)},
                          {task("t1", "A", from, acme), task("t2", "B", from, bolt)},
                          directory(std::nullopt, std::nullopt, std::nullopt));
    EXPECT_EQ(ids(unweighed), (std::vector<std::string>{"doubleBooked:a|b"}));
    EXPECT_EQ(unweighed.sentence().substr(0, 36), "1 conflict in the next 7 days, each ");
}

TEST(ConflictDetector, DeadlinesCollideWhenOneOfTheOfficesIsDefining) {
    const auto day = at("2026-12-18T15:00:00Z");
    // Work due on one day is grouped by office, giving one conflict with two sides instead of one
    // for each pair of tasks. The task t3 is due an hour later than the others but still on Dec
    // 18.
    auto two = scan({}, {task("t1", "Zeta memo", day, bolt), task("t2", "Alpha deck", day, acme, Sensitivity::internal),
                         task("t3", "Beta plan", day + 3600, acme)});
    ASSERT_EQ(two.conflicts.size(), 1u);
    const auto& c = two.conflicts[0];
    // Ids are sorted across the whole conflict, so t1 leads even though it belongs to the second
    // side.
    EXPECT_EQ(c.id(), "deadlinesCollide:t1|t2|t3");
    EXPECT_EQ(c.headline(), "Acme (Defining) and Bolt both have work due on Dec 18, 2026.");
    EXPECT_EQ(c.day(), at("2026-12-18T00:00:00Z"));
    // Sides run from the heaviest weight down, which puts Acme first although Bolt's task was
    // passed first.
    EXPECT_EQ(c.sides()[0].summary(), "Acme (Defining) \u00B7 2 due: Alpha deck, Beta plan");
    EXPECT_EQ(c.sides()[0].id(), "t2+t3");
    EXPECT_EQ(c.sides()[0].sensitivity(), Sensitivity::internal);
    EXPECT_FALSE(c.sides()[0].interval());
    EXPECT_EQ(c.sides()[1].summary(), "Bolt (Back burner) \u00B7 1 due: Zeta memo");
    EXPECT_EQ(two.deadlinesChecked, 3);

    // The tasks come in as Dune, Acme, Bolt, Cove and come out as defining, substantial, back
    // burner, then no weight. An office without a weight still takes part here, because a defining
    // one has work due the same day.
    auto three = scan({}, {task("t1", "A", day, dune), task("t2", "B", day, acme), task("t3", "C", day, bolt),
                           task("t4", "D", day, cove)});
    ASSERT_EQ(three.conflicts.size(), 1u);
    EXPECT_EQ(three.conflicts[0].headline(), "Acme (Defining) and Cove, Bolt, Dune all have work due on Dec 18, 2026.");
    EXPECT_EQ(three.conflicts[0].sides()[3].summary(), "Dune \u00B7 1 due: A");

    // Substantial against back burner does not collide without a defining office. In the next
    // check a defining office is present, but 86'400 seconds moves Bolt's task to Dec 19.
    EXPECT_TRUE(scan({}, {task("t1", "A", day, bolt), task("t2", "B", day, cove)}).isEmpty());
    EXPECT_TRUE(scan({}, {task("t1", "A", day, acme), task("t2", "B", day + 86'400, bolt)}).isEmpty());
}

TEST(ConflictDetector, DayAgainstItsWeight) {
    // Acme (defining) against Bolt (back burner) on Dec 17.
    auto day = [](int heavyMinutes, int lightMinutes, Office light = bolt) {
        std::vector<CalendarEvent> events{
            event("h1", "Strategy", "2026-12-17T07:00:00Z", "2026-12-17T07:00:00Z")};
        // The helper takes its end as text, so the event starts with zero length and then gets an
        // interval of the requested number of minutes.
        events[0].interval = DateInterval(at("2026-12-17T07:00:00Z"), heavyMinutes * 60.0);
        auto l1 = event("l1", "Ops", "2026-12-17T12:00:00Z", "2026-12-17T12:00:00Z", light);
        l1.interval = DateInterval(at("2026-12-17T12:00:00Z"), lightMinutes * 30.0);
        auto l2 = event("l2", "Hiring", "2026-12-17T18:00:00Z", "2026-12-17T18:00:00Z", light, Sensitivity::restricted);
        l2.interval = DateInterval(at("2026-12-17T18:00:00Z"), lightMinutes * 30.0);
        events.push_back(l1);
        events.push_back(l2);
        return scan(events, {});
    };
    // 120 against 30 minutes is a gap of 90 and a ratio of 4, so both thresholds are met.
    auto found = day(30, 120);
    ASSERT_EQ(found.conflicts.size(), 1u);
    const auto& c = found.conflicts[0];
    EXPECT_EQ(c.kind(), Kind::dayAgainstItsWeight);
    EXPECT_EQ(c.id(), "dayAgainstItsWeight:h1|l1|l2");
    EXPECT_EQ(c.headline(), "On Dec 17, 2026, Bolt takes 2 hours and Acme takes 30 minutes.");
    EXPECT_EQ(c.sides()[0].summary(), "Acme (Defining) \u00B7 30 minutes across 1 meeting: Strategy");
    // Titles are listed alphabetically, with Hiring at 18:00 ahead of Ops at 12:00, while the
    // side's id keeps l1 before l2.
    EXPECT_EQ(c.sides()[1].summary(), "Bolt (Back burner) \u00B7 2 hours across 2 meetings: Hiring, Ops");
    EXPECT_EQ(c.sides()[1].id(), "l1+l2");
    EXPECT_EQ(c.sensitivity(), Sensitivity::restricted);

    // Both conditions must hold. 149 / 60 is about 2.5, yet the gap falls one minute short; 199 -
    // 100 = 99 clears the gap, but the ratio is 1.99.
    EXPECT_TRUE(day(60, 149).isEmpty());   // gap 89
    EXPECT_TRUE(day(100, 199).isEmpty());  // ratio below 2
    EXPECT_EQ(day(90, 180).conflicts.size(), 1u);  // gap 90 and ratio 2 exactly
    // Equal weights never pair; an office with no weight takes no part.
    auto equal = directory(Significance::defining, Significance::defining);
    // 240 minutes against 30 would pass on gap and ratio alone, so only the equal weights keep
    // this empty.
    EXPECT_TRUE(ConflictDetector::scan({event("h", "A", "2026-12-17T07:00:00Z", "2026-12-17T07:30:00Z"),
                                        event("l", "B", "2026-12-17T09:00:00Z", "2026-12-17T13:00:00Z", bolt)},
                                       {}, equal, from, 7, {}, utc)
                    .isEmpty());
    EXPECT_TRUE(day(30, 120, dune).isEmpty());
}

TEST(ConflictDetector, KeepsSixByKindThenDayThenID) {
    std::vector<CalendarEvent> events;
    // Five double bookings on Dec 19 and 17 (ids chosen against the day order).
    for (const auto& [id, start, end] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"z1", "2026-12-19T09:00:00Z", "2026-12-19T10:00:00Z"}, {"z2", "2026-12-19T09:30:00Z", "2026-12-19T09:45:00Z"},
             {"a1", "2026-12-17T09:00:00Z", "2026-12-17T10:00:00Z"}, {"a2", "2026-12-17T09:10:00Z", "2026-12-17T09:20:00Z"},
             {"a3", "2026-12-17T09:30:00Z", "2026-12-17T09:40:00Z"}, {"a4", "2026-12-17T09:50:00Z", "2026-12-17T09:55:00Z"}})
        events.push_back(event(id, id, start, end, cove));
    const auto day1 = at("2026-12-20T12:00:00Z"), day2 = at("2026-12-18T12:00:00Z");
    // The two deadline days bring the total to six. Kind outranks day, so the double booking of
    // Dec 19 precedes the deadlines of Dec 18. Day outranks id, so t3|t4 on Dec 18 precedes t1|t2
    // on Dec 20.
    auto result = scan(events, {task("t1", "A", day1, acme), task("t2", "B", day1, bolt), task("t3", "C", day2, acme),
                                task("t4", "D", day2, bolt)});
    EXPECT_EQ(ids(result), (std::vector<std::string>{"doubleBooked:a1|a2", "doubleBooked:a1|a3", "doubleBooked:a1|a4",
                                                     "doubleBooked:z1|z2", "deadlinesCollide:t3|t4",
                                                     "deadlinesCollide:t1|t2"}));
}

TEST(ConflictDetector, ConflictsAndSidesAreNeverEmpty) {
    // With no references to point at, make returns an empty optional instead of a side.
    EXPECT_FALSE(ConflictSide::make("x", acme, std::nullopt, std::nullopt, {}, Sensitivity::general));
    auto side = [](const char* id, Sensitivity s) {
        // The dereference relies on the single reference passed here, which is what makes the
        // optional hold a side.
        return *ConflictSide::make(id, acme, std::nullopt, std::nullopt, {{OrvelReference::Kind::task, id}}, s);
    };
    // One side alone does not make a conflict.
    EXPECT_FALSE(Conflict::make(Kind::doubleBooked, "h", from, {side("a", Sensitivity::general)}));
    // The same two sides go in with opposite orders. The id sorts its parts, so it identifies the
    // conflict whatever the order, whereas references() follows the order given and starts with b.
    auto ab = Conflict::make(Kind::deadlinesCollide, "h", from, {side("b", Sensitivity::internal), side("a", Sensitivity::general)});
    auto ba = Conflict::make(Kind::deadlinesCollide, "h", from, {side("a", Sensitivity::general), side("b", Sensitivity::internal)});
    EXPECT_EQ(ab->id(), "deadlinesCollide:a|b");
    EXPECT_EQ(ab->id(), ba->id());
    EXPECT_EQ(ab->sensitivity(), Sensitivity::internal);
    EXPECT_EQ(ab->references().front().id, "b");

    EXPECT_EQ(displayName(Kind::dayAgainstItsWeight), "Against what you said");
    EXPECT_FALSE(restsOnStatedWeight(Kind::doubleBooked));
    EXPECT_TRUE(restsOnStatedWeight(Kind::deadlinesCollide));
    // Raw values are matched with exact case, so the capitalised spelling below gives nothing.
    EXPECT_EQ(fromRawValue<Kind>("deadlinesCollide"), Kind::deadlinesCollide);
    EXPECT_FALSE(fromRawValue<Kind>("DoubleBooked"));
}

TEST(ConflictDetector, Durations) {
    // Whole hours are split off first: 150 = 2 * 60 + 30. A remainder of zero drops the minutes
    // part, and one hour takes the singular.
    const std::vector<std::pair<int, std::string>> cases{
        {1, "1 minutes"}, {45, "45 minutes"}, {60, "1 hour"}, {61, "1 hour 1 minutes"}, {119, "1 hour 59 minutes"},
        {120, "2 hours"}, {150, "2 hours 30 minutes"}};
    for (const auto& [minutes, text] : cases) EXPECT_EQ(ConflictDetector::duration(minutes), text);
}

}  // namespace
}  // namespace orvel
