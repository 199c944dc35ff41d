/*
 * Checks how signals are gathered into a brief, read by an engine, journaled, held as proposals
 * and put on screen. The builder tests call the builder directly over in-memory sources. The model
 * tests go through one fixture whose ManualExecutor keeps queued work until the test runs it, so
 * the state can be looked at both while a reading is under way and after it lands. Events the
 * model records collect in the fixture, which is how a test sees what was journaled and how often.
 * The presenter tests fill a state by hand and need neither executor nor engine.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Errors.h"
#include "OrvelUI/Reviews/NoticingModel.h"
#include "OrvelUI/Reviews/NoticingPresenter.h"
#include "OrvelUI/Reviews/TomorrowPresenter.h"
#include "OrvelUI/Reviews/WeeklyReviewPresenter.h"
#include "Support/FakeCalendarReading.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryProposals.h"
#include "Support/InMemoryRules.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

const Calendar noticingUtc("UTC", "en_US");

// Only the list read throws. The other members do nothing or find nothing, so a failure seen by a
// test can only have come from reading the list.
class FailingRules final : public RuleRepository {
public:
    std::vector<Rule> rules(bool) const override { throw OrvelError("The rules table is locked."); }
    std::optional<Rule> rule(const RuleID&) const override { return std::nullopt; }
    void save(const Rule&) override {}
    void retire(const RuleID&, Instant) override {}
};

// The handle also makes the record's id, so S1 refers to m-S1 and signals with different handles
// rest on different records. With no quote given the signal has none, which the evidence checks
// depend on.
Signal sampleSignal(const std::string& handle, std::optional<std::string> quote = std::nullopt) {
    return Signal{.handle = handle,
                  .kind = Signal::Kind::message,
                  .summary = "Ana asked about the deck",
                  .quote = std::move(quote),
                  .references = {OrvelReference(OrvelReference::Kind::communication, "m-" + handle)}};
}

// Each call draws a new random id, so two calls with the same line are two suggestions. A test
// that needs the same one twice must keep the object, as the hold test does.
Suggestion sampleSuggestion(const std::string& line, std::vector<Signal> signals) {
    return Suggestion{.id = Uuid::random(), .line = line, .signals = std::move(signals), .office = Office::chiefOfStaff()};
}

// The age in minutes is also the id and the text: 5 gives m5, sent 300 seconds before now. Two
// messages of the same age would share an id.
SlackMessage sampleMessage(int minutesAgo, Instant now) {
    return SlackMessage{.id = CommunicationID("m" + std::to_string(minutesAgo)),
                        .conversationName = "ops",
                        .authorName = "Ana",
                        .text = "Message " + std::to_string(minutesAgo),
                        .sentAt = now - minutesAgo * 60.0};
}

TEST(NoticingBuilderTest, EachReadingIsCutToItsCapsAndSourcesBecomeHealth) {
    const auto now = at("2026-12-16T09:00:00Z");
    auto rules = std::make_shared<InMemoryRules>();
    // Rules 0 to 2 are retired, which leaves 12 active, four more than the brief takes. Rule 9
    // alone carries office hours, so the hours can cite no other rule.
    for (int i = 0; i < 15; ++i)
        rules->save(Rule{.id = RuleID("r" + std::to_string(i)),
                         .statement = "Rule " + std::to_string(i),
                         .terms = i == 9 ? RuleTerms::officeHours(*RuleWindow::make(600, 960)) : RuleTerms::standing(),
                         .retiredAt = i < 3 ? std::optional(now) : std::nullopt});
    auto calendar = std::make_shared<FakeCalendarReading>();
    // This one began two hours ago and lasted one, so it ended an hour before now.
    calendar->held.push_back(sampleEvent("Over", now - 7200, 3600));
    // The eleven start 12 hours apart, the last 5.5 days ahead, so it is nearer than the six-day
    // task that is kept below. One more than the cap of 10 is on offer.
    for (int i = 0; i < 11; ++i) calendar->held.push_back(sampleEvent("E" + std::to_string(i), now + (i + 1) * 86400.0 / 2, 1800));
    // Saved out of due order on purpose. The overdue task and the one due in six days are kept,
    // earliest first; the one due in eight days and the undated one are left out.
    auto tasks = std::make_shared<InMemoryTasks>(
        std::vector<Project>{},
        std::vector<NextAction>{NextAction{.id = TaskID("in6"), .title = "In six days", .dueBy = now + 6 * 86400.0},
                                NextAction{.id = TaskID("late"), .title = "Yesterday", .dueBy = now - 86400.0},
                                NextAction{.id = TaskID("in8"), .title = "In eight days", .dueBy = now + 8 * 86400.0},
                                NextAction{.id = TaskID("none"), .title = "Undated"}});
    NoticingBuilder builder{.calendar = calendar,
                            .messages =
                                [now](Instant from, Instant to) {
                                    // Messages are asked for over exactly the three days that end
                                    // now, here from 13 December 09:00 to 16 December 09:00. These
                                    // checks run inside every gathering that reads messages, the
                                    // one with failing rules included.
                                    EXPECT_EQ(to, now);
                                    EXPECT_EQ(from, now - 3 * 86400.0);
                                    NoticingBuilder::Messages out;
                                    // Nine messages, 10 to 90 minutes old, are one more than the
                                    // brief takes.
                                    for (int i = 1; i <= 9; ++i) out.messages.push_back(sampleMessage(i * 10, now));
                                    return out;
                                },
                            .cal = noticingUtc};
    builder.attach(tasks, rules);
    const auto g = builder.gather(now);
    EXPECT_EQ(g.brief.rules.size(), 8u);
    ASSERT_TRUE(g.brief.hours.citation);  // resolved from every active rule, the tenth included
    EXPECT_EQ(g.brief.hours.citation->statement, "Rule 9");
    int messages = 0, events = 0, windows = 0;
    std::vector<std::string> taskSummaries;
    for (const auto& s : g.brief.signals) {
        if (s.kind == Signal::Kind::message) ++messages;
        if (s.kind == Signal::Kind::commitment) ++events;
        if (s.kind == Signal::Kind::availability) ++windows;
        if (s.kind == Signal::Kind::task) taskSummaries.push_back(s.summary);
    }
    EXPECT_EQ(messages, 8);
    EXPECT_EQ(events, 10);
    // Only a ceiling is checked, because the number of free windows depends on where the events
    // fall. The next test pins the exact number with no events in the way.
    EXPECT_LE(windows, 6);
    ASSERT_EQ(taskSummaries.size(), 2u);
    EXPECT_NE(taskSummaries[0].find("Yesterday"), std::string::npos);
    EXPECT_NE(taskSummaries[1].find("In six days"), std::string::npos);
    std::vector<std::string> names;
    for (const auto& h : g.health) names.push_back(h.sourceName);
    // The order counts as well as the names, since the checks below take the rules entry by its
    // index. The message reader is wired too, yet adds no entry when it reports nothing wrong.
    EXPECT_EQ(names, (std::vector<std::string>{"Rules", "Calendar", "Tasks"}));

    // Attaching again replaces the rules and leaves the calendar and messages as they were. A
    // failed rules read must not stop the gathering: the brief goes on with no rules and the
    // stated hours, and the failure is told in the rules entry.
    builder.attach(tasks, std::make_shared<FailingRules>());
    const auto failed = builder.gather(now);
    EXPECT_TRUE(failed.brief.rules.empty());
    EXPECT_EQ(failed.brief.hours, WorkingHours::stated());
    ASSERT_TRUE(failed.health[0].activeFailure);
    EXPECT_EQ(failed.health[0].activeFailure->summary, "Orvel could not read your rules.");

    // Nothing wired: the scan says the calendar is not connected; the
    // gathering has no health of its own for it.
    const NoticingBuilder bare{.cal = noticingUtc};
    const auto scan = bare.conflicts(now);
    ASSERT_EQ(scan.health.size(), 1u);
    EXPECT_EQ(scan.health[0].sourceName, "Calendar");
    EXPECT_EQ(*scan.health[0].freshness.reason(), "The calendar is not connected.");
    EXPECT_EQ(scan.horizonDays, 7);
    EXPECT_TRUE(bare.gather(now).health.empty());
}

// Two kinds of missing calendar are told apart. One that is there but fails to read still yields
// free windows, while one that is unsupported yields no signals at all, only its health entry.
TEST(NoticingBuilderTest, ACalendarThatThrowsStillLeavesTheWeeksFreeWindows) {
    const auto now = at("2026-12-16T07:00:00Z");
    auto calendar = std::make_shared<FakeCalendarReading>();
    calendar->failure = "The calendar folder is gone.";
    const NoticingBuilder builder{.calendar = calendar, .cal = noticingUtc};
    const auto g = builder.gather(now);
    int windows = 0;
    // The comparison counts as 0 or 1, so the sum is the number of availability signals.
    for (const auto& s : g.brief.signals) windows += s.kind == Signal::Kind::availability;
    EXPECT_EQ(windows, 6);
    // The builder is const but shares the fake through its pointer, so this change reaches the
    // next gathering without a new builder.
    calendar->available = CapabilityAvailability::unsupported("No calendar here.");
    EXPECT_TRUE(builder.gather(now).brief.signals.empty());
    EXPECT_EQ(builder.gather(now).health.size(), 1u);
}

// Holds what the model tests share. The model's event callback points back at the fixture, so a
// model must not outlive it; each test keeps its model in a local variable.
struct NoticingFixture : ::testing::Test {
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at("2026-12-16T09:00:00Z"));
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<InMemoryProposals> proposals = std::make_shared<InMemoryProposals>();
    std::vector<OrvelEvent> recorded;
    // Counted only by engines made with answering(); a test that passes its own lambda leaves it
    // at zero.
    int engineCalls = 0;
    // Copied into the builder when make() runs, so it has to be set before that; setting it later
    // does not reach a model already made. Left empty, it gives the brief no messages.
    NoticingBuilder::ReadMessages messages;

    std::unique_ptr<NoticingModel> make(NoticingModel::Read engine) {
        return std::make_unique<NoticingModel>(NoticingModel::Wiring{
            .builder = NoticingBuilder{.messages = messages, .cal = noticingUtc},
            .engine = std::move(engine),
            .recordEvent = [this](const OrvelEvent& e) { recorded.push_back(e); },
            .executor = executor,
            .clock = clock});
    }
    // The result is copied into the engine, which gives the same answer on each call whatever the
    // brief holds. Fill the result in before passing it here.
    NoticingModel::Read answering(SuggestionEngine::Result result) {
        return [this, result](const SignalBrief&, const Office&, Instant) {
            ++engineCalls;
            return result;
        };
    }
    // Takes the time when it is called, not when the messages are read, and ignores the range
    // asked for. The one message is five minutes old, well inside the three days.
    void oneMessage() {
        messages = [now = clock->now()](Instant, Instant) {
            return NoticingBuilder::Messages{{sampleMessage(5, now)}, std::nullopt};
        };
    }
};

TEST_F(NoticingFixture, OnlyAnEngineTurnsCannotLookIntoNotLookedYet) {
    auto model = make(nullptr);
    const auto made = model->state().noticing.generatedAt;
    EXPECT_EQ(*model->state().noticing.outcome.reason(), "No model is wired up yet.");
    EXPECT_FALSE(model->state().canLook);
    // The Vault's sources and the engine are separate conditions: with the sources attached the
    // model can hold a suggestion, but it still cannot look.
    model->attach(std::make_shared<InMemoryTasks>(), std::make_shared<InMemoryRules>(), proposals);
    EXPECT_EQ(model->state().noticing.outcome.kind(), Noticing::Outcome::Case::cannotLook);
    EXPECT_TRUE(model->state().canHold);

    model->refresh(clock->now());  // no engine: nothing read, nothing journaled
    EXPECT_EQ(executor->pending(), 0u);
    EXPECT_TRUE(recorded.empty());
    EXPECT_FALSE(model->state().conflicts);

    // The clock moves first so that the check on generatedAt means something. Attaching the engine
    // changes the outcome but keeps the time the state was made, 09:00 and not 09:01.
    clock->advance(60);
    model->attach(answering({}));
    EXPECT_EQ(model->state().noticing.outcome.kind(), Noticing::Outcome::Case::notLookedYet);
    EXPECT_EQ(model->state().noticing.generatedAt, clock->now() - 60.0);
    (void)made;
}

// No messages, calendar, tasks or rules are given, so the brief has no signals. The look still
// counts as one: the conflict scan lands and one event is journaled, though the engine is not
// called.
TEST_F(NoticingFixture, AnEmptyBriefNeverReachesTheEngine) {
    auto model = make(answering({}));
    model->refresh(clock->now());
    EXPECT_TRUE(model->state().isReading);
    // Ignored because the first is still running; were it queued as well, two events would be
    // recorded below.
    model->refresh(clock->now());  // a second press while reading
    executor->runAll();
    EXPECT_EQ(engineCalls, 0);
    EXPECT_EQ(model->state().noticing.outcome.kind(), Noticing::Outcome::Case::nothingToRead);
    EXPECT_TRUE(model->state().conflicts);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].summary, "Orvel looked for signals and there were none to read.");
    EXPECT_EQ(recorded[0].audit->action, "noticing.read");
    EXPECT_EQ(recorded[0].audit->result, "0 suggested, 0 dropped");
    EXPECT_FALSE(model->state().isReading);
}

TEST_F(NoticingFixture, AReadingIsJournaledInItsOwnWordsAndWithheldSignalsAreNamed) {
    oneMessage();
    SuggestionEngine::Result result;
    // The journal counts the signals the engine says it read, so this single entry is what makes
    // the sentence say "1 signal".
    result.signalsRead = {sampleSignal("S1", "Can you send the deck?")};
    result.reading.suggestions = {sampleSuggestion("Send Ana the deck", result.signalsRead)};
    result.withheld = 3;
    auto model = make(answering(result));
    model->refresh(clock->now());
    executor->runAll();
    EXPECT_EQ(engineCalls, 1);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].summary,
              "Orvel read 1 signal and suggested 1, each tied to a record it holds. Nothing was done.");
    EXPECT_EQ(recorded[0].audit->result, "1 suggested, 0 dropped");
    const auto& health = model->state().noticing.sourceHealth;
    ASSERT_FALSE(health.empty());
    // The note on withheld signals is expected last, under a source name of its own, so it reaches
    // the screen along with the other health entries.
    EXPECT_EQ(health.back().sourceName, "Signals");
    EXPECT_EQ(*health.back().freshness.reason(),
              "3 of 1 signals did not fit the context Orvel may hand a model, so this reading does not rest on them.");

    // The sentence depends on the Noticing alone, so these cases need no model and no executor.
    struct Case {
        Noticing noticing;
        std::string sentence;
    };
    std::vector<Signal> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(sampleSignal("S" + std::to_string(i)));
    // The number inside an outcome counts what was discarded, not what was suggested. Two
    // suggestions with suggested(1) therefore read as "suggested 2" and "1 more was discarded",
    // and a count of 0 drops that clause altogether.
    const std::vector<Case> cases{
        {Noticing{.signals = twelve, .outcome = Noticing::Outcome::nothingToSuggest(2)},
         "Orvel read 12 signals and had nothing to suggest; 2 suggestions were discarded as ungrounded."},
        {Noticing{.signals = twelve, .outcome = Noticing::Outcome::nothingToSuggest(0)},
         "Orvel read 12 signals and had nothing to suggest."},
        {Noticing{.signals = {sampleSignal("S1")},
                  .suggestions = {sampleSuggestion("A", {}), sampleSuggestion("B", {})},
                  .outcome = Noticing::Outcome::suggested(1)},
         "Orvel read 1 signal and suggested 2, each tied to a record it holds; 1 more was discarded as ungrounded. "
         "Nothing was done."},
        {Noticing{.outcome = Noticing::Outcome::cannotLook("No model is wired up yet.")},
         "Orvel could not read today's signals: No model is wired up yet."},
        {Noticing{.outcome = Noticing::Outcome::notLookedYet()},
         "Orvel was asked to read today's signals and had not started."},
    };
    for (const auto& c : cases) EXPECT_EQ(NoticingModel::readingSentence(c.noticing), c.sentence);
}

TEST_F(NoticingFixture, AnEngineThatThrowsStopsTheReadingWithItsSignals) {
    oneMessage();
    // The return type has to be written out: the body only throws, so it would otherwise be
    // deduced as void and not fit the engine's type.
    auto model = make([](const SignalBrief&, const Office&, Instant) -> SuggestionEngine::Result {
        throw OrvelError("The provider closed the connection.");
    });
    model->refresh(clock->now());
    executor->runAll();
    const auto& n = model->state().noticing;
    EXPECT_EQ(n.outcome.kind(), Noticing::Outcome::Case::failed);
    // There is no engine result to take signals from, so the one shown here is the message
    // gathered before the engine was called.
    EXPECT_EQ(n.signals.size(), 1u);
    EXPECT_TRUE(n.suggestions.empty());
    ASSERT_EQ(recorded.size(), 1u);
    // rfind from position 0 is a test for how the string starts; what follows the prefix is left
    // open.
    EXPECT_EQ(recorded[0].summary.rfind("Orvel could not read today's signals. ", 0), 0u);
}

TEST_F(NoticingFixture, ASuggestionIsHeldOnceAndEveryOutcomeIsSaid) {
    auto model = make(answering({}));
    const auto held = sampleSuggestion("Send Ana the deck", {sampleSignal("S1"), sampleSignal("S2", "Deck by Friday?")});
    // Before the Vault's sources are attached the refusal is said at once, without any run of the
    // executor.
    model->hold(held, clock->now());
    EXPECT_EQ(model->state().lastHold, "Orvel cannot hold anything yet — the Vault is still opening.");

    model->attach(std::make_shared<InMemoryTasks>(), std::make_shared<InMemoryRules>(), proposals);
    model->hold(held, clock->now());
    // Both presses come before anything runs. They must end as one proposal and one event, with
    // the answer to the second left on show.
    model->hold(held, clock->now());
    executor->runAll();
    EXPECT_EQ(proposals->pendingProposals().size(), 1u);
    EXPECT_EQ(model->state().lastHold, "That is already waiting for you in Inbox & approvals.");
    ASSERT_EQ(recorded.size(), 1u);
    // The event is put down to the user, since holding is the user's own act and not something the
    // reading does.
    EXPECT_EQ(recorded[0].actor, OrvelActor::user());
    EXPECT_EQ(recorded[0].audit->action, "proposal.create");
    EXPECT_EQ(recorded[0].summary, "Orvel held one suggestion at the approvals gate. Nothing was added.");

    const auto p = proposals->pendingProposals()[0];
    EXPECT_EQ(p.summary, "Add \u201CSend Ana the deck\u201D to your tasks.");
    // S1 has no quote, so the evidence comes from S2. With no quote on any signal, as in the lone
    // case below, there is no evidence.
    EXPECT_EQ(p.evidence, "Deck by Friday?");
    EXPECT_EQ(p.rationale.openQuestions,
              std::vector<std::string>{
                  "Orvel suggested this from 2 records it holds. It has not replied to anyone or moved anything."});
    const auto lone = NoticingModel::proposal(sampleSuggestion("Book", {sampleSignal("S1")}), clock->now());
    EXPECT_FALSE(lone.evidence);
    EXPECT_EQ(lone.rationale.openQuestions[0],
              "Orvel suggested this from 1 record it holds. It has not replied to anyone or moved anything.");

    proposals->failWith("The Vault is locked.");
    model->hold(sampleSuggestion("Another", {sampleSignal("S3")}), clock->now());
    executor->runAll();
    EXPECT_EQ(model->state().lastHold, "Orvel could not hold that. Nothing was changed.");
    // Still the one event from before: a hold that fails is told on screen but not journaled as
    // held.
    EXPECT_EQ(recorded.size(), 1u);
    model->dismissHold();
    EXPECT_FALSE(model->state().lastHold);
}

TEST(NoticingPresenterTest, TheLensAddsANoteAndNarrowsNothing) {
    NoticingState state;
    // The lens note belongs to the conflicts section, so a scan must be present, even an empty
    // one, for there to be a place to look for it.
    state.conflicts = ConflictScan{.horizonDays = 7};
    state.noticing.suggestions = {sampleSuggestion("A", {sampleSignal("S1", "Quoted <b>words</b>")}), sampleSuggestion("B", {})};
    state.noticing.outcome = Noticing::Outcome::suggested(2);
    const auto outside = presentNoticing(state, OfficeDirectory::builtInsOnly(), std::nullopt, noticingUtc);
    EXPECT_FALSE(outside.conflicts->lensNote);
    EXPECT_EQ(outside.droppedNote,
              "2 further suggestions were discarded because they named a message, meeting or task Orvel does not hold.");
    // The presenter adds the curly quotation marks and passes the words through as they are, angle
    // brackets included.
    EXPECT_EQ(outside.suggestions[0].because[0].quote, "\u201CQuoted <b>words</b>\u201D");

    CompanyLens lens;
    lens.name = "Kivara";
    // The state is the same as before and only the lens differs, so the note is the one change
    // expected and both suggestions stay.
    const auto inside = presentNoticing(state, OfficeDirectory::builtInsOnly(), lens, noticingUtc);
    EXPECT_EQ(inside.conflicts->lensNote,
              "Not narrowed by Kivara. A collision you can only see from one side is not a collision Orvel would ever "
              "hide.");
    EXPECT_EQ(inside.suggestions.size(), outside.suggestions.size());

    // Only the discarded count changes from here. 1 takes the singular wording and 0 gives no
    // note, whatever the number of suggestions.
    state.noticing.outcome = Noticing::Outcome::suggested(1);
    EXPECT_EQ(presentNoticing(state, OfficeDirectory::builtInsOnly(), std::nullopt, noticingUtc).droppedNote,
              "1 further suggestion was discarded because it named a message, meeting or task Orvel does not hold.");
    state.noticing.outcome = Noticing::Outcome::suggested(0);
    EXPECT_FALSE(presentNoticing(state, OfficeDirectory::builtInsOnly(), std::nullopt, noticingUtc).droppedNote);
}

// Each review screen says a source was never given access in the source's
// own words, as Today does.
TEST(NoticingPresenterTest, ASourceNeverGivenAccessSaysSoOnEveryReviewScreen) {
    // One entry goes through three presenters, and each must show the reason alone, without
    // "Calendar:" in front of it.
    const SourceHealth never{.sourceName = "Calendar",
                             .freshness = Freshness::unavailable("Orvel has not been given calendar access.")};
    const std::vector<std::string> said{"Orvel has not been given calendar access."};

    NoticingState noticing;
    noticing.noticing.sourceHealth = {never};
    EXPECT_EQ(presentNoticing(noticing, OfficeDirectory::builtInsOnly(), std::nullopt, noticingUtc).sourceLines, said);

    EXPECT_EQ(presentTomorrow(TomorrowBrief{.sourceHealth = {never}}, OfficeDirectory::builtInsOnly(), noticingUtc)
                  .incomplete,
              said);

    WeeklyReviewState weekly;
    weekly.review.sourceHealth = {never};
    EXPECT_EQ(presentWeeklyReview(weekly, OfficeDirectory::builtInsOnly(), noticingUtc, FixedClock()).incomplete,
              said);
}

}  // namespace
}  // namespace orvel::testing
