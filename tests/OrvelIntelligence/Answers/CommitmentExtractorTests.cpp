/*
 * Checks how a passage of speech becomes pending task proposals. The model's reply is parsed into
 * title and quote candidates, and a caller-supplied check on each candidate's fingerprint then
 * decides whether it is proposed or only counted as already waiting. The parsing tests use static
 * functions and need no fixture. The others script a provider first, call the extractor, and then
 * look at both the request the model received and the sweep that came back.
 */
#include <stdexcept>

#include "AnswersFixture.h"
#include "OrvelIntelligence/Answers/CommitmentExtractor.h"
#include "OrvelIntelligence/Answers/ModelAnswerText.h"

namespace orvel::testing {
namespace {

using Candidate = CommitmentExtractor::Candidate;

// The base fixture is constructed before these members, so the answer service already exists when
// the extractor takes it.
class CommitmentTest : public AnswersTest {
protected:
    CommitmentExtractor extractor{answers};
    std::vector<std::string> asked;
    // Returning false means no equal proposal is waiting, so every candidate is proposed. The
    // fingerprints are kept in call order, which lets a test check their form or show that the
    // check was never reached.
    CommitmentExtractor::AlreadyProposed nothingWaiting = [this](const std::string& fingerprint) {
        asked.push_back(fingerprint);
        return false;
    };
};

TEST(CommitmentLines, AreReadLenientlyAndBounded) {
    const std::string title140(140, 't');
    const std::string quote300(300, 'q');
    struct Case {
        std::string answer;
        std::vector<Candidate> expected;
    };
    // The rows pin the limits from both sides: a 140-character title is kept and a 141-character
    // one is discarded whole, while a 300-character quote is merely cut to 240. "Go" is too short
    // for a title. Only the first bar separates title from quote, so later bars stay in the quote.
    // In the last row "call ada" repeats "Call Ada" apart from case, so the first spelling and its
    // empty quote win, and seven lines give four candidates.
    const std::vector<Case> cases{
        {"NONE", {}},
        {"Here you go:\n\n  task:   Call the bank  \nThanks.", {{"Call the bank", ""}}},
        {"TASK: Go | I'll go", {}},
        {"TASK: " + title140 + " | mine", {{title140, "mine"}}},
        {"TASK: " + title140 + "t | mine", {}},
        {"TASK: Send the deck | I'll send the deck | tomorrow", {{"Send the deck", "I'll send the deck | tomorrow"}}},
        {"TASK: Call Ada |" + quote300, {{"Call Ada", quote300.substr(0, 240)}}},
        {"TASK: | no title", {}},
        {"TASK:Pay rent|\r\nTASK:\tBook flights\t|\tI'll book them\t\r\n", {{"Pay rent", ""}, {"Book flights", "I'll book them"}}},
        // Characters, not bytes: three accented letters make a title.
        {"TASK: e\u0301e\u0301e\u0301", {{"e\u0301e\u0301e\u0301", ""}}},
        {"TASK: Call Ada\nTASK: call ada | again\nTASK: Three\nTASK: Four\nTASK: Five\nTASK: Six\nTASK: Seven",
         {{"Call Ada", ""}, {"Three", ""}, {"Four", ""}, {"Five", ""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(CommitmentExtractor::candidates(c.answer), c.expected) << c.answer;

    // An answer past the bound is read up to its last whole line within it.
    std::string flood = "TASK: First one\n";
    while (flood.size() < ModelAnswerText::maximumBytes - 10) flood += "Just prose, nothing to see here.\n";
    // The loop stops at most 10 bytes short of the bound and this line is 21 bytes long, so it
    // must end past the bound and is not read as a whole line.
    flood += "TASK: Past the bound\n";
    EXPECT_EQ(CommitmentExtractor::candidates(flood), (std::vector<Candidate>{{"First one", ""}}));
    // One byte too many with no line break leaves no whole line to fall back on, so the result is
    // empty instead of a cut line.
    EXPECT_EQ(ModelAnswerText::bounded(std::string(ModelAnswerText::maximumBytes + 1, 'x')), "");
}

// Length is measured after trimming: the first passage is 23 characters raw but 20 without its
// padding, and is not sent. With 21 the model is asked. Both sweeps find nothing, so only the
// request count tells the two paths apart.
TEST_F(CommitmentTest, ShortPassagesCallNoModel) {
    const auto model = provide("Cloud", {ScriptedTurn::answer("NONE")});
    const auto sweep = extractor.propose("  " + std::string(20, 'a') + "\n", Office::chiefOfStaff(),
                                         Sensitivity::internal, now, nothingWaiting);
    EXPECT_TRUE(sweep.foundNothing());
    EXPECT_TRUE(model->requests().empty());

    const auto read = extractor.propose(std::string(21, 'a'), Office::chiefOfStaff(), Sensitivity::internal, now,
                                        nothingWaiting);
    EXPECT_TRUE(read.foundNothing());
    EXPECT_EQ(model->requests().size(), 1u);
}

TEST_F(CommitmentTest, EachCommitmentBecomesAPendingTaskProposal) {
    const auto model = provide("Studio", {ScriptedTurn::answer("TASK: Send the deck | I'll send the deck tomorrow\n"
                                                               "TASK: Call the bank")});
    const std::string passage = "Board prep. I'll send the deck tomorrow, and the bank wants a call.";
    // The surrounding whitespace is here to show that the evidence sent to the model is the
    // trimmed passage.
    const auto sweep =
        extractor.propose("\n" + passage + "  ", Office::kpvOperations(), Sensitivity::confidential, now, nothingWaiting);

    const auto sent = model->requests().back();
    EXPECT_EQ(sent.instruction, CommitmentExtractor::prompt);
    EXPECT_EQ(sent.context.request.task, "Read a passage for commitments the speaker made.");
    ASSERT_TRUE(sent.context.section(ContextStage::sourceEvidence));
    const auto& evidence = sent.context.section(ContextStage::sourceEvidence)->items;
    ASSERT_EQ(evidence.size(), 1u);
    EXPECT_EQ(evidence[0].text, passage);
    EXPECT_EQ(evidence[0].office, Office::kpvOperations());
    EXPECT_EQ(evidence[0].sensitivity, Sensitivity::confidential);
    // The passage counts as the user's own words, hence a human source and high confidence,
    // captured at the instant passed in.
    EXPECT_EQ(evidence[0].provenance, Provenance(Provenance::Source::human(OrvelActor::user()), now, Freshness::asOf(now)));
    EXPECT_EQ(evidence[0].confidence, Confidence::high());

    ASSERT_EQ(sweep.proposals.size(), 2u);
    EXPECT_EQ(sweep.alreadyWaiting, 0);
    const auto& deck = sweep.proposals[0];
    EXPECT_EQ(deck.summary, "Add \u201CSend the deck\u201D to your tasks.");
    EXPECT_EQ(deck.rationale, (Rationale{.summary = "You said something that sounded like a commitment. Orvel has not "
                                                    "added anything — this is waiting on you.",
                                         .assessment = std::nullopt,
                                         .openQuestions = {}}));
    EXPECT_EQ(deck.evidence, "I'll send the deck tomorrow");
    EXPECT_EQ(deck.office, Office::kpvOperations());
    EXPECT_EQ(deck.sensitivity, Sensitivity::confidential);
    EXPECT_EQ(deck.state, ProposedAction::State::pending);
    EXPECT_EQ(deck.proposedAt, now);
    EXPECT_FALSE(deck.decidedAt);
    // The proposal is marked as derived, while the task inside it names the model and the context
    // it was answered from. The two provenances differ on purpose and should not be merged.
    EXPECT_EQ(deck.provenance, Provenance(Provenance::Source::derived({}), now, Freshness::asOf(now)));

    // The pointer is asserted before use because the checks below dereference it.
    const auto* task = deck.payload.createdTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->title, "Send the deck");
    EXPECT_EQ(task->notes, "From: \"I'll send the deck tomorrow\"");
    EXPECT_EQ(task->office, Office::kpvOperations());
    EXPECT_EQ(task->sensitivity, Sensitivity::confidential);
    EXPECT_EQ(task->createdAt, now);
    EXPECT_EQ(task->modifiedAt, now);
    EXPECT_EQ(task->sortOrder, 0);
    EXPECT_FALSE(task->isFlagged || task->dueBy || task->deferUntil || task->completedAt || task->project ||
                 task->blockedBy || task->estimatedMinutes);
    EXPECT_TRUE(task->tags.empty());
    EXPECT_EQ(task->provenance, Provenance(Provenance::Source::model(ModelProviderID("Studio"), sent.context.id), now,
                                           Freshness::asOf(now)));
    EXPECT_EQ(task->id.rawValue.size(), 36u);

    // Without words of its own, a commitment carries no notes and no evidence.
    EXPECT_FALSE(sweep.proposals[1].evidence);
    EXPECT_FALSE(sweep.proposals[1].payload.createdTask()->notes);
    // A fingerprint joins the action, the office and the lower-cased title, so the same commitment
    // in different capitals matches one already waiting. The check runs once per candidate, in
    // answer order.
    EXPECT_EQ(asked, (std::vector<std::string>{"task.create|kpvOperations|send the deck",
                                               "task.create|kpvOperations|call the bank"}));
}

TEST_F(CommitmentTest, CommitmentsAlreadyWaitingAreCountedNotProposed) {
    provide("Cloud", {ScriptedTurn::answer("TASK: Call the bank\nTASK: Pay rent")});
    const auto passage = std::string("I'll call the bank and pay the rent.");
    // Only the rent fingerprint is reported as waiting, so one candidate is proposed and the other
    // adds one to the count.
    const auto some = extractor.propose(passage, Office::chiefOfStaff(), Sensitivity::internal, now,
                                        [](const std::string& f) { return f == "task.create|chiefOfStaff|pay rent"; });
    ASSERT_EQ(some.proposals.size(), 1u);
    EXPECT_EQ(some.proposals[0].payload.createdTask()->title, "Call the bank");
    EXPECT_EQ(some.alreadyWaiting, 1);

    const auto all =
        extractor.propose(passage, Office::chiefOfStaff(), Sensitivity::internal, now, [](const std::string&) { return true; });
    EXPECT_TRUE(all.proposals.empty());
    EXPECT_EQ(all.alreadyWaiting, 2);
    // Commitments that are all waiting still count as found, so a caller can tell this from a
    // passage that held none.
    EXPECT_FALSE(all.foundNothing());

    // An error from the caller's check passes through unchanged. It is not taken as either answer,
    // so no duplicate is proposed on a failed lookup.
    EXPECT_THROW(extractor.propose(passage, Office::chiefOfStaff(), Sensitivity::internal, now,
                                   [](const std::string&) -> bool { throw std::runtime_error("store closed"); }),
                 std::runtime_error);
}

TEST_F(CommitmentTest, APassageOverTheBudgetIsTrimmedAndTheAnswerStillRead) {
    const auto model = provide("Cloud", {ScriptedTurn::answer("TASK: Call the bank")});
    const auto sweep = extractor.propose(std::string(12'000, 'p'), Office::chiefOfStaff(), Sensitivity::internal, now,
                                         nothingWaiting);
    // At about four characters a token, 12,000 characters come to some 3,000 tokens and do not
    // fit. The whole item is dropped, not shortened, yet the model is still asked and its answer
    // still yields a proposal.
    EXPECT_FALSE(model->requests().back().context.section(ContextStage::sourceEvidence));
    EXPECT_EQ(model->requests().back().context.droppedForBudget().size(), 1u);
    EXPECT_EQ(sweep.proposals.size(), 1u);
}

TEST_F(CommitmentTest, AModelFailureProposesNothing) {
    // No provider is registered in this test, so the router has nothing to choose. The error
    // reaches the caller before any candidate exists, which is why the waiting check is never
    // consulted.
    EXPECT_EQ(thrownError<ModelError>([&] {
                  extractor.propose("I will call the bank tomorrow.", Office::chiefOfStaff(), Sensitivity::internal,
                                    now, nothingWaiting);
              }).value().kind(),
              ModelError::Case::noProviderAvailable);
    EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace orvel::testing
