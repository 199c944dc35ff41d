/*
 * Drives the answer service through its whole-answer and streaming calls, and checks what it asks
 * of the context assembler, what it sends to a model and what it hands back. Each test scripts one
 * or more providers, puts a question at the fixture's fixed `now`, then compares the returned
 * answer or events with the requests the provider recorded. The router, assembler, memory and
 * stores come from the fixture, so providers and sources must be in place before the call that is
 * meant to see them.
 */
#include <thread>

#include "AnswersFixture.h"
#include "Support/RecordSamples.h"
#include "Support/TableEmbedding.h"

namespace orvel::testing {
namespace {

using Case = AnswerStreamEvent::Case;

// A provider that, while it answers, has itself taken off the router.
class VanishingProvider : public RecordingModelProvider {
public:
    VanishingProvider(std::shared_ptr<const ModelProvider> inner, std::function<void()> whileAnswering)
        : RecordingModelProvider(std::move(inner)), whileAnswering_(std::move(whileAnswering)) {}
    ModelResponse complete(const ModelRequest& request, std::stop_token stop) const override {
        // The callback runs before the reply is made, so by the time the router gets a response
        // this provider's registration is already gone. Run afterwards, it would not cover a
        // lookup made during the call.
        whileAnswering_();
        return RecordingModelProvider::complete(request, stop);
    }

private:
    std::function<void()> whileAnswering_;
};

// Runs one question through both styles against one provider. Written sends the bare question with
// 500 reply tokens; spoken appends its instruction after a blank line and allows 160. Everything
// else in the request must be equal for both.
TEST_F(AnswersTest, EveryCallHasTheFixedRequestAndTheStylesBudget) {
    struct Style {
        AnswerStyle style;
        std::int64_t replyTokens;
        std::string instruction;
    };
    const std::vector<Style> styles{
        {AnswerStyle::written, 500, "What is next?"},
        {AnswerStyle::spoken, 160,
         "What is next?\n\nAnswer out loud, so keep it to two or three sentences a person can follow without seeing a "
         "screen. Lead with the useful thing. No lists, no headings, no markdown. If the honest answer is that you do "
         "not know, say that in one sentence."}};
    const auto model = provide("Studio", {ScriptedTurn::answer("Lunch.", Usage{.inputTokens = 900, .latency = 0.5})},
                               DataResidency::localNetwork("studio.local"));
    for (const auto& s : styles) {
        // The padding around the question is deliberate: the task, the instruction and the
        // recorded question must all come back as "What is next?".
        const auto answer = answers.answer("  What is next?\n", s.style, Office::kpvOperations(), true, std::nullopt,
                                           {}, now);
        // The context is asked for as on-device and up to restricted, although the provider that
        // answers is on the local network. Where the answer really ran is checked separately,
        // through its residency.
        EXPECT_EQ(answer.context.request, (ContextRequest{.task = "What is next?",
                                                          .office = Office::kpvOperations(),
                                                          .authorityTier = AuthorityTier::observe,
                                                          .targetResidency = DataResidency::onDevice(),
                                                          .maxSensitivityPermitted = Sensitivity::restricted,
                                                          .tokenBudget = 2'500,
                                                          .now = now,
                                                          .allowNarrative = true}));
        // Requests pile up over the loop, so the last one belongs to the style under test.
        const auto sent = model->requests().back();
        EXPECT_EQ(sent.instruction, s.instruction);
        EXPECT_EQ(sent.expectedOutput, OutputContract::prose());
        EXPECT_EQ(sent.budget, (CallBudget{.maxOutputTokens = s.replyTokens, .timeout = 60, .maxRetries = 1}));
        EXPECT_EQ(sent.temperature, 0.2);
        // One context is sent, returned and stored under its id, so a stored record can be matched
        // to what the model saw.
        EXPECT_EQ(sent.context, answer.context);
        EXPECT_EQ(contexts->context(answer.context.id), answer.context);

        EXPECT_EQ(answer.question, "What is next?");
        EXPECT_EQ(answer.text, "Lunch.");
        EXPECT_EQ(answer.providerName, "Studio");
        EXPECT_EQ(answer.residency, DataResidency::localNetwork("studio.local"));
        EXPECT_EQ(answer.usage, (Usage{.inputTokens = 900, .latency = 0.5}));
        EXPECT_EQ(answer.maxSensitivity(), Sensitivity::internal);  // the request item of the live state
    }
}

// The description replaces the question only in gathering context. The model is still instructed
// with the trimmed question, and the answer records that same text.
TEST_F(AnswersTest, ADescriptionGathersTheContextInPlaceOfTheQuestion) {
    auto embedding = std::make_shared<TableEmbedding>(std::map<std::string, std::vector<double>>{});
    assembler->attach(std::make_shared<SemanticIndex>(embedding));
    memory->save(sampleFact("Board seat", "Accepted"));
    const auto model = provide("Cloud", {ScriptedTurn::answer("NONE")});

    const auto answer = answers.answer(" Read this. ", AnswerStyle::written, Office::chiefOfStaff(), false,
                                       std::string("Read a passage for commitments."), {}, now);
    EXPECT_EQ(answer.context.request.task, "Read a passage for commitments.");
    // The request is the second item of the live state, so adding an item ahead of it shifts this
    // index.
    EXPECT_EQ(answer.context.section(ContextStage::liveState)->items[1].text,
              "The request: Read a passage for commitments.");
    // The counts show which text was used for the search: the description was embedded once and
    // the question not at all.
    EXPECT_EQ(embedding->calls("Read a passage for commitments."), 1);
    EXPECT_EQ(embedding->calls("Read this."), 0);
    EXPECT_EQ(model->requests().back().instruction, "Read this.");
    EXPECT_EQ(answer.question, "Read this.");

    // Given, even empty, the description stands as it is.
    EXPECT_EQ(answers.answer("Q", AnswerStyle::written, Office::chiefOfStaff(), false, std::string(), {}, now)
                  .context.request.task,
              "");
}

TEST_F(AnswersTest, ABlankQuestionFailsBeforeAnythingIsAssembledOrSent) {
    const auto model = provide("Cloud", {ScriptedTurn::answer("Hi")});
    const auto error = thrownError<ModelError>(
        [&] { answers.answer(" \n\t ", AnswerStyle::written, Office::chiefOfStaff(), false, std::nullopt, {}, now); }).value();
    EXPECT_EQ(error, ModelError::noProviderAvailable("There was no question to answer."));
    EXPECT_EQ(error.summary(), "No model is available. There was no question to answer.");

    // Making the stream is outside the error capture, so a blank question must not throw here; the
    // error is due at the first read.
    auto stream = answers.stream("\n", AnswerStyle::spoken, Office::chiefOfStaff(), false, std::nullopt, {}, now);
    std::vector<AnswerStreamEvent> events;
    const auto streamed = thrownError<ModelError>([&] {
        while (auto e = stream.next()) events.push_back(*e);
    }).value();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(streamed, error);

    // No request, no journal entry and no stored context: the blank check has to come ahead of
    // every one of these steps, for both calls.
    EXPECT_TRUE(model->requests().empty());
    EXPECT_TRUE(journal->all().empty());
    EXPECT_TRUE(contexts->recentContexts(10).empty());
}

TEST_F(AnswersTest, AStreamNamesTheProviderThatAnsweredAfterAFallback) {
    provide("First", {ScriptedTurn::failing(ModelError::failed("First", "bad request"))}, DataResidency::onDevice());
    provide("Second", {ScriptedTurn::pieces({"Hel", "lo"})}, DataResidency::localNetwork("studio.local"));
    auto stream = answers.stream("Hi?", AnswerStyle::written, Office::chiefOfStaff(), false, std::nullopt, {}, now);
    const auto events = stream.drain();

    // Two routes, two pieces and the final answer make five. The assertion stops the test before
    // the indexing below could run past the end.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind(), Case::routed);
    EXPECT_EQ(events[0].route().destination.displayName, "First");
    EXPECT_EQ(events[1].route().destination,
              (ModelDestination{ModelProviderID("id.Second"), "Second", DataResidency::localNetwork("studio.local")}));
    // Falling back keeps the context already assembled, so the second provider is given the same
    // one as the first.
    EXPECT_EQ(events[1].route().context, events[0].route().context);
    EXPECT_EQ(events[2], AnswerStreamEvent::delta("Hel"));
    EXPECT_EQ(events[3], AnswerStreamEvent::delta("lo"));
    ASSERT_EQ(events[4].kind(), Case::answered);
    const auto& answer = events[4].answer();
    EXPECT_EQ(answer.text, "Hello");
    EXPECT_EQ(answer.question, "Hi?");
    EXPECT_EQ(answer.providerName, "Second");
    EXPECT_EQ(answer.residency, DataResidency::localNetwork("studio.local"));
    EXPECT_EQ(answer.context, events[0].route().context);
}

TEST_F(AnswersTest, RouterFailuresPassUnchanged) {
    // No provider is registered yet, which is what makes this call fail; the one below must stay
    // after it.
    const auto whole = thrownError<ModelError>(
        [&] { answers.answer("Hi?", AnswerStyle::written, Office::chiefOfStaff(), false, std::nullopt, {}, now); }).value();
    EXPECT_EQ(whole, ModelError::noProviderAvailable("No providers are registered."));

    // The break comes after "Half" has been produced, so the failure surfaces as an interrupted
    // stream, not as the plain failure the script raised.
    provide("Cloud", {ScriptedTurn::cutOff({"Half"}, std::make_exception_ptr(ModelError::failed("Cloud", "reset")))});
    auto stream = answers.stream("Hi?", AnswerStyle::written, Office::chiefOfStaff(), false, std::nullopt, {}, now);
    EXPECT_EQ(thrownError<ModelError>([&] { stream.drain(); }).value().kind(), ModelError::Case::streamInterrupted);
}

TEST_F(AnswersTest, AnAnswerNamesWhereItsProviderRanEvenIfItWasRemovedMeanwhile) {
    auto scripted = ScriptedModelProvider::make(
        {.id = "id.Studio", .name = "Studio", .residency = DataResidency::localNetwork("studio.local")},
        {ScriptedTurn::answer("Done.")});
    // The id removed must match the scripted one, or the provider stays registered and the
    // empty-router check fails.
    router.registerProvider(
        std::make_shared<VanishingProvider>(scripted, [this] { router.unregister(ModelProviderID("id.Studio")); }));
    const auto answer =
        answers.answer("Hi?", AnswerStyle::spoken, Office::chiefOfStaff(), false, std::nullopt, {}, now);
    EXPECT_TRUE(router.registeredProviders().empty());
    EXPECT_EQ(answer.providerName, "Studio");
    EXPECT_EQ(answer.residency, DataResidency::localNetwork("studio.local"));
}

TEST_F(AnswersTest, RecentJournalLinesReachOnlyAModelClearedForRestrictedMaterial) {
    auto events = std::make_shared<InMemoryJournal>();
    events->append(OrvelEvent{.id = OrvelEventID(),
                              .kind = OrvelEventKind::userAction,
                              .summary = "Saved note \u201CSeverance terms\u201D",
                              .occurredAt = now - 60,
                              .actor = OrvelActor::user()});
    assembler->attach(memory, events);
    // A confidential ceiling lies below the restricted level the journal line brings, and with no
    // other provider registered the call is refused.
    router.registerProvider(ScriptedModelProvider::make(
        {.id = "id.Open", .name = "Open", .ceiling = Sensitivity::confidential}, {ScriptedTurn::answer("Hi")}));
    const auto refused = thrownError<ModelError>([&] {
                             answers.answer("Hi?", AnswerStyle::written, Office::chiefOfStaff(), false, std::nullopt,
                                            {}, now);
                         }).value();
    EXPECT_EQ(refused.kind(), ModelError::Case::sensitivityCeilingExceeded);

    provide("Local", {ScriptedTurn::answer("Hello")}, DataResidency::onDevice());
    const auto answer =
        answers.answer("Hi?", AnswerStyle::written, Office::chiefOfStaff(), false, std::nullopt, {}, now);
    EXPECT_EQ(answer.providerName, "Local");
    // The same measure is internal in the first test, where no such journal was attached; here the
    // journal line raises it to restricted.
    EXPECT_EQ(answer.maxSensitivity(), Sensitivity::restricted);
}

TEST_F(AnswersTest, DroppingAStreamCancelsTheCall) {
    // The script gives one piece and then hangs, so the test reads just the route and that piece
    // before letting go.
    provide("Slow", {ScriptedTurn::hanging({"Thinking"})});
    {
        auto stream = answers.stream("Hi?", AnswerStyle::written, Office::chiefOfStaff(), false, std::nullopt, {}, now);
        EXPECT_EQ(stream.next()->kind(), Case::routed);
        EXPECT_EQ(*stream.next(), AnswerStreamEvent::delta("Thinking"));
    }
    // Read straight after the block ends, with no waiting: the cancellation must have been counted
    // by the time the stream's destructor returns.
    EXPECT_EQ(scripts["Slow"]->cancellations(), 1);
}

}  // namespace
}  // namespace orvel::testing
