/*
 * Follows a completion from the choice of a provider to the records it leaves. Providers are ruled
 * out by sensitivity ceiling, availability, context window and daily budget; the rest are asked
 * with on-device models first, and a provider that fails for good hands over to the next. Each
 * provider asked gets a job, an answer is added to the day's spending and journaled, and a refusal
 * is journaled as a failure. The router, clock and stores come from the shared fixture, and some
 * tests replace or break a store to show that the answer does not depend on it.
 */
#include <thread>

#include "RouterFixture.h"

namespace orvel::testing {
namespace {

// Keeps the order it is given, so the tests can compare the routing order as plain strings.
std::vector<std::string> names(const std::vector<ModelRouter::ProviderPtr>& providers) {
    std::vector<std::string> out;
    for (const auto& p : providers) out.push_back(p->displayName());
    return out;
}

TEST_F(RouterTest, NoProviderRefusesAfterStoringTheContext) {
    auto r = request();
    auto error = errorOf([&] { router.complete(r); });
    EXPECT_EQ(error.summary(), "No model is available. No providers are registered.");
    // The context is stored even though nobody could be asked, so the bundle id in the journal
    // entry below can be looked up.
    EXPECT_EQ(contexts->context(r.context.id), r.context);

    ASSERT_EQ(entries().size(), 1u);
    const auto recorded = entries();
    const auto& refusal = recorded[0];
    EXPECT_EQ(refusal.kind, OrvelEventKind::failure);
    EXPECT_EQ(refusal.actor, OrvelActor::system());
    EXPECT_EQ(refusal.summary, error.summary());
    EXPECT_EQ(refusal.office, Office::chiefOfStaff());
    EXPECT_EQ(refusal.occurredAt, clock->now());
    // The model, destination and accounting fields are left out of the expected value, because no
    // provider was ever chosen.
    EXPECT_EQ(refusal.audit, (AuditDetails{.action = "model.complete",
                                           .contextBundle = r.context.id,
                                           .authorityTier = AuthorityTier::observe,
                                           .result = "refused"}));
    ASSERT_TRUE(refusal.failure);
    EXPECT_EQ(refusal.failure->kind, FailureKind::model);
    EXPECT_EQ(refusal.failure->severity, FailureSeverity::blocked);
    EXPECT_EQ(refusal.failure->recoveryAction, "Configure a model provider in Settings & Permissions.");
    // The task text is kept in the failure, so the user's input is not lost with the call.
    EXPECT_EQ(refusal.failure->preservedInput, "What is next?");
    EXPECT_EQ(refusal.failure->attemptCount, 1);
    EXPECT_FALSE(refusal.failure->willRetry);
    // Jobs are created per provider asked, so a call refused before that leaves none.
    EXPECT_TRUE(jobs->jobs().empty());
}

TEST_F(RouterTest, SensitivityCeilingRefusalNamesTheFirstProviderBelowIt) {
    router.registerProvider(cloud("Roomy"));
    router.registerProvider(cloud("Careful", {ScriptedTurn::answer("x")}, Sensitivity::confidential));
    router.registerProvider(cloud("Open", {ScriptedTurn::answer("x")}, Sensitivity::internal));
    auto r = request(sampleBundle({sampleItem("a", "Salary", Sensitivity::restricted)}));
    router.unregister(ModelProviderID("id.Roomy"));
    auto error = errorOf([&] { router.complete(r); });
    // With Roomy gone, both remaining ceilings lie below restricted. The error reports Careful,
    // which was registered before Open, together with its own ceiling.
    EXPECT_EQ(error, ModelError::sensitivityCeilingExceeded(Sensitivity::restricted, Sensitivity::confidential, "Careful"));
    EXPECT_EQ(error.summary(), "Refused: this context contains restricted material, and Careful may only receive confidential.");
    EXPECT_EQ(entries().back().kind, OrvelEventKind::failure);
}

TEST_F(RouterTest, EligibleProvidersByCeilingThenResidencyRank) {
    router.registerProvider(cloud("Cloud A"));
    router.registerProvider(provider("Studio", DataResidency::localNetwork("studio.local")));
    router.registerProvider(onDevice("Local model"));
    router.registerProvider(cloud("Cloud B"));
    router.registerProvider(cloud("Cloud low", {}, Sensitivity::internal));
    // The context holds confidential material, so "Cloud low", capped at internal, drops out. The
    // others are ranked on device, local network, cloud, and keep their registration order within
    // a rank: Cloud A before Cloud B.
    auto context = sampleBundle({sampleItem("a", "Plan", Sensitivity::confidential)});
    EXPECT_EQ(names(router.eligibleProviders(context)),
              (std::vector<std::string>{"Local model", "Studio", "Cloud A", "Cloud B"}));

    // Registering an identifier again leaves one copy, now last.
    router.registerProvider(cloud("Cloud A"));
    EXPECT_EQ(names(router.registeredProviders()),
              (std::vector<std::string>{"Studio", "Local model", "Cloud B", "Cloud low", "Cloud A"}));
    EXPECT_EQ(names(router.eligibleProviders(context)),
              (std::vector<std::string>{"Local model", "Studio", "Cloud B", "Cloud A"}));
    // Removing an unknown identifier is ignored, and all five providers stay.
    router.unregister(ModelProviderID("id.nobody"));
    EXPECT_EQ(router.registeredProviders().size(), 5u);

    // The on-device model is asked first.
    EXPECT_EQ(router.complete(request(context)).providerID, ModelProviderID("id.Local model"));
}

TEST_F(RouterTest, UnavailableAndTooSmallProvidersArePassedOver) {
    auto context = sampleBundle({sampleItem("a", std::string(40, 'x'))});  // 10 tokens
    auto away = cloud("Away");
    away->setAvailability(ProviderAvailability::unavailable("No key is saved.", "Add a key in Settings."));
    // A window of 9 is one token short of the 10 needed, while a window of exactly 10 is enough,
    // so the limit is inclusive.
    auto tiny = provider("Tiny", DataResidency::cloud("V"), {ScriptedTurn::answer("x")}, Sensitivity::restricted, 9);
    auto exact = provider("Exact", DataResidency::cloud("V"), {ScriptedTurn::answer("Fits")}, Sensitivity::restricted, 10);
    for (const auto& p : {away, tiny, exact}) router.registerProvider(p);

    EXPECT_EQ(router.complete(request(context)).text, "Fits");
    // The size is checked before the call, so the provider that is too small is never contacted.
    EXPECT_EQ(tiny->completeCalls(), 0);
    EXPECT_EQ(jobs->jobs().size(), 1u);  // only the provider actually asked

    router.unregister(exact->identifier());
    auto error = errorOf([&] { router.complete(request(context)); });
    // With Away and Tiny left, the size problem is reported rather than the missing key, giving
    // the 10 tokens needed and the 9 on offer.
    EXPECT_EQ(error, ModelError::contextTooLarge(10, 9));
    router.unregister(tiny->identifier());
    // Only the unavailable provider is left now, so its own reason and recovery advice reach the
    // caller.
    error = errorOf([&] { router.complete(request(context)); });
    EXPECT_EQ(error.summary(), "Away is unavailable. No key is saved.");
    EXPECT_EQ(error.recoveryAction(), "Add a key in Settings.");
}

TEST_F(RouterTest, TransientFailuresAreRetriedWithDoublingPauses) {
    // The number of calls is the first attempt plus the retries made. The turn comes from a
    // function, so the failure is built when its case runs.
    struct Case {
        const char* name;
        std::int64_t maxRetries;
        std::function<ScriptedTurn()> failure;
        int expectedCalls;
        std::vector<std::chrono::milliseconds> expectedPauses;
    };
    using std::chrono::milliseconds;
    // Pauses start at 400 ms and double, so two retries mean three calls and waits of 400 and 800
    // ms. The kind of error decides first: HTTP 503 is retried and 500 is not, whatever the limit.
    // The foreign "connection reset" gets a single call here, although the streaming path retries
    // the same error.
    const std::vector<Case> cases{
        {"unavailable, one retry", 1, [] { return ScriptedTurn::failing(ModelError::providerUnavailable("A", "busy", "wait")); },
         2, {milliseconds(400)}},
        {"unavailable, two retries", 2, [] { return ScriptedTurn::failing(ModelError::providerUnavailable("A", "busy", "wait")); },
         3, {milliseconds(400), milliseconds(800)}},
        {"503 is transient", 1, [] { return ScriptedTurn::failing(ModelError::failed("A", "HTTP 503")); }, 2, {milliseconds(400)}},
        {"500 is not", 3, [] { return ScriptedTurn::failing(ModelError::failed("A", "HTTP 500")); }, 1, {}},
        {"no retries allowed", 0, [] { return ScriptedTurn::failing(ModelError::failed("A", "timed out")); }, 1, {}},
        {"other errors are not retried", 3, [] { return ScriptedTurn::failing(std::runtime_error("connection reset")); }, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded pauses would otherwise pile up from case to case.
        pauses.clear();
        // One scripted turn is enough for several attempts: in the second case it fails all three
        // calls.
        auto failing = cloud("A", {c.failure()});
        auto backup = cloud("B", {ScriptedTurn::answer("From B")});
        router.registerProvider(failing);
        router.registerProvider(backup);
        // Whatever the number of retries, the caller sees only the answer of the backup.
        EXPECT_EQ(router.complete(request(sampleBundle({sampleItem("a", "Q")}), c.maxRetries)).text, "From B");
        EXPECT_EQ(failing->completeCalls(), c.expectedCalls);
        EXPECT_EQ(pauses, c.expectedPauses);
        // Taking both providers out again leaves the router empty for the next case, which uses
        // the same names.
        router.unregister(failing->identifier());
        router.unregister(backup->identifier());
    }
}

TEST_F(RouterTest, AForeignErrorReachesTheCallerWrappedOnceEveryProviderFailed) {
    router.registerProvider(cloud("A", {ScriptedTurn::failing(std::runtime_error("socket closed"))}));
    router.registerProvider(cloud("B", {ScriptedTurn::failing(std::runtime_error("disk full"))}));
    auto error = errorOf([&] { router.complete(request()); });
    // The caller gets the error of the last provider tried, turned into a ModelError that carries
    // its name. The failure of A is kept in its job.
    EXPECT_EQ(error, ModelError::failed("B", "disk full"));

    auto allJobs = jobs->jobs();
    ASSERT_EQ(allJobs.size(), 2u);
    for (const auto& job : allJobs) {
        EXPECT_EQ(job.state, JobState::failed);
        ASSERT_TRUE(job.failure);
        // The summary of a job names the provider and leaves out the raw text, such as "disk
        // full".
        EXPECT_EQ(job.failure->summary, job.modelOrTool.value() + " could not complete the request.");
        EXPECT_EQ(job.failure->preservedInput, "What is next?");
    }
    EXPECT_EQ(entries().back().summary, "B could not complete the request.");
}

TEST_F(RouterTest, ACompletionIsJournaledAccountedAndItsJobFinished) {
    // The items have 8 and 4 characters, which at four characters per token gives 2 + 1 = 3
    // estimated tokens. The excluded memo adds to the count of exclusions but not to the tokens.
    auto context = sampleBundle({sampleItem("a", "abcdefgh"), sampleItem("b", "abcd")}, sampleRequest("Plan my day"),
                                {ContextExclusion{.id = "x", .label = "Memo", .reason = ContextExclusionReason::officeBoundary}});
    auto answering = provider("Claude", DataResidency::cloud("Anthropic"),
                              {ScriptedTurn::answer("Do the review.", Usage{.inputTokens = 120, .outputTokens = 8,
                                                                           .latency = 1.2, .estimatedCostMinorUnits = 7})},
                              Sensitivity::restricted, 8'192);
    router.registerProvider(answering);
    auto response = router.complete(request(context));
    EXPECT_EQ(response.text, "Do the review.");
    EXPECT_EQ(response.contextBundle, context.id);
    EXPECT_EQ(router.spentToday(), 7);
    EXPECT_EQ(router.unpricedCallsToday(), 0);

    ASSERT_EQ(entries().size(), 1u);
    const auto recorded = entries();
    const auto& entry = recorded[0];
    EXPECT_EQ(entry.kind, OrvelEventKind::modelCall);
    EXPECT_EQ(entry.actor, OrvelActor::model(ModelProviderID("id.Claude")));
    // The summary uses the router's own estimate of 3 tokens, while the accounting below keeps the
    // 120 input tokens the provider reported.
    EXPECT_EQ(entry.summary, "Asked Claude: \"Plan my day\" (3 est. tokens, 2 context items, 1 excluded).");
    EXPECT_EQ(entry.failure, std::nullopt);
    EXPECT_EQ(entry.audit,
              (AuditDetails{.action = "model.complete",
                            .toolOrModel = "Claude",
                            .destination = "Cloud · Anthropic",
                            .contextBundle = context.id,
                            .authorityTier = AuthorityTier::observe,
                            .result = "complete",
                            .accounting = ModelCallAccounting{.costMinorUnits = 7,
                                                              .inputTokens = 120,
                                                              .outputTokens = 8,
                                                              .window = context.windowUse(8'192)}}));

    ASSERT_EQ(jobs->jobs().size(), 1u);
    const auto job = jobs->jobs()[0];
    EXPECT_EQ(job.state, JobState::succeeded);
    EXPECT_EQ(job.label, "Plan my day");
    EXPECT_EQ(job.zone, OfficeZone::chiefOfStaff);
    EXPECT_EQ(job.modelOrTool, "Claude");
    // Two limits appear here: 2500 is the budget of the context request, and 8192 is the window
    // this provider was created with.
    EXPECT_EQ(job.reason, "Cloud · Anthropic. Grounded in 2 pieces of context. About 3 of a 2500-token budget, "
                          "inside a 8192-token window.");
    // The test clock stands still unless it is advanced, so the job starts and finishes at the
    // same instant.
    EXPECT_EQ(job.startedAt, clock->now());
    EXPECT_EQ(job.finishedAt, clock->now());
    EXPECT_EQ(job.estimatedCostMinorUnits, 7);

    // An unpriced answer counts one call and adds nothing; its job has no cost.
    answering->setTurns({ScriptedTurn::answer("Again", unpriced())});
    router.complete(request(context));
    EXPECT_EQ(router.spentToday(), 7);
    EXPECT_EQ(router.unpricedCallsToday(), 1);
    EXPECT_EQ(jobs->jobs()[1].estimatedCostMinorUnits, std::nullopt);
    EXPECT_TRUE(entries()[1].audit->accounting->costIsUnknown);
    // The entry shows 40 with the unknown flag set, while the day's spending stays at 7. Code that
    // reads the amount has to look at the flag first.
    EXPECT_EQ(entries()[1].audit->accounting->costMinorUnits, 40);

    // A reply that failed finishes its job as failed.
    auto failedTurn = ScriptedTurn::answer("", priced(0));
    // A reply can arrive and still be marked as failed. No exception is thrown for it: the caller
    // gets the response, and the job and the journal entry carry the failure.
    failedTurn.finishReason = FinishReason::failed;
    answering->setTurns({failedTurn});
    router.complete(request(context));
    EXPECT_EQ(jobs->jobs()[2].state, JobState::failed);
    EXPECT_EQ(entries()[2].audit->result, "failed");
}

TEST_F(RouterTest, CompletionSummaryCarriesTheWindowUseWhenItemsWereDropped) {
    router.registerProvider(provider("M", DataResidency::onDevice(), {ScriptedTurn::answer("ok")}, Sensitivity::restricted, 4'096));
    // Both exclusions are due to the token budget, which is what adds the sentences about the
    // window and the dropped pieces. The earlier exclusion at an office boundary left the summary
    // at its counts.
    auto context = sampleBundle({sampleItem("a", "abcd")}, sampleRequest("Task", 100),
                                {ContextExclusion{.id = "1", .label = "A", .reason = ContextExclusionReason::tokenBudget},
                                 ContextExclusion{.id = "2", .label = "B", .reason = ContextExclusionReason::tokenBudget}});
    router.complete(request(context));
    EXPECT_EQ(entries()[0].summary,
              "Asked M: \"Task\" (1 est. tokens, 1 context items, 2 excluded). About 1 of a 100-token budget, inside a "
              "4096-token window. 2 pieces of context were dropped to fit.");
}

TEST_F(RouterTest, StoreFailuresNeverFailTheCall) {
    // Reads find nothing and each save throws, so the router meets an error whenever it tries to
    // record a job.
    class RefusingJobs : public JobRepository {
        std::vector<AgentJob> jobs() override { return {}; }
        std::optional<AgentJob> job(const AgentJobID&) override { return std::nullopt; }
        void save(const AgentJob&) override { throw OrvelError("no"); }
    };
    // Attaching a repository replaces the one from the fixture, so from here on the jobs, the
    // contexts and the journal are all set to fail.
    router.attach(std::make_shared<RefusingJobs>());
    contexts->failSaves(true);
    journal->failAppendAt(1);
    router.registerProvider(cloud("A", {ScriptedTurn::answer("Still here", priced(3))}));
    EXPECT_EQ(router.complete(request()).text, "Still here");
    // The context save was tried once and its error swallowed, not skipped.
    EXPECT_EQ(contexts->saveCalls(), 1);
    // The spending is counted although the journal entry could not be written, so a broken journal
    // does not loosen the daily budget.
    EXPECT_EQ(router.spentToday(), 3);
}

TEST_F(RouterTest, WithoutRepositoriesCallsAreAccountedInMemoryOnly) {
    // Both repositories may be null. The budget still works because the day's total is held by the
    // router itself.
    ModelRouter bare({cloud("A", {ScriptedTurn::answer("ok", priced(5))})}, nullptr, nullptr, clock);
    EXPECT_EQ(bare.complete(request()).text, "ok");
    EXPECT_EQ(bare.spentToday(), 5);
    // A refusal must also reach the caller unchanged when there is no journal to write it to.
    EXPECT_EQ(errorOf([&] { ModelRouter({}, nullptr, nullptr, clock).complete(request()); }).summary(),
              "No model is available. No providers are registered.");
}

TEST_F(RouterTest, PastTheBudgetOnlyOnDeviceProvidersServe) {
    // One answer costs 150 against a limit of 100. The check looks at what is already spent, not
    // at what the call will cost, so a single call can carry the total past the limit.
    auto paid = cloud("Paid", {ScriptedTurn::answer("Cloud answer", priced(150))});
    router.registerProvider(paid);
    router.setDailySpendLimit(100);
    // Setting a spending limit also caps how many calls of unknown cost are allowed, here 200 for
    // a limit of 100.
    EXPECT_EQ(router.unpricedCallLimit(), 200);
    EXPECT_EQ(router.complete(request()).text, "Cloud answer");  // 0 spent: allowed, and it passes the limit
    EXPECT_EQ(router.spentToday(), 150);

    // Only cloud providers: refused with the ledger's sentence, nothing stored.
    const auto savedBefore = contexts->saveCalls();
    auto error = errorOf([&] { router.complete(request()); });
    EXPECT_EQ(error.summary(),
              "No model is available. Today's cloud model budget of $1.00 is spent ($1.50 so far). Raise or clear the "
              "cap in Settings › Providers. On-device models cost nothing and still work.");
    // Unlike the refusal with no providers registered, this one does not save the context, but it
    // is still journaled as a failure.
    EXPECT_EQ(contexts->saveCalls(), savedBefore);
    EXPECT_EQ(entries().back().kind, OrvelEventKind::failure);
    EXPECT_EQ(entries().back().summary, error.summary());
    EXPECT_EQ(paid->completeCalls(), 1);

    // An on-device provider still answers, even registered after the cloud one.
    router.registerProvider(onDevice("Local", {ScriptedTurn::answer("Local answer", priced(0))}));
    EXPECT_EQ(router.complete(request()).text, "Local answer");
    EXPECT_EQ(paid->completeCalls(), 1);

    // Clearing the limit lifts both caps, the one on spending and the one on unpriced calls.
    router.setDailySpendLimit(std::nullopt);
    EXPECT_EQ(router.unpricedCallLimit(), std::nullopt);
    EXPECT_EQ(router.dailySpendLimit(), std::nullopt);
}

TEST_F(RouterTest, AStoppedCallerIsNotPassedToTheNextProvider) {
    auto slow = cloud("Slow", {ScriptedTurn::hanging()});
    auto next = cloud("Next");
    router.registerProvider(slow);
    router.registerProvider(next);
    std::stop_source caller;
    // The stop must hit a call in progress. The thread therefore waits until the provider has been
    // entered, since an earlier stop would test a different path.
    std::thread stopper([&] {
        while (slow->completeCalls() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        caller.request_stop();
    });
    // Cancelling surfaces as a ModelError, but unlike a provider failure it must not start the
    // fallback: the caller no longer wants an answer.
    EXPECT_THROW(router.complete(request(), caller.get_token()), ModelError);
    // The thread uses local variables by reference, and destroying a std::thread that was not
    // joined ends the program.
    stopper.join();
    EXPECT_EQ(slow->cancellations(), 1);
    EXPECT_EQ(next->completeCalls(), 0);
    EXPECT_EQ(jobs->jobs().back().state, JobState::failed);
    // A call stopped by its caller leaves a failed job but no journal entry, so it appears neither
    // as an answer nor as a refusal.
    EXPECT_TRUE(entries().empty());
}

TEST_F(RouterTest, ConcurrentCallsKeepTheLedgerExactAndStopAtTheLimit) {
    auto paid = cloud("Paid", {ScriptedTurn::answer("ok", priced(3))});
    router.registerProvider(paid);
    // Eight threads with 40 calls each make 320 calls, which at a price of 3 come to 960 when
    // nothing is refused.
    constexpr int threads = 8, callsEach = 40;
    auto hammer = [&] {
        // The counters are atomic because all the threads update them at once.
        std::atomic<int> answered{0}, refused{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&] {
                for (int i = 0; i < callsEach; ++i) {
                    // Only the router's own error counts as a refusal. An exception of another
                    // type would leave the thread function and end the program.
                    try {
                        router.complete(request());
                        ++answered;
                    } catch (const ModelError&) {
                        ++refused;
                    }
                }
            });
        for (auto& t : pool) t.join();
        return std::pair{answered.load(), refused.load()};
    };

    // No limit: every call counted once.
    auto [answered, refused] = hammer();
    EXPECT_EQ(answered, threads * callsEach);
    EXPECT_EQ(router.spentToday(), 3 * threads * callsEach);
    EXPECT_EQ(paid->completeCalls(), threads * callsEach);

    // With a limit: calls already past the check may finish (at most one per
    // thread), none starts after, and nothing is lost or counted twice.
    clock->advance(24 * 3600);
    router.setDailySpendLimit(300);
    const auto callsBefore = paid->completeCalls();
    std::tie(answered, refused) = hammer();
    const auto started = paid->completeCalls() - callsBefore;
    // A refusal happens before the provider is reached, so each call that did reach it must have
    // been answered.
    EXPECT_EQ(started, answered);
    EXPECT_EQ(answered + refused, threads * callsEach);
    EXPECT_EQ(router.spentToday(), 3 * answered);
    // A hundred answers at 3 each reach the limit, and 320 calls are more than enough to get
    // there.
    EXPECT_GE(router.spentToday(), 300);
    // When the answer that reaches 300 is booked, at most seven other threads can already be past
    // the check, so the total is at most 300 + 7 * 3 = 321, under the bound of 324.
    EXPECT_LT(router.spentToday(), 300 + 3 * threads);
    // One more call after all threads have finished shows that the limit still holds and that the
    // provider is not contacted again.
    EXPECT_THROW(router.complete(request()), ModelError);
    EXPECT_EQ(paid->completeCalls() - callsBefore, started);
}

}  // namespace
}  // namespace orvel::testing
