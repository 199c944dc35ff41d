/*
 * Checks meeting preparation in three stages: choosing the next meeting and gathering a dossier on
 * it, refreshing that dossier on a timer, and wording it for the journal and the card. The builder
 * tests supply source functions and in-memory stores and ask with a fixed instant. The model tests
 * put a lambda in the builder's place; a pulse from the scheduler queues a load on the executor,
 * and nothing is built until the test runs that queue. The last tests fill in dossiers by hand, so
 * the wording does not depend on how they were gathered.
 */
#include <gtest/gtest.h>

#include "OrvelUI/Today/MeetingPrepBuilder.h"
#include "OrvelUI/Today/MeetingPrepCardPresenter.h"
#include "OrvelUI/Today/MeetingPrepModel.h"
#include "Support/InMemoryMemory.h"
#include "Support/InMemoryTasks.h"
#include "Support/RecordSamples.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {
namespace {

const Instant nine = *Instant::parseISO8601("2026-12-16T09:00:00Z");

// startsIn counts seconds from 09:00 and may be negative, while minutes is the length: -600 with
// 30 gives 08:50 to 09:20.
CalendarEvent meeting(const std::string& id, double startsIn, double minutes = 30,
                      std::vector<std::string> participants = {"Ana Ruiz"}, bool allDay = false) {
    CalendarEvent e;
    e.id = CalendarEventID(id);
    e.title = "Meeting " + id;
    e.interval = DateInterval(nine + startsIn, minutes * 60);
    e.isAllDay = allDay;
    e.participants = std::move(participants);
    return e;
}

MeetingPrepBuilder builderOver(std::vector<CalendarEvent> events) {
    MeetingPrepSources s;
    // Ignores the window it is asked for and returns the whole list, so turning a meeting down is
    // left to the builder.
    s.events = [events](Instant, Instant, Instant) { return events; };
    return MeetingPrepBuilder(s, Calendar("UTC", "en_US"));
}

// Both edges are tried to the second: a start 900 s ahead counts and 901 does not, and a meeting
// from 08:30 to 09:00 is over at 09:00. One under way still qualifies. For equal starts the list
// order decides, not the id, so b wins over a.
TEST(MeetingPrepBuilder, ChoosesTheEarliestQualifyingMeetingWithin900Seconds) {
    struct Case {
        const char* name;
        std::vector<CalendarEvent> events;
        std::optional<std::string> chosen;
    } cases[] = {
        {"exactly 900 s ahead", {meeting("a", 900)}, "a"},
        {"901 s ahead", {meeting("a", 901)}, std::nullopt},
        {"under way", {meeting("a", -600, 30)}, "a"},
        {"ended exactly now", {meeting("a", -1800, 30)}, std::nullopt},
        {"all-day", {meeting("a", 0, 30, {"Ana Ruiz"}, true)}, std::nullopt},
        {"no readable participant", {meeting("a", 0, 30, {})}, std::nullopt},
        {"equal starts: the first listed", {meeting("b", 300), meeting("a", 300)}, "b"},
        {"earliest start", {meeting("b", 600), meeting("a", 300)}, "a"},
    };
    for (const auto& c : cases) {
        auto d = builderOver(c.events).next(nine);
        EXPECT_EQ(d ? std::optional(d->event.id.rawValue) : std::nullopt, c.chosen) << c.name;
        if (d) EXPECT_EQ(d->assembledAt, nine);
    }
    // A calendar that throws yields no dossier; the exception must not leave next().
    MeetingPrepSources failing;
    failing.events = [](Instant, Instant, Instant) -> std::vector<CalendarEvent> { throw std::runtime_error("no"); };
    EXPECT_FALSE(MeetingPrepBuilder(failing, Calendar("UTC", "en_US")).next(nine));
}

// A builder over one meeting, from a calendar that answers only for the
// window asked of it (start included, end left out), as the real source does.
MeetingPrepBuilder builderOverWindowed(Instant start) {
    CalendarEvent e;
    e.id = CalendarEventID("late");
    e.title = "Late call";
    e.interval = DateInterval(start, 1800);
    e.participants = {"Ana Ruiz"};
    MeetingPrepSources s;
    s.events = [e](Instant from, Instant to, Instant) {
        std::vector<CalendarEvent> out;
        // A meeting that begins exactly at the window's end is left out. At 23:45 a query that
        // stopped at now + 900 s would miss the one at 00:00, so the builder has to ask for a
        // little more than its horizon.
        if (e.interval.start < to && e.interval.end() > from) out.push_back(e);
        return out;
    };
    return MeetingPrepBuilder(s, Calendar("UTC", "en_US"));
}

// Late in the evening a meeting within the horizon lies in tomorrow, and it
// is still the one to prepare, up to and including exactly 900 s ahead.
TEST(MeetingPrepBuilder, AMeetingJustPastMidnightIsPreparedBeforeIt) {
    struct Case {
        const char* now;
        double startsIn;
        bool prepared;
    } cases[] = {
        {"2026-12-16T23:55:00Z", 600, true},    // a meeting at 00:05
        {"2026-12-16T23:45:00Z", 1200, false},  // twenty minutes ahead: beyond the horizon
        {"2026-12-16T23:55:00Z", 900, true},    // exactly the horizon, at 00:10
        {"2026-12-16T23:45:00Z", 900, true},    // exactly the horizon, at midnight itself
        {"2026-12-16T23:55:00Z", 901, false},   // one second beyond it
    };
    for (const auto& c : cases) {
        const Instant now = *Instant::parseISO8601(c.now);
        auto builder = builderOverWindowed(now + c.startsIn);
        EXPECT_EQ(builder.next(now).has_value(), c.prepared) << c.now << " + " << c.startsIn << " s";
        // The cases all start at midnight or later, so looking past midnight for the next meeting
        // must not widen the day's list.
        EXPECT_TRUE(builder.meetingsToday(now).empty()) << "today's list stays today's";
    }
}

TEST(MeetingPrepBuilder, MatchesWaitingMessagesAndKeepsSixCommitmentsAndNoSubjectMail) {
    MeetingPrepSources s;
    // Ana is given by first name alone and Ben Ode in full, so the message from Ana Ruiz makes the
    // weaker match and the mail from Ben Ode the full one.
    s.events = [](Instant, Instant, Instant) { return std::vector{meeting("a", 300, 30, {"Ana", "Ben Ode"})}; };
    s.slackWaiting = [](Instant, Instant) {
        SlackMessage m;
        m.id = CommunicationID("1");
        m.authorName = "Ana Ruiz";
        m.conversationName = "#design";
        m.text = "Can you look?";
        m.sentAt = nine - 3600;
        return std::vector{m};
    };
    s.emailConfigured = [] { return true; };
    s.emailWaiting = [](Instant, Instant) { return std::vector{MeetingPrepMail{"u#7", "Ben Ode", "", std::nullopt}}; };
    auto builder = MeetingPrepBuilder(s, Calendar("UTC", "en_US"));
    auto tasks = std::make_shared<InMemoryTasks>();
    // The titles all name Ben Ode. Even tasks are due in 10 - i days: t6 in 4, t4 in 6, t2 in 8,
    // t0 in 10. Those four come first, which leaves two of the six places for undated ones.
    for (int i = 0; i < 8; ++i) {
        NextAction a;
        a.id = TaskID("t" + std::to_string(i));
        a.title = "Send Ben Ode draft " + std::to_string(i);
        if (i % 2 == 0) a.dueBy = nine + (10 - i) * 86400.0;
        tasks->save(a);
    }
    builder.attach(tasks, nullptr);
    auto d = *builder.next(nine);
    ASSERT_EQ(d.people.size(), 2u);
    EXPECT_EQ(d.people[0].match, NameMatch::firstNameOnly);
    ASSERT_EQ(d.people[0].waiting.size(), 1u);
    EXPECT_EQ(d.people[0].waiting[0].id, "slack.1");
    ASSERT_EQ(d.people[1].waiting.size(), 1u);
    EXPECT_EQ(d.people[1].waiting[0].id, "email.u#7");
    EXPECT_EQ(d.people[1].waiting[0].context, "No subject");
    EXPECT_EQ(d.people[1].waiting[0].sensitivity, Sensitivity::restricted);
    EXPECT_EQ(d.people[1].match, NameMatch::fullName);
    ASSERT_EQ(d.commitments.size(), 6u);
    EXPECT_EQ(d.commitments[0].id.rawValue, "t6");  // the earliest due first, undated after dated
    EXPECT_EQ(d.commitments[3].id.rawValue, "t0");
    EXPECT_FALSE(d.commitments[4].dueBy);
}

TEST(MeetingPrepBuilder, MemoryAboutAParticipantIsFoundByAnyLabelledReference) {
    auto builder = builderOver({meeting("a", 300, 30, {"Ana Ruiz"})});
    auto memory = std::make_shared<InMemoryMemory>();
    struct Case {
        const char* title;
        std::vector<OrvelReference> related;
        bool kept;
    } cases[] = {
        {"labelled first", {OrvelReference::person(PersonID("P-1"), std::string("Ana Ruiz"))}, true},
        {"after an unlabelled one",
         {OrvelReference(OrvelReference::Kind::project, "X-1"),
          OrvelReference::person(PersonID("P-2"), std::string("Ana Ruiz"))},
         true},
        {"nobody of the meeting", {OrvelReference::person(PersonID("P-3"), std::string("Ben Ode"))}, false},
    };
    for (const auto& c : cases) {
        // Neither title nor text names Ana, so a record can be kept only through its references.
        // The two kept ones have different person ids: the label decides, and the search has to go
        // on past the project reference that has none.
        auto record = sampleFact(c.title, "unrelated");
        record.relatedObjects = c.related;
        memory->save(record);
    }
    builder.attach(nullptr, memory);
    const auto d = *builder.next(nine);
    std::set<std::string> kept;
    for (const auto& m : d.memory) kept.insert(m.title);
    EXPECT_EQ(kept, (std::set<std::string>{"labelled first", "after an unlabelled one"}));
}

// upcoming is read when a load runs, not when it is queued, so a test can swap the meeting between
// pulses. model comes last because its lambdas use the members above it.
struct MeetingPrepModelFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(nine);
    std::vector<OrvelEvent> journal;
    std::optional<CalendarEvent> upcoming = meeting("a", 600);
    int builds = 0;
    MeetingPrepModel model{[this](Instant now) -> std::optional<MeetingDossier> {
                               ++builds;
                               if (!upcoming || !(upcoming->interval.end() > now)) return std::nullopt;
                               MeetingDossier d;
                               d.event = *upcoming;
                               d.people = {DossierPerson{.name = "Ana Ruiz"}};
                               d.assembledAt = now;
                               return d;
                           },
                           [this](const OrvelEvent& e) { journal.push_back(e); }, executor, scheduler, scheduler};
};

TEST_F(MeetingPrepModelFixture, PulsesEvery180SecondsAndJournalsEachMeetingOnce) {
    // Only the first start queues a load; the repeat and the refresh find it pending, so running
    // the queue makes one build.
    model.start();
    model.start();
    model.refresh(nine);  // one is loading: dropped
    executor->runAll();
    EXPECT_EQ(builds, 1);
    ASSERT_TRUE(model.dossier());
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].audit->action, "meeting.prepared");
    EXPECT_EQ(journal[0].audit->result, "1 attendee(s), 0 open item(s)");
    EXPECT_EQ(journal[0].summary, "Prepared for \u201CMeeting a\u201D \u2014 1 attendee. Nothing on file for anyone in the room.");

    scheduler->advance(180);
    executor->runAll();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(journal.size(), 1u);  // the same meeting again

    upcoming = meeting("b", 900);
    scheduler->advance(180);
    executor->runAll();
    EXPECT_EQ(journal.size(), 2u);

    // With no meeting left the dossier is cleared, not kept from the last load, and an empty load
    // writes no entry.
    upcoming.reset();
    scheduler->advance(180);
    executor->runAll();
    EXPECT_FALSE(model.dossier());
    EXPECT_EQ(journal.size(), 2u);

    model.stop();
    // 600 s would cover three pulses, at 180, 360 and 540; none may queue a load once stopped.
    scheduler->advance(600);
    EXPECT_EQ(executor->pending(), 0u);
}

TEST(MeetingPrepSummary, CountsPeopleWaitingAndOpenItems) {
    MeetingDossier d;
    d.event.title = "Budget review";
    WaitingMessage w;
    // Two of the three have a message each, and the single commitment takes the singular. With
    // something on file, the sentence about nothing drops out.
    d.people = {DossierPerson{.name = "A", .waiting = {w}}, DossierPerson{.name = "B", .waiting = {w}},
                DossierPerson{.name = "C"}};
    d.commitments = {NextAction{}};
    EXPECT_EQ(MeetingPrepModel::preparedSummary(d),
              "Prepared for \u201CBudget review\u201D \u2014 3 attendees, 2 waiting on a reply, 1 open item.");
}

TEST(MeetingPrepCard, TimeLabelsExcerptsAndChips) {
    const Calendar utc("UTC", "en_US");
    MeetingDossier d;
    // 899 s is rounded down to 14 whole minutes. By the same count 59 s is none, so the label
    // already says under way just before the start.
    d.event = meeting("a", 14 * 60 + 59);
    d.assembledAt = nine;
    EXPECT_EQ(meetingPrepTimeLabel(d), "in 14 min");
    d.event.interval.start = nine + 59;
    EXPECT_EQ(meetingPrepTimeLabel(d), "under way");

    WaitingMessage m;
    m.medium = WaitingMessage::Medium::email;
    m.context = "No subject";
    EXPECT_EQ(meetingPrepMessageLine(m, utc), "Email \u00B7 No subject");
    m.medium = WaitingMessage::Medium::slack;
    m.context = "#design";
    // 140 graphemes stay whole; 141 are cut to 140 and "…". A flag counts once.
    const std::string flag = "\U0001F1EC\U0001F1E7";
    // Each flag is two code points and eight UTF-8 bytes, so 140 of them make 280 code points and
    // 1120 bytes; a limit counted in either would cut this text.
    std::string exact;
    for (int i = 0; i < 140; ++i) exact += flag;
    m.excerpt = exact;
    EXPECT_EQ(meetingPrepMessageLine(m, utc), "Slack \u00B7 #design \u2014 \u201C" + exact + "\u201D");
    m.excerpt = exact + "x";
    EXPECT_EQ(meetingPrepMessageLine(m, utc), "Slack \u00B7 #design \u2014 \u201C" + exact + "\u2026\u201D");

    d.people = {DossierPerson{.name = "Ana", .waiting = {m}, .match = NameMatch::firstNameOnly},
                DossierPerson{.name = "Ben"}};
    NextAction late;
    late.title = "Late";
    late.dueBy = nine - 86400;
    d.commitments = {late};
    auto card = presentMeetingPrepCard(d, OfficeDirectory::builtInsOnly(), true, utc);
    ASSERT_EQ(card.people.size(), 2u);
    ASSERT_EQ(card.people[0].chips.size(), 2u);
    // Ana has a waiting message and a first-name match, so she gets two chips in that order; Ben
    // has neither and gets none.
    EXPECT_EQ(card.people[0].chips[0], (ChipState{"waiting on you", PaletteToken::caution, true}));
    EXPECT_EQ(card.people[0].chips[1].text, "matched by first name");
    EXPECT_TRUE(card.people[1].chips.empty());
    EXPECT_TRUE(card.open[0].isOverdue);
    // The message and the commitment count as something on file, even with the memory list empty.
    EXPECT_FALSE(card.nothingOnFile);
    EXPECT_TRUE(card.memory.empty());
}

}  // namespace
}  // namespace orvel::testing
