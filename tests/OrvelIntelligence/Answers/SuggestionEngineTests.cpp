/*
 * Checks how a brief of signals is read by the model and how its suggestions are tied back to
 * those signals. The context budget may keep some signals from the model, so the result separates
 * signals read from signals withheld and drops suggestions resting on a withheld one. The last
 * test covers the failure path, where a caught exception is turned into a noticing that carries an
 * outcome, a failure record and the inputs it was given.
 */
#include <stdexcept>

#include "AnswersFixture.h"
#include "OrvelIntelligence/Answers/SuggestionEngine.h"

namespace orvel::testing {
namespace {

// The handle is what an answer line cites to say which signal it rests on. The other fields are
// fixed, so tests vary only the handle and the size of the summary.
Signal task(std::string handle, std::string summary) {
    return Signal{.handle = std::move(handle),
                  .kind = Signal::Kind::task,
                  .summary = std::move(summary),
                  .office = Office::chiefOfStaff(),
                  .sensitivity = Sensitivity::internal};
}

// About 3,000 tokens of summary, more than the whole budget.
std::string longSummary(char c) { return std::string(12'000, c); }

class SuggestionEngineTest : public AnswersTest {
protected:
    SuggestionEngine engine{answers};
};

// The scripted answer holds a suggestion on purpose: if the model were asked, the request list
// would not stay empty.
TEST_F(SuggestionEngineTest, AnEmptyBriefCallsNoModel) {
    const auto model = provide("Cloud", {ScriptedTurn::answer("SUGGEST: x | S1 | NONE")});
    EXPECT_EQ(engine.read(SignalBrief{}, Office::chiefOfStaff(), now), SuggestionEngine::Result{});
    EXPECT_TRUE(model->requests().empty());
}

// S3 is too long for the budget, so its suggestion is dropped although the brief contains it.
// Keywords and handles match in any case, as "suggest" and "s1" show, and a closing NONE does not
// cancel the suggestion before it.
TEST_F(SuggestionEngineTest, OnlySignalsThatReachedTheModelGroundItsSuggestions) {
    const auto model = provide("Cloud", {ScriptedTurn::answer("SUGGEST: Chase the invoice | S3 | NONE\n"
                                                              "suggest: Book the dentist | s1 | none\n"
                                                              "NONE")});
    SignalBrief brief;
    brief.signals = {task("S1", "Book the dentist"), task("S2", "Renew passport"), task("S3", longSummary('i'))};
    const auto result = engine.read(brief, Office::kpvOperations(), now);

    const auto sent = model->requests().back();
    EXPECT_EQ(sent.instruction, brief.prompt());
    EXPECT_EQ(sent.context.request.task, "Read today's signals against the standing rules for anything worth doing.");
    // The signals are filed under the chief of staff, so this shows that the request takes its
    // office from the argument and not from the signals.
    EXPECT_EQ(sent.context.request.office, Office::kpvOperations());
    EXPECT_FALSE(sent.context.request.allowNarrative);
    ASSERT_TRUE(sent.context.section(ContextStage::sourceEvidence));
    const auto evidence = brief.evidence(now);
    // Whole items are compared, which works because the brief builds equal evidence when given the
    // same instant.
    EXPECT_EQ(sent.context.section(ContextStage::sourceEvidence)->items,
              (std::vector<ContextItem>{evidence[0], evidence[1]}));

    EXPECT_EQ(result.signalsRead, (std::vector<Signal>{brief.signals[0], brief.signals[1]}));
    EXPECT_EQ(result.withheld, 1);
    ASSERT_EQ(result.reading.suggestions.size(), 1u);
    EXPECT_EQ(result.reading.suggestions[0].line, "Book the dentist");
    EXPECT_EQ(result.reading.dropped, 1);  // S3 was in the brief, not in the context
}

// Unlike an empty brief, a brief whose signals are all trimmed still costs one model call. With no
// signal in the context, neither citation holds, so both suggestions are dropped and both signals
// are reported as withheld.
TEST_F(SuggestionEngineTest, ABriefTrimmedAwayWholeStillAsksTheModelAndGroundsNothing) {
    const auto model = provide("Cloud", {ScriptedTurn::answer("SUGGEST: Do it | S1 | NONE\nSUGGEST: Do that | S2 | NONE")});
    SignalBrief brief;
    brief.signals = {task("S1", longSummary('a')), task("S2", longSummary('b'))};
    const auto result = engine.read(brief, Office::chiefOfStaff(), now);
    EXPECT_EQ(model->requests().size(), 1u);
    EXPECT_TRUE(result.signalsRead.empty());
    EXPECT_EQ(result.withheld, 2);
    EXPECT_TRUE(result.reading.suggestions.empty());
    EXPECT_EQ(result.reading.dropped, 2);
}

// Takes the error as an exception pointer, so one function handles model errors and anything else
// that was thrown.
TEST_F(SuggestionEngineTest, AFailedReadingBecomesAStoppedNoticing) {
    struct Case {
        std::exception_ptr error;
        Noticing::Outcome::Case outcome;
        FailureSeverity severity;
        std::string summary;
        std::string recovery;
    };
    // A missing provider and an exceeded ceiling count as refused, since no model was allowed to
    // answer. An interrupted stream or a provider error counts as failed. An exception that is not
    // a model error is only degraded and gets a general sentence.
    const std::vector<Case> cases{
        {std::make_exception_ptr(ModelError::noProviderAvailable("No providers are registered.")),
         Noticing::Outcome::Case::refused, FailureSeverity::blocked,
         "No model is available. No providers are registered.", "Configure a model provider in Settings & Permissions."},
        {std::make_exception_ptr(
             ModelError::sensitivityCeilingExceeded(Sensitivity::restricted, Sensitivity::internal, "Cloud")),
         Noticing::Outcome::Case::refused, FailureSeverity::blocked,
         "Refused: this context contains restricted material, and Cloud may only receive internal.",
         "Use an on-device model, or lower the sensitivity of the records involved."},
        {std::make_exception_ptr(ModelError::streamInterrupted("Cloud", 3, "reset")), Noticing::Outcome::Case::failed,
         FailureSeverity::blocked, ModelError::streamInterrupted("Cloud", 3, "reset").summary(),
         "Ask again for the whole answer. Read what arrived as notes, not as a conclusion."},
        {std::make_exception_ptr(ModelError::failed("Cloud", "boom")), Noticing::Outcome::Case::failed,
         FailureSeverity::blocked, "Cloud could not complete the request.",
         "Try again. If it keeps failing, check the audit trail for detail."},
        {std::make_exception_ptr(std::runtime_error("disk full")), Noticing::Outcome::Case::failed,
         FailureSeverity::degraded, "Orvel could not read today's signals.",
         "Nothing was changed. Try again, or check the audit trail."},
    };
    const std::vector<Signal> signals{task("S1", "Book the dentist")};
    const std::vector<SourceHealth> health{{.sourceName = "Slack"}};
    for (const auto& c : cases) {
        const auto noticing = SuggestionEngine::stopped(c.error, signals, WorkingHours::stated(), health, now);
        EXPECT_EQ(noticing.outcome.kind(), c.outcome) << c.summary;
        EXPECT_EQ(noticing.sentence(), c.summary);
        EXPECT_EQ(noticing.signals, signals);
        EXPECT_TRUE(noticing.suggestions.empty());
        EXPECT_EQ(noticing.sourceHealth, health);
        EXPECT_EQ(noticing.generatedAt, now);
        const auto* failure = noticing.failure();
        // The failure is asserted first because the checks that follow read through the pointer.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, FailureKind::model);
        EXPECT_EQ(failure->severity, c.severity);
        EXPECT_EQ(failure->recoveryAction, c.recovery);
        EXPECT_EQ(failure->occurredAt, now);
        EXPECT_EQ(failure->attemptCount, 1);
        EXPECT_FALSE(failure->willRetry);
        EXPECT_FALSE(failure->subject);
        // The kind of error is inferred from the severity, which holds only while the blocked rows
        // are exactly the model errors. A new row that breaks this pairing needs a field of its
        // own.
        const bool isModelError = c.severity == FailureSeverity::blocked;
        // Model errors keep the task sentence as the preserved input. Other errors have none.
        EXPECT_EQ(failure->preservedInput,
                  isModelError ? std::optional<std::string>(
                                     "Read today's signals against the standing rules for anything worth doing.")
                               : std::nullopt);
        // Only the unknown error exposes its raw message, "disk full", as detail. A model error
        // leaves the detail empty, so "boom" does not appear there.
        EXPECT_EQ(failure->detail, isModelError ? std::nullopt : std::optional<std::string>("disk full"));
    }
}

}  // namespace
}  // namespace orvel::testing
