/*
 * Pins down what DailyBriefBuilder puts into the brief for a day: which items appear, in what
 * order, with which texts and levels, and what changes when a source fails. A test fills the fakes
 * held in Sources, makes a builder from them and calls build() with a fixed instant, so no result
 * depends on the real clock. Small helpers make the records and pull ids or health names out of
 * the brief, so that whole lists can be compared at once. Some of the later tests skip the builder
 * and call MatteringGatherer directly, for correction keys and for finding people by name.
 */
#include <gtest/gtest.h>

#include <random>

#include "FakeBriefSources.h"
#include "OrvelUI/Today/DailyBriefBuilder.h"
#include "OrvelUI/Today/MatteringGatherer.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemoryPeople.h"
#include "Support/InMemoryRules.h"
#include "Support/InMemoryTasks.h"

namespace orvel::testing {
namespace {

const Calendar utc("UTC", "en_US");
// The instant most tests use as now. Expected ids and clock texts follow from it: the day starts
// at 1797379200, and 09:00 is 32400 seconds later, at 1797411600.
const Instant nine = *Instant::parseISO8601("2026-12-16T09:00:00Z");

// Gives a clock time on the same day as nine. The text must have the form HH:MM, since the parse
// result is dereferenced without a check. Tests reach the day before with adding(-86400).
Instant at(const char* hhmm) { return *Instant::parseISO8601(std::string("2026-12-16T") + hhmm + ":00Z"); }

// Takes the length in minutes and stores it in seconds, so 30 becomes 1800. The calendar name is
// the same for each event, which is why the expected details end in "From Work."
CalendarEvent event(std::string id, std::string title, Instant start, TimeInterval minutes,
                    std::vector<std::string> people = {}) {
    CalendarEvent e;
    e.id = CalendarEventID(std::move(id));
    e.title = std::move(title);
    e.interval = DateInterval(start, minutes * 60);
    e.participants = std::move(people);
    e.calendarName = "Work";
    e.office = Office::chiefOfStaff();
    e.provenance = Provenance(Provenance::Source::connector(ConnectorID("apple.calendar")), nine, Freshness::live());
    return e;
}

// Runs for 24 * 60 minutes from midnight, so it covers the whole day that holds nine. The flag has
// to be set here because event() does not touch it.
CalendarEvent allDayEvent(std::string title) {
    auto e = event("d-" + title, std::move(title), utc.startOfDay(nine), 24 * 60);
    e.isAllDay = true;
    return e;
}

// Places the message a number of hours before nine. Fractions are allowed, so 1.5 gives 07:30. The
// age is also part of the id, so two messages in one conversation need different ages to get
// different ids.
SlackMessage message(std::string conversation, std::string author, TimeInterval hoursAgo, bool direct,
                     std::string text = "Can you look?") {
    SlackMessage m;
    m.id = CommunicationID("m-" + conversation + "-" + std::to_string(hoursAgo));
    m.conversationID = conversation;
    m.conversationName = "#" + conversation;
    m.isDirectMessage = direct;
    m.authorName = std::move(author);
    m.text = std::move(text);
    m.sentAt = nine.adding(-hoursAgo * 3600);
    m.office = Office::chiefOfStaff();
    return m;
}

// With no due time an action is neither due today nor late; the flag is then what brings it into
// the brief, as the task test shows.
NextAction action(std::string id, std::string title, std::optional<Instant> due, bool flagged = false) {
    NextAction a;
    a.id = TaskID(std::move(id));
    a.title = std::move(title);
    a.dueBy = due;
    a.isFlagged = flagged;
    a.office = Office::chiefOfStaff();
    return a;
}

// Returns a pointer into the brief, so the brief must outlive it, and it must not be called on a
// temporary whose item is used later. An id that is not there gives null.
const BriefItem* find(const DailyBrief& brief, const std::string& id) {
    for (const auto& item : brief.items)
        if (item.id.rawValue == id) return &item;
    return nullptr;
}

// Keeps the order of the brief, so comparing this list checks the arrangement as well as the
// contents.
std::vector<std::string> ids(const DailyBrief& brief) {
    std::vector<std::string> out;
    for (const auto& item : brief.items) out.push_back(item.id.rawValue);
    return out;
}

// The positions here are also the indexes that the failure test uses on sourceHealth: with all
// sources present, Calendar is 0, Slack 1, Tasks 2 and Email 3.
std::vector<std::string> healthNames(const DailyBrief& brief) {
    std::vector<std::string> out;
    for (const auto& h : brief.sourceHealth) out.push_back(h.sourceName);
    return out;
}

// One set of fakes that write to one log. The log has to stay above the fakes, because members are
// initialised in the order of declaration and the fakes take the pointer while they are made.
// Contacts and tasks are not given the log, so their use leaves no trace in it.
struct Sources {
    ReadLog log = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<FakeCalendar> calendar = std::make_shared<FakeCalendar>(log);
    std::shared_ptr<FakeSlack> slack = std::make_shared<FakeSlack>(log);
    std::shared_ptr<FakeEmail> email = std::make_shared<FakeEmail>(log);
    std::shared_ptr<FakePhotos> photos = std::make_shared<FakePhotos>(log);
    std::shared_ptr<FakeContacts> contacts = std::make_shared<FakeContacts>();
    std::shared_ptr<InMemoryTasks> tasks = std::make_shared<InMemoryTasks>();

    // Photos come before email in the constructor, but email is read before photos, so this
    // argument list says nothing about the order of the reads.
    DailyBriefBuilder all() const { return DailyBriefBuilder(calendar, slack, photos, email, contacts, tasks, utc); }
    // The empty pointers mean that these sources do not exist: they give neither items nor health
    // entries.
    DailyBriefBuilder calendarOnly() const { return DailyBriefBuilder(calendar, {}, {}, {}, {}, {}, utc); }
};

// ---- read order, assembly and degradations ------------------------------------

TEST(DailyBriefBuilderTest, ReadsEverySourceInTurnAndAssemblesItsItemsInThatOrder) {
    Sources s;
    s.calendar->eventsHeld = {event("ev#1", "Standup", at("09:30"), 30), allDayEvent("Holiday")};
    s.slack->waiting = {message("ops", "Ann", 2, true)};
    s.tasks->save(action("t1", "Send deck", at("17:00")));
    // Due yesterday, so it goes into task.backlog and the past-due sentence. It stays out of
    // dueToday, which is 1 for t1 alone.
    s.tasks->save(action("t0", "Old thing", at("08:00").adding(-86400)));
    // The empty subject leads to "No subject." below, and the '#' in the id is carried into the
    // item's id unchanged.
    s.email->waiting = {{"me#4", "Bo <bo@x.example>", "", std::nullopt}};
    s.photos->today = {nine, 2, {8}, 1};
    auto builder = s.all();
    const auto brief = builder.build(nine);

    // Week of calendar for the gatherer, then the day, then each source once.
    EXPECT_EQ(*s.log, (std::vector<std::string>{"calendar", "calendar", "slack", "email", "photos"}));
    EXPECT_EQ(ids(brief), (std::vector<std::string>{"ev#1", "calendar.allday.1797379200.0", "focus.1797415200.0",
                                                    "slack.ops", "task.t1", "task.backlog", "email.me#4",
                                                    "photos.today"}));
    EXPECT_EQ(healthNames(brief), (std::vector<std::string>{"Calendar", "Slack", "Tasks", "Email", "Photos", "Contacts"}));
    EXPECT_EQ(brief.date, utc.startOfDay(nine));
    EXPECT_EQ(brief.generatedAt, nine);
    EXPECT_EQ(find(brief, "email.me#4")->detail, "No subject.");
    EXPECT_EQ(find(brief, "photos.today")->detail, "1 of them recorded a place. Orvel counted them; it did not look at them.");
    ASSERT_TRUE(brief.highlights);
    EXPECT_EQ(brief.highlights->peopleWaiting, 2);  // one conversation and one mail
    EXPECT_EQ(brief.highlights->dueToday, 1);
    EXPECT_EQ(brief.highlights->focusMinutes, 480);  // 10:00 to 18:00
    EXPECT_EQ(brief.openingLine,
              "1 thing left today. Next is Standup at 9:30\u202FAM. 2 people are waiting on you. 1 task is past due.");
}

TEST(DailyBriefBuilderTest, WithOnlyTheCalendarTheBriefHoldsItsItemsAndOneHealthEntry) {
    Sources s;
    s.calendar->eventsHeld = {event("a", "Review", at("11:00"), 60), allDayEvent("Offsite")};
    const auto brief = s.calendarOnly().build(nine);
    // The review from 11:00 to 12:00 splits the day in two. The focus ids carry the start of each
    // window in epoch seconds: 1797411600 is 9:00 and 1797422400 is 12:00.
    EXPECT_EQ(ids(brief), (std::vector<std::string>{"a", "calendar.allday.1797379200.0", "focus.1797411600.0",
                                                    "focus.1797422400.0"}));
    EXPECT_EQ(find(brief, "focus.1797411600.0")->headline, "9:00\u202FAM \u2013 11:00\u202FAM");
    EXPECT_EQ(healthNames(brief), std::vector<std::string>{"Calendar"});
    // Highlights are still made without Slack, mail and tasks, and they hold zeros for what those
    // would have counted.
    EXPECT_EQ(brief.highlights->peopleWaiting, 0);
    EXPECT_EQ(brief.highlights->dueToday, 0);
}

// Runs the same full day once per case, with one source broken. A case checks that the health list
// has the expected entries, that items with the broken source's prefixes are gone, and that a
// failure sits on the named entry and on no other.
TEST(DailyBriefBuilderTest, AFailingSourceDegradesOnlyItsOwnPart) {
    struct Case {
        const char* name;
        std::function<void(Sources&)> breakIt;
        std::vector<std::string> health;
        std::vector<std::string> missingPrefixes;
        // The health entry that names the failure, and the error it names
        // (a source whose own report names none is given one).
        std::size_t failedEntry = 0;
        // Empty when no entry may carry a failure; failedEntry then plays no part.
        std::string named;
    };
    // A lost calendar takes the focus windows with it, since they are worked out from its events.
    // Unconfigured mail has no health entry at all, which moves Photos from index 4 to 3, while
    // mail that throws keeps its entry.
    const std::vector<Case> cases{
        {"calendar", [](Sources& s) { s.calendar->failure = "no access"; },
         {"Calendar", "Slack", "Tasks", "Email", "Photos", "Contacts"}, {"ev", "focus.", "calendar."}, 0, "no access"},
        {"slack", [](Sources& s) { s.slack->failure = "rate limited"; },
         {"Calendar", "Slack", "Tasks", "Email", "Photos", "Contacts"}, {"slack."}, 1, "rate limited"},
        {"tasks", [](Sources& s) { s.tasks->failWith("database is locked"); },
         {"Calendar", "Slack", "Tasks", "Email", "Photos", "Contacts"}, {"task."}, 2, "database is locked"},
        // A calendar never given access says so in its own report; that is
        // no failure to warn of.
        {"calendar not permitted",
         [](Sources& s) {
             s.calendar->notPermitted = true;
             // The fake does not derive its report from notPermitted, so the case has to set both
             // to act like a calendar without access.
             s.calendar->report.freshness = Freshness::unavailable("No calendar folder has been chosen yet.");
         },
         {"Calendar", "Slack", "Tasks", "Email", "Photos", "Contacts"}, {"ev", "focus.", "calendar."}},
        {"mail unconfigured", [](Sources& s) { s.email->configured = false; },
         {"Calendar", "Slack", "Tasks", "Photos", "Contacts"}, {"email."}},
        {"mail throws", [](Sources& s) { s.email->failure = "login refused"; },
         {"Calendar", "Slack", "Tasks", "Email", "Photos", "Contacts"}, {"email."}, 3, "login refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so that one broken source cannot carry over into the next case.
        Sources s;
        s.calendar->eventsHeld = {event("ev", "Standup", at("09:30"), 30)};
        s.slack->waiting = {message("ops", "Ann", 2, true)};
        s.tasks->save(action("t1", "Send deck", at("17:00")));
        s.email->waiting = {{"m1", "Bo", "Budget", std::nullopt}};
        c.breakIt(s);
        const auto brief = s.all().build(nine);
        EXPECT_EQ(healthNames(brief), c.health);
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. "ev" therefore does not catch "email.m1".
        for (const auto& item : brief.items)
            for (const auto& prefix : c.missingPrefixes) EXPECT_NE(item.id.rawValue.rfind(prefix, 0), 0u) << item.id.rawValue;
        // The loop above would also pass on a brief with no items, so this checks that the other
        // sources still gave theirs.
        EXPECT_FALSE(brief.items.empty());
        for (std::size_t i = 0; i < brief.sourceHealth.size(); ++i) {
            const auto& failure = brief.sourceHealth[i].activeFailure;
            if (c.named.empty() || i != c.failedEntry) {
                EXPECT_FALSE(failure) << brief.sourceHealth[i].sourceName;
                continue;
            }
            // An ASSERT ends the test when it fails, which keeps the lines below from
            // dereferencing an empty failure.
            ASSERT_TRUE(failure) << brief.sourceHealth[i].sourceName;
            EXPECT_EQ(failure->detail, c.named);
            EXPECT_FALSE(brief.sourceHealth[i].isHealthy());
        }
    }
    // A source that names its own failure keeps it.
    Sources named;
    named.email->failure = "login refused";
    named.email->report.activeFailure = OrvelFailure{.summary = "The mail server refused LOGIN."};
    // Index 3 is Email. Comparing the whole entry shows that the thrown "login refused" ends up in
    // no field of it.
    EXPECT_EQ(named.all().build(nine).sourceHealth[3], named.email->report);
    Sources s;
    // An unreadable task store gets an entry that is unavailable, with a summary in Orvel's own
    // words and no recovery action. The count of tasks due reads 0.
    s.tasks->failWith("database is locked");
    const auto brief = s.all().build(nine);
    const auto& tasks = brief.sourceHealth[2];
    EXPECT_EQ(tasks.freshness.kind(), Freshness::Case::unavailable);
    ASSERT_TRUE(tasks.activeFailure);
    EXPECT_EQ(tasks.activeFailure->summary, "Orvel could not read your task list.");
    EXPECT_FALSE(tasks.activeFailure->recoveryAction);
    EXPECT_EQ(brief.highlights->dueToday, 0);
}

// A rule store that throws does not stop build() and adds no health entry. The warning sits on the
// focus windows, because they are what depends on the length of the day. The review leaves two of
// them, 9:00 to 11:00 and 12:00 to 18:00.
TEST(DailyBriefBuilderTest, UnreadableRulesDegradeEveryFocusWindowAndNothingAfterHours) {
    Sources s;
    s.calendar->eventsHeld = {event("a", "Review", at("11:00"), 60)};
    auto builder = s.calendarOnly();
    builder.attach(std::shared_ptr<RuleRepository>(std::make_shared<FailingRules>()));
    const auto brief = builder.build(nine);
    int focus = 0;
    for (const auto& item : brief.items) {
        if (item.section != BriefSection::focusWindows) continue;
        ++focus;
        ASSERT_TRUE(item.degradation);
        EXPECT_EQ(item.degradation->summary, "Orvel could not read your rules, so today is the day it assumes.");
        EXPECT_TRUE(item.detail.ends_with("Inside the 8am\u20136pm day Orvel assumes until you write an office-hours "
                                          "rule in Settings \u203A Rules"));
    }
    // Without this count the loop would pass even if there were no focus windows to look at.
    EXPECT_EQ(focus, 2);
    EXPECT_EQ(healthNames(brief), std::vector<std::string>{"Calendar"});

    // At 19:00 the assumed day is over. No window is left to carry the warning, and no other item
    // takes it on.
    const auto evening = builder.build(at("19:00"));
    for (const auto& item : evening.items) EXPECT_FALSE(item.degradation);
    EXPECT_TRUE(evening.focusWindows.empty());
    EXPECT_EQ(evening.highlights->focusMinutes, 0);
}

// ---- item texts and levels ----------------------------------------------------

TEST(DailyBriefBuilderTest, CalendarItemsReadTheirTimingAndPeople) {
    struct Case {
        Instant start;
        TimeInterval minutes;
        // Up to three people are named in the detail. With four, the last one becomes "and 1
        // more".
        std::vector<std::string> people;
        // False means that the event must give no item, and the level and texts after it are then
        // not compared.
        bool isItem;
        InterruptionLevel level;
        std::string reason;
        std::string detail;
    };
    // Starts are measured from 9:00. A meeting that ends at exactly 9:00 still counts as happening
    // now, while the same one a second earlier ends at 8:59:59 and gives no item. A start exactly
    // one hour away is important and one 30 seconds later is routine, so the level does not rest
    // on minutes with the seconds dropped. The text does drop them: 30 minutes and 59 seconds
    // reads "Starts in 30 minutes."
    const std::vector<Case> cases{
        {at("08:00"), 60, {}, true, InterruptionLevel::important, "Happening now.", "8:00\u202FAM, 60 min. From Work."},
        {at("08:00").adding(-1), 60, {}, false, {}, {}, {}},
        {at("10:00"), 30, {"Ann", "Bo", "Cy"}, true, InterruptionLevel::important, "Starts in under two hours.",
         "10:00\u202FAM, 30 min. With Ann, Bo, Cy. From Work."},
        {at("10:00").adding(30), 30, {"Ann", "Bo", "Cy", "Di"}, true, InterruptionLevel::routine,
         "Starts in under two hours.", "10:00\u202FAM, 30 min. With Ann, Bo, Cy and 1 more. From Work."},
        {at("09:30").adding(59), 30, {}, true, InterruptionLevel::important, "Starts in 30 minutes.",
         "9:30\u202FAM, 30 min. From Work."},
        {at("14:00"), 45, {}, true, InterruptionLevel::routine, "On today's calendar.", "2:00\u202FPM, 45 min. From Work."},
    };
    for (const auto& c : cases) {
        Sources s;
        s.calendar->eventsHeld = {event("x", "Meeting", c.start, c.minutes, c.people)};
        const auto brief = s.calendarOnly().build(nine);
        const auto* item = find(brief, "x");
        SCOPED_TRACE(c.detail);
        // Compares presence with what the case wants, so null passes only where no item is
        // expected. The next line then skips the field checks for that case.
        ASSERT_EQ(item != nullptr, c.isItem);
        if (!item) continue;
        EXPECT_EQ(item->assignedLevel, c.level);
        EXPECT_EQ(item->rationale.summary, c.reason);
        EXPECT_EQ(item->detail, c.detail);
        EXPECT_EQ(item->section, BriefSection::mattersToday);
        EXPECT_TRUE(item->rationale.assessment);
    }
}

// A single entry keeps its own title and matters today. Several are folded into one item that
// shows their number and can wait.
TEST(DailyBriefBuilderTest, AllDayEventsBecomeOneItem) {
    Sources s;
    s.calendar->eventsHeld = {allDayEvent("Offsite")};
    auto one = s.calendarOnly().build(nine);
    EXPECT_EQ(one.items[0].headline, "Offsite");
    EXPECT_EQ(one.items[0].section, BriefSection::mattersToday);
    EXPECT_EQ(one.items[0].rationale.summary, "On today's calendar, all day.");

    s.calendar->eventsHeld.clear();
    for (auto t : {"A", "B", "C", "D", "E", "F"}) s.calendar->eventsHeld.push_back(allDayEvent(t));
    // One restricted entry among the six is enough to make the combined item restricted, since
    // that item shows titles from several entries.
    s.calendar->eventsHeld[3].sensitivity = Sensitivity::restricted;
    auto six = s.calendarOnly().build(nine);
    EXPECT_EQ(six.items[0].headline, "6 all-day entries");
    EXPECT_EQ(six.items[0].section, BriefSection::canWait);
    // Four titles are written out and the rest are counted, here 6 - 4 = 2.
    EXPECT_EQ(six.items[0].detail, "A \u00B7 B \u00B7 C \u00B7 D \u00B7 and 2 more");
    EXPECT_EQ(six.items[0].sensitivity, Sensitivity::restricted);
    EXPECT_EQ(six.highlights->meetingsLeft, 0);
    // A calendar with no events gives "Nothing on the calendar today." instead. All-day entries
    // are not meetings left, but they do keep the day from reading as empty.
    EXPECT_EQ(six.openingLine, "Nothing left on the calendar today.");
}

TEST(DailyBriefBuilderTest, SlackConversationsBecomeOneItemEachSortedByHeadline) {
    Sources s;
    // Three of these belong to the conversation "ann" and are 30, 29 and 31 hours old, so the
    // oldest has to be found by its time and not by its place. It was sent at 2:00 the day before;
    // its text is quoted and the other two are only counted.
    s.slack->waiting = {message("zed", "Zed", 30, false), message("ann", "Ann", 30, true),
                        message("low", "ann", 80, false), message("ann", "Ann", 29, true),
                        message("ann", "Ann", 31, true, "first")};
    // 180 characters is the longest text quoted in full. The next message has 181, so it is cut to
    // 180 and ends in an ellipsis.
    s.slack->waiting.push_back(message("long", "Mo", 1.5, true, std::string(180, 'x')));
    s.slack->waiting.push_back(message("longer", "Mu", 0.5, true, std::string(181, 'y')));
    DailyBriefBuilder builder({}, s.slack, {}, {}, {}, {}, utc);
    const auto brief = builder.build(nine);
    std::vector<std::string> headlines;
    for (const auto& item : brief.items) headlines.push_back(item.headline);
    // The sort puts capitals before small letters, so "Zed" comes ahead of "ann".
    EXPECT_EQ(headlines, (std::vector<std::string>{"Ann is waiting on you", "Mo is waiting on you",
                                                   "Mu is waiting on you", "Zed mentioned you in #zed",
                                                   "ann mentioned you in #low"}));
    const auto* ann = find(brief, "slack.ann");
    EXPECT_EQ(ann->detail, "2:00\u202FAM \u2014 \"first\" 2 more messages since.");
    EXPECT_EQ(ann->assignedLevel, InterruptionLevel::important);  // a direct message a day old
    // Ages are cut to whole units: 31 hours is 1 day, and 1.5 hours is 1 hour further down. Half
    // an hour gives no age in the sentence at all.
    EXPECT_EQ(ann->rationale.summary, "A direct message 1 days ago, and you have not replied.");
    EXPECT_EQ(find(brief, "slack.zed")->assignedLevel, InterruptionLevel::routine);
    EXPECT_EQ(find(brief, "slack.low")->assignedLevel, InterruptionLevel::important);  // 72 hours and more
    EXPECT_EQ(find(brief, "slack.long")->detail, "7:30\u202FAM \u2014 \"" + std::string(180, 'x') + "\"");
    EXPECT_EQ(find(brief, "slack.long")->rationale.summary, "A direct message 1 hours ago, and you have not replied.");
    EXPECT_EQ(find(brief, "slack.longer")->detail, "8:30\u202FAM \u2014 \"" + std::string(180, 'y') + "\u2026\"");
    EXPECT_EQ(find(brief, "slack.longer")->rationale.summary, "A direct message, and you have not replied.");
    // Counts conversations and not messages: the seven messages belong to five conversations.
    EXPECT_EQ(brief.highlights->peopleWaiting, 5);
}

// Now is 9:00, so the tasks due at 8:30 and 8:40 today are as much past due as the one from
// yesterday. All three are folded into one backlog item, while the task due at 17:00 and the
// flagged one get items of their own.
TEST(DailyBriefBuilderTest, TasksDueFlaggedAndOverdue) {
    Sources s;
    auto due = action("d", "Sign lease", at("17:00"));
    due.tags = {"a", "b"};
    due.estimatedMinutes = 20;
    s.tasks->save(due);
    s.tasks->save(action("f", "Sketch plan", std::nullopt, true));
    s.tasks->save(action("o1", "File taxes", at("08:00").adding(-86400)));
    auto restricted = action("o2", "Renew visa", at("08:30"));
    restricted.sensitivity = Sensitivity::restricted;
    s.tasks->save(restricted);
    s.tasks->save(action("o3", "Old", at("08:40")));
    DailyBriefBuilder builder({}, {}, {}, {}, {}, s.tasks, utc);
    const auto brief = builder.build(nine);
    const auto* d = find(brief, "task.d");
    EXPECT_EQ(d->assignedLevel, InterruptionLevel::important);
    EXPECT_EQ(d->detail, "Tagged a, b. About 20 minutes.");
    EXPECT_EQ(d->rationale.summary, "It is due today.");
    EXPECT_EQ(d->relatedObjects[0].kind, OrvelReference::Kind::task);
    const auto* f = find(brief, "task.f");
    EXPECT_EQ(f->assignedLevel, InterruptionLevel::routine);
    EXPECT_EQ(f->rationale.summary, "You flagged it, and nothing is blocking it.");
    const auto* backlog = find(brief, "task.backlog");
    EXPECT_EQ(backlog->headline, "3 tasks past due");
    // "File taxes" was due 25 hours ago, which is one whole day. The restricted task is not named
    // here, yet it makes the whole item restricted.
    EXPECT_EQ(backlog->detail, "Oldest is 1 day late: File taxes. The full picture is in Projects & Tasks.");
    EXPECT_EQ(backlog->sensitivity, Sensitivity::restricted);
    // This builder has no calendar at all, and the sentence is the same as for an empty one.
    EXPECT_EQ(brief.openingLine, "Nothing on the calendar today. 3 tasks are past due.");
}

// ---- corrections, highlights and the opening line ------------------------------

OrvelEvent promotion(const std::string& itemID, Instant when) {
    // The event comes from the item's own overriding(), so the journal entry has the form that a
    // correction of a brief item produces, and the test need not spell that form out.
    BriefItem item;
    item.id = BriefItemID(itemID);
    item.headline = "Weekly sync";
    item.assignedLevel = InterruptionLevel::routine;
    return item.overriding(InterruptionLevel::important, OrvelActor::user(), when).event;
}

TEST(DailyBriefBuilderTest, CorrectionsOfOneOccurrenceLiftTheNextOccurrence) {
    Sources s;
    // Both meetings have the same number after the '#', but the journal holds corrections for E
    // alone. E#456 was not corrected itself; what links it to E#123 and E#124 is the part before
    // the '#'. At six hours away, both are routine until the journal is attached.
    s.calendar->eventsHeld = {event("E#456", "Weekly sync", at("15:00"), 30), event("F#456", "Other", at("15:00"), 30)};
    auto journal = std::make_shared<InMemoryJournal>(
        std::vector<OrvelEvent>{promotion("E#123", nine.adding(-3600)), promotion("E#124", nine.adding(-7200))});
    auto builder = s.calendarOnly();
    const auto before = builder.build(nine);
    EXPECT_EQ(find(before, "E#456")->assignedLevel, InterruptionLevel::routine);
    builder.attach(nullptr, journal);
    const auto after = builder.build(nine);
    const auto* lifted = find(after, "E#456");
    EXPECT_EQ(lifted->assignedLevel, InterruptionLevel::important);
    // A lifted item carries a reason for its level. F, whose level stands, has none.
    EXPECT_TRUE(lifted->levelReason);
    EXPECT_EQ(find(after, "F#456")->assignedLevel, InterruptionLevel::routine);
    EXPECT_FALSE(find(after, "F#456")->levelReason);
}

// The key drops a final '#' followed by digits, so the occurrences of one series share a key. Only
// the last such part goes: "a#1#2" becomes "a#1". If nothing, or something other than digits,
// follows the '#', the id stays whole. Digits of other scripts count as well, here Arabic-Indic
// and Devanagari ones.
TEST(DailyBriefBuilderTest, CorrectionKeys) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"abc#1742", "abc"}, {"a#1#2", "a#1"},  {"abc#", "abc#"},          {"abc#12x", "abc#12x"},
        {"abc", "abc"},      {"slack.c9", "slack.c9"}, {"ev#\u0661\u0662\u0663", "ev"}, {"ev#\u0968\u0966", "ev"},
    };
    for (const auto& [id, key] : cases) EXPECT_EQ(MatteringGatherer::correctionKey(id), key) << id;
}

// The tests vary the id, the name and the standing and keep the rest fixed. The key is made from
// the name, so two records with the same name also get the same key.
Person person(std::string id, std::string name, std::optional<StatedStanding> standing) {
    return Person(PersonID(std::move(id)), PersonChannel::calendar, "k-" + name, name, {}, {Office::chiefOfStaff()},
                  Sensitivity::internal, std::move(standing), std::nullopt, std::nullopt, std::nullopt, std::nullopt, {},
                  nine, nine, Provenance(Provenance::Source::connector(ConnectorID("apple.calendar")), nine,
                                         Freshness::live()));
}

TEST(DailyBriefBuilderTest, StatedPeopleAreFoundByTheirFullNameOnly) {
    const StatedStanding founder{std::string("co-founder"), Significance::defining, nine};
    // Two people are called Bo Park and only one has a standing, but the name alone cannot tell
    // them apart, so it finds neither. The standing of Cy Diaz has nothing in it and counts as
    // none.
    InMemoryPeople people({person("p1", "Ann Lee", founder), person("p2", "Bo Park", founder),
                           person("p3", "Bo Park", std::nullopt), person("p4", "Cy Diaz", StatedStanding{})});
    const auto g = MatteringGatherer::gather(OfficeDirectory::builtInsOnly(), &people, nullptr, nullptr, {}, nullptr,
                                             nine, utc);
    // Letter case is ignored, so "Ann Lee" and "ann lee" both find p1. The result is not reduced
    // to one entry per person.
    const auto found = g.people({"Ann Lee", "ann lee", "Ann", "Bo Park", "Cy Diaz", "Nobody"});
    ASSERT_EQ(found.size(), 2u);  // twice Ann; a first name alone, an ambiguous name and no standing give nothing
    EXPECT_EQ(found[0].name, "Ann Lee");
    EXPECT_EQ(found[0].standing, founder);
    // The same answers as the directory's own lookup.
    for (const auto& name : {"Ann Lee", "Ann", "Bo Park", "Lee Ann"})
        EXPECT_EQ(g.entryNamed(name).has_value(), PersonDirectory::entry(name, g.directory).has_value()) << name;
}

// The indexed look-up against the directory's own walk, over generated
// names: accents, repeated words, one-word names, names of many words,
// joined records and names found twice.
TEST(DailyBriefBuilderTest, TheIndexedNameLookUpAnswersAsTheDirectoryWalk) {
    // The fixed seed repeats the same names on one standard library. What uniform_int_distribution
    // returns is left to the library, however, so the totals at the end are checked against wide
    // bounds and not exact numbers.
    std::mt19937 random(52);
    const std::vector<std::string> given{"Ann", "Bo", "José", "Jose", "Cy", "Ida", "Ann-Bo"};
    const std::vector<std::string> family{"Lee", "Park", "Núñez", "Nunez", "Diaz", "Ng"};
    auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    auto name = [&] {
        // 4 and 5 both reach the default case, so about a third of the names are a plain first and
        // last name. Case 3 gives names of eight words.
        switch (random() % 6) {
            case 0: return pick(given);
            case 1: return pick(given) + " " + pick(given) + " " + pick(family);
            case 2: return pick(given) + " " + pick(given);
            case 3: return pick(given) + " a b c d e f " + pick(family);
            default: return pick(given) + " " + pick(family);
        }
    };
    std::vector<Person> records;
    for (int i = 0; i < 150; ++i) {
        records.push_back(person("p" + std::to_string(i), name(), std::nullopt));
        // Joins each fifth record to the one before it, so p4 points to p3. The record pointed to
        // is not joined itself, so no chains arise.
        if (i % 5 == 4) records.back().mergedInto = PersonID("p" + std::to_string(i - 1));
    }
    InMemoryPeople people(records);
    const auto g = MatteringGatherer::gather(OfficeDirectory::builtInsOnly(), &people, nullptr, nullptr, {}, nullptr,
                                             nine, utc);
    int found = 0;
    for (int i = 0; i < 500; ++i) {
        const auto wanted = name();
        const auto indexed = g.entryNamed(wanted);
        // The walk over the same directory is the yardstick. Both must agree on whether there is a
        // match and, if so, on whose it is.
        const auto walked = PersonDirectory::entry(wanted, g.directory);
        ASSERT_EQ(indexed.has_value(), walked.has_value()) << wanted;
        if (indexed) EXPECT_EQ(indexed->id(), walked->id()) << wanted;
        found += indexed.has_value();
    }
    EXPECT_GT(found, 10);  // some names are found, some are ambiguous or unknown
    EXPECT_LT(found, 480);
}

TEST(DailyBriefBuilderTest, HighlightsPreferTheNextUnstartedMeetingWhileTheLineNamesTheEarliest) {
    Sources s;
    // Seen from 9:15, Board runs until 10:00 and Standup begins in 15 minutes. Both count as left.
    // The highlights show Standup as next because it has not begun, while the opening line names
    // Board because it starts first.
    s.calendar->eventsHeld = {event("a", "Board", at("09:00"), 60, {"Ann Lee", "Bo", "Cy"}),
                              event("b", "Standup", at("09:30"), 15, {"Ann Lee", "Bo", "Cy"})};
    s.calendar->eventsHeld[1].location = "Room 4";
    const auto brief = s.calendarOnly().build(at("09:15"));
    const auto& h = *brief.highlights;
    EXPECT_EQ(h.meetingsLeft, 2);
    EXPECT_EQ(h.nextTitle, "Standup");
    EXPECT_EQ(h.nextAt, at("09:30"));
    // The highlights name two people and turn the third into "+1", whereas an item's detail has
    // room for three names.
    EXPECT_EQ(h.nextDetail, "15 min \u00B7 Room 4 \u00B7 with Ann Lee, Bo +1");
    EXPECT_EQ(brief.openingLine, "2 things left today. Next is Board at 9:00\u202FAM.");

    Sources none;
    EXPECT_EQ(none.calendarOnly().build(nine).openingLine, "Nothing on the calendar today.");
}

// A calendar that could not be read (its folder gone, say) is not an empty
// day: the opening line says it could not be read. One never given access
// says why on its own line, and its day reads as the empty one.
TEST(DailyBriefBuilderTest, ACalendarThatCouldNotBeReadIsNotShownAsAnEmptyDay) {
    // Here the read throws a plain runtime_error; below it throws the calendar's own not-permitted
    // error. The report stays live in both, so the kind of error is what changes the sentence.
    Sources broken;
    broken.calendar->failure = "The calendar folder you chose is gone.";
    broken.tasks->save(action("o1", "Old", at("08:40").adding(-86400)));
    EXPECT_EQ(DailyBriefBuilder(broken.calendar, {}, {}, {}, {}, broken.tasks, utc).build(nine).openingLine,
              "Orvel could not read the calendar, so it cannot say what today holds. 1 task is past due.");
    Sources never;
    never.calendar->notPermitted = true;
    EXPECT_EQ(never.calendarOnly().build(nine).openingLine, "Nothing on the calendar today.");
}

TEST(DailyBriefBuilderTest, FocusWindowsNameTheLongestAndTheRuleThatSetsTheDay) {
    Sources s;
    // B lasts 345 minutes, from 12:15 to 18:00, so nothing is left at the end of the day. The gaps
    // are 9:00 to 10:30 and 11:30 to 12:15, which makes 90 + 45 = 135 minutes.
    s.calendar->eventsHeld = {event("a", "A", at("10:30"), 60), event("b", "B", at("12:15"), 345)};
    auto rules = std::make_shared<InMemoryRules>();
    Rule hours;
    hours.statement = "I work nine to six";
    // The assumed day ends at 18:00 too, so the lengths of the windows would not show that the
    // rule was used. The detail text and the reference to the rule do.
    hours.terms = RuleTerms::officeHours(*RuleWindow::fromHours(9, 18));
    rules->save(hours);
    auto builder = s.calendarOnly();
    builder.attach(std::shared_ptr<RuleRepository>(rules));
    const auto brief = builder.build(nine);
    // These point into brief.items, so brief must stay alive and unchanged while they are used.
    std::vector<const BriefItem*> focus;
    for (const auto& item : brief.items)
        if (item.section == BriefSection::focusWindows) focus.push_back(&item);
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0]->rationale.summary, "The longest uninterrupted block left today.");  // 90 minutes
    EXPECT_EQ(focus[1]->rationale.summary, "Nothing is scheduled against it.");            // 45 minutes
    EXPECT_EQ(focus[1]->detail,
              "45 minutes with nothing scheduled against it. Your rule sets the day: \u201CI work nine to six\u201D");
    ASSERT_EQ(focus[0]->relatedObjects.size(), 1u);
    EXPECT_EQ(focus[0]->relatedObjects[0].kind, OrvelReference::Kind::rule);
    EXPECT_EQ(brief.highlights->focusMinutes, 135);
}

}  // namespace
}  // namespace orvel::testing
