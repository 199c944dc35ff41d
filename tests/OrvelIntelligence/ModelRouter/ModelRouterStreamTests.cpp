/*
 * Drives the router's streaming path with scripted providers and compares the events, the final
 * error, the jobs and the journal. Each provider asked is announced by a routed event; its text
 * follows as deltas, and a finished answer ends with a completed event holding the whole text.
 * Until the first delta arrives, a failure can be retried or passed on to the next provider. After
 * it the stream ends with an interruption error, because the caller already holds part of one
 * provider's answer.
 */
#include <thread>

#include "RouterFixture.h"

namespace orvel::testing {
namespace {

using Events = std::vector<std::string>;

TEST_F(RouterTest, StreamFallsBackBeforeAnyTextAndNamesEachProvider) {
    auto first = onDevice("First", {ScriptedTurn::failing(ModelError::failed("First", "HTTP 500"))});
    auto second = cloud("Second", {ScriptedTurn::pieces({"Hel", "", "lo"}, priced(2))});
    // The cloud provider is registered first on purpose: the on-device one must still be asked
    // before it.
    router.registerProvider(second);
    router.registerProvider(first);

    auto [events, error] = read(router.stream(request()));
    EXPECT_EQ(error, std::nullopt);
    // The empty piece between "Hel" and "lo" produces no delta event.
    EXPECT_EQ(events, (Events{"routed First", "routed Second", "delta Hel", "delta lo", "completed Hello"}));
    auto allJobs = jobs->jobs();
    ASSERT_EQ(allJobs.size(), 2u);
    EXPECT_EQ(allJobs[0].state, JobState::failed);
    EXPECT_EQ(allJobs[1].state, JobState::succeeded);
    EXPECT_EQ(router.spentToday(), 2);
    // The failed first provider leaves a failed job but no journal entry of its own. The single
    // entry names the provider that answered.
    ASSERT_EQ(entries().size(), 1u);
    // A stream that finishes is journaled as "model.complete"; the interrupted ones in the next
    // test are journaled as "model.stream".
    EXPECT_EQ(entries()[0].audit->action, "model.complete");
    EXPECT_EQ(entries()[0].actor, OrvelActor::model(ModelProviderID("id.Second")));
}

TEST_F(RouterTest, StreamCutAfterTextIsInterruptedAndNotContinuedElsewhere) {
    struct Case {
        const char* name;
        ScriptedTurn turn;
        Events events;
        ModelError error;
        std::string journalSummary;
    };
    // The number in each error counts characters as a reader sees them. "Hi " is three, and the
    // waving hand with its skin tone is two code points but one character, so the second case
    // expects 4.
    const std::vector<Case> cases{
        {"fails after one character",
         ScriptedTurn::cutOff({"H"}, std::make_exception_ptr(ModelError::failed("Cut", "HTTP 500"))),
         {"routed Cut", "delta H"},
         ModelError::streamInterrupted("Cut", 1, "Cut could not complete the request."),
         "Asked Cut: \"What is next?\". The answer stopped after 1 character and is incomplete."},
        {"simply ends after text",
         ScriptedTurn::cutOff({"Hi ", "\U0001F44B\U0001F3FD"}),
         {"routed Cut", "delta Hi ", "delta \U0001F44B\U0001F3FD"},
         ModelError::streamInterrupted("Cut", 4, "The stream ended without completing the answer."),
         "Asked Cut: \"What is next?\". The answer stopped after 4 characters and is incomplete."},
        {"a transient failure after text is not retried",
         ScriptedTurn::cutOff({"So"}, std::make_exception_ptr(ModelError::providerUnavailable("Cut", "gone", "wait"))),
         {"routed Cut", "delta So"},
         ModelError::streamInterrupted("Cut", 2, "Cut is unavailable. gone"),
         "Asked Cut: \"What is next?\". The answer stopped after 2 characters and is incomplete."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cut = onDevice("Cut", {c.turn});
        auto backup = cloud("Backup");
        router.registerProvider(cut);
        router.registerProvider(backup);
        // All cases share one router and one journal, so each compares its counts with those taken
        // just before its own call.
        const auto unpricedBefore = router.unpricedCallsToday();
        const auto entriesBefore = entries().size();

        // Two retries are allowed here. The single call to the provider therefore shows that the
        // text already delivered rules out a retry, not an exhausted limit.
        auto [events, error] = read(router.stream(request(sampleBundle({sampleItem("a", "Q")}), 2)));
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(cut->streamCalls(), 1);
        EXPECT_EQ(backup->streamCalls(), 0);
        // A cut stream never reports its usage, so it is counted as a call of unknown cost instead
        // of as a free one.
        EXPECT_EQ(router.unpricedCallsToday(), unpricedBefore + 1);
        ASSERT_EQ(entries().size(), entriesBefore + 1);
        const auto recorded = entries();
    const auto& entry = recorded.back();
        EXPECT_EQ(entry.kind, OrvelEventKind::modelCall);
        EXPECT_EQ(entry.summary, c.journalSummary);
        EXPECT_EQ(entry.audit->action, "model.stream");
        EXPECT_EQ(entry.audit->result, "interrupted");
        // The window is copied from the entry itself, so this comparison fixes the cost and token
        // fields and leaves the window open.
        EXPECT_EQ(entry.audit->accounting,
                  (ModelCallAccounting{.costMinorUnits = 0, .costIsUnknown = true, .window = entry.audit->accounting->window}));
        ASSERT_TRUE(entry.failure);
        EXPECT_EQ(entry.failure->severity, FailureSeverity::degraded);
        EXPECT_EQ(entry.failure->summary, c.error.summary());
        EXPECT_EQ(jobs->jobs().back().state, JobState::failed);
        router.unregister(cut->identifier());
        router.unregister(backup->identifier());
    }
}

TEST_F(RouterTest, StreamRetriesOnlyWhileNothingArrived) {
    // A stream that simply ends without text moves on at once, unretried.
    auto silent = onDevice("Silent", {ScriptedTurn::cutOff({})});
    // A foreign error with a transient word is retried in a stream.
    auto flaky = provider("Flaky", DataResidency::localNetwork("box"),
                          {ScriptedTurn::failing(std::runtime_error("connection reset")),
                           ScriptedTurn::failing(std::runtime_error("connection reset")), ScriptedTurn::answer("Done")});
    router.registerProvider(flaky);
    router.registerProvider(silent);

    // Silent runs on the device and is asked first, but only once, although two retries are
    // allowed. Flaky then fails twice, with pauses of 400 and 800 ms, and answers on its third
    // call.
    auto [events, error] = read(router.stream(request(sampleBundle({sampleItem("a", "Q")}), 2)));
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(events, (Events{"routed Silent", "routed Flaky", "delta Done", "completed Done"}));
    EXPECT_EQ(silent->streamCalls(), 1);
    EXPECT_EQ(flaky->streamCalls(), 3);
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(400), std::chrono::milliseconds(800)}));
    // A job stands for a provider, not for an attempt: four calls to two providers make two jobs.
    EXPECT_EQ(jobs->jobs().size(), 2u);

    // Alone, the silent provider's failure is what the caller gets.
    router.unregister(flaky->identifier());
    std::tie(events, error) = read(router.stream(request()));
    EXPECT_EQ(events, (Events{"routed Silent"}));
    // Nothing arrived, so the count is 0, and the journal shows a refused call instead of an
    // interrupted answer.
    EXPECT_EQ(error, ModelError::streamInterrupted("Silent", 0, "The stream ended without completing the answer."));
    EXPECT_EQ(entries().back().kind, OrvelEventKind::failure);
    EXPECT_EQ(entries().back().audit->result, "refused");
}

TEST_F(RouterTest, StreamRefusalsEndTheStreamWithTheError) {
    auto [events, error] = read(router.stream(request()));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(error, ModelError::noProviderAvailable("No providers are registered."));

    router.registerProvider(cloud("Paid", {ScriptedTurn::answer("ok", priced(10))}));
    // A limit of 0 is already reached with nothing spent, so the cloud provider is refused before
    // its first call and not even a routed event is sent.
    router.setDailySpendLimit(0);
    std::tie(events, error) = read(router.stream(request()));
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(),
              "Today's cloud model budget of $0.00 is spent ($0.00 so far). Raise or clear the cap in Settings › "
              "Providers. On-device models cost nothing and still work.");
}

TEST_F(RouterTest, DroppingTheStreamCancelsTheProviderPromptly) {
    auto hanging = cloud("Slow", {ScriptedTurn::hanging({"Thinking"})});
    router.registerProvider(hanging);
    const auto started = std::chrono::steady_clock::now();
    {
        // The block ends the stream's life while the provider is still hanging. Its destructor has
        // to cancel the provider and finish the bookkeeping before it returns, because the checks
        // below look at once.
        auto stream = router.stream(request());
        EXPECT_EQ(stream.next()->kind(), ModelStreamEvent::Case::routed);
        EXPECT_EQ(stream.next()->text(), "Thinking");
    }
    EXPECT_EQ(hanging->cancellations(), 1);
    // Five seconds is a generous bound that only fails if dropping the stream waits for the
    // hanging provider.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // The answer was cut after text: recorded as such.
    EXPECT_EQ(router.unpricedCallsToday(), 1);
    EXPECT_EQ(jobs->jobs().back().state, JobState::failed);
}

}  // namespace
}  // namespace orvel::testing
