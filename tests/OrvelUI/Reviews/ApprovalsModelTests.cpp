/*
 * Tests ApprovalsModel, which reads text for commitments, files them as proposals and lets the
 * owner approve or decline them. The model works with in-memory stores and a fixed clock, and its
 * work waits on an executor that the test drains, so the state can be checked both while work is
 * under way and after it lands. An approval goes through a real PolicyEngine, which writes to
 * `journal`; what the model itself reports goes to `recorded`, and tests look at both to see that
 * nothing is entered twice. Failures are injected through the stores or the extractor, followed by
 * checks of what was left behind.
 */
#include <gtest/gtest.h>

#include "OrvelAuthority/PolicyEngine.h"
#include "OrvelCore/Authority/AuthorityPolicy.h"
#include "OrvelCore/Proposals/ProposalFingerprint.h"
#include "OrvelCore/Support/Errors.h"
#include "OrvelUI/Reviews/ApprovalsModel.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemoryProposals.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"
#include "Support/ReviewSamples.h"
#include "Support/SplitExecutor.h"

namespace orvel::testing {
namespace {

// The reference store, with saves that can be made to fail on their own
// (after a number of good ones) while reads go on working.
class FlakyProposals final : public ProposalRepository {
public:
    std::vector<ProposedAction> proposals(ProposedAction::State state) const override { return inner.proposals(state); }
    void save(const ProposedAction& p) override {
        check();
        inner.save(p);
    }
    bool hasPendingProposal(const std::string& f) const override { return inner.hasPendingProposal(f); }
    bool saveIfNoPendingDuplicate(const ProposedAction& p) override {
        // The check comes before the inner store is touched, so a save that throws leaves nothing
        // written. Both ways of saving draw on the same count.
        check();
        return inner.saveIfNoPendingDuplicate(p);
    }
    // Saves after the next `good` ones throw; -1 heals.
    int goodSavesLeft = -1;
    InMemoryProposals inner;

private:
    // With 1 left, the first save passes and takes the count to 0, and from then on each save
    // throws, because 0 is not counted down further. Negative values skip both branches, so saves
    // are unlimited until a test sets a count.
    void check() {
        if (goodSavesLeft == 0) throw OrvelError("The disk is full.");
        if (goodSavesLeft > 0) --goodSavesLeft;
    }
};

// State shared by the tests below. GoogleTest builds a fresh fixture for each test, but a loop
// over cases inside one test keeps the same members, so such loops replace the stores or clear
// `recorded` themselves.
struct ApprovalsFixture : ::testing::Test {
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at("2026-12-16T09:30:00Z"));
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    // Read when make() is called, so a test has to set it before making its model.
    std::shared_ptr<Executor> runner;  // in place of `executor` when set
    std::shared_ptr<InMemoryJournal> journal = std::make_shared<InMemoryJournal>();
    std::shared_ptr<FlakyProposals> proposals = std::make_shared<FlakyProposals>();
    std::shared_ptr<InMemoryTasks> tasks = std::make_shared<InMemoryTasks>();
    // Holds only what the model reports through recordEvent; entries by the policy engine go to
    // `journal` instead.
    std::vector<OrvelEvent> recorded;
    int changes = 0;
    // What the fake extractor finds: titles, and whether it throws.
    std::vector<std::string> found;
    bool extractorThrows = false;
    bool extractorChecksWaiting = true;  // false: as if another reading filed it after the check

    // Builds a model that is not yet attached to any store, as before the Vault opens. The
    // callbacks capture the fixture, so `found` and the two extractor flags are looked up when a
    // reading runs and may be changed after the model exists. An empty list of policies gives an
    // engine that grants nothing.
    std::unique_ptr<ApprovalsModel> make(std::vector<AuthorityPolicy> policies = AuthorityPolicy::orvelDefaults(),
                                         bool withExtractor = true) {
        ApprovalsModel::Extract extract;
        if (withExtractor)
            extract = [this](std::string_view, const Office& office, Sensitivity, Instant now,
                             const CommitmentExtractor::AlreadyProposed& already) {
                if (extractorThrows) throw OrvelError("No provider may read restricted material.");
                CommitmentExtractor::Sweep sweep;
                for (const auto& title : found) {
                    // The same title, office and time give a proposal like the one a test has
                    // already filed, so the fingerprint can match it.
                    auto p = sampleProposal(title, now, office);
                    if (extractorChecksWaiting && already(ProposalFingerprint::of(p)))
                        ++sweep.alreadyWaiting;
                    else
                        sweep.proposals.push_back(p);
                }
                return sweep;
            };
        auto model = std::make_unique<ApprovalsModel>(ApprovalsModel::Wiring{
            .engine = std::make_shared<PolicyEngine>(std::move(policies), journal),
            .extractor = extract,
            .recordEvent = [this](const OrvelEvent& e) { recorded.push_back(e); },
            .onChange = [this] { ++changes; },
            .executor = runner ? runner : executor,
            .clock = clock,
            .calendar = Calendar("UTC", "en_US")});
        return model;
    }

    // Starts a reading, drains the queue and returns the outcome given to the callback. It drains
    // `executor` only, so it does not suit a test that sets `runner`. The callback writes to a
    // local variable, which is fine because it has to have run before this returns; if it has not,
    // the expectation fails and the caller gets a failed sweep instead of an empty optional.
    CommitmentSweep readAll(ApprovalsModel& model, const std::string& text = "I'll send Ana the deck tomorrow.") {
        std::optional<CommitmentSweep> out;
        model.read(text, Office::chiefOfStaff(), Sensitivity::restricted, "what you said",
                   [&](CommitmentSweep s) { out = s; });
        executor->runAll();
        EXPECT_TRUE(out.has_value());
        return out.value_or(CommitmentSweep::failed());
    }
};

TEST(CommitmentSweepTest, EachOutcomeHasItsSentence) {
    // In queued() the first number is what was newly filed and the second what was already
    // waiting, so queued(2, 3) reads "2 new" and "3 were already there". One is written as a word
    // at the start of a sentence, and singular and plural are both covered.
    const std::vector<std::pair<CommitmentSweep, std::string>> cases{
        {CommitmentSweep::unavailable(), "Orvel cannot read for commitments yet — the Vault is still opening."},
        {CommitmentSweep::nothingFound(), "Nothing in this reads as a commitment. Orvel has not added anything."},
        {CommitmentSweep::failed(), "Orvel could not read that. Nothing was changed."},
        // Some filed before a save failed: those wait, the rest are missing.
        {CommitmentSweep::failed(1),
         "One commitment now waits for you in Inbox & approvals; Orvel could not file the rest."},
        {CommitmentSweep::failed(2),
         "2 commitments now wait for you in Inbox & approvals; Orvel could not file the rest."},
        {CommitmentSweep::queued(0, 1), "Nothing new — the one commitment in this is already waiting on you."},
        {CommitmentSweep::queued(0, 3), "Nothing new — all 3 commitments in this are already waiting on you."},
        {CommitmentSweep::queued(1, 0), "One commitment is waiting for you in Inbox & approvals. Nothing has been added."},
        {CommitmentSweep::queued(12, 0),
         "12 commitments are waiting for you in Inbox & approvals. Nothing has been added."},
        {CommitmentSweep::queued(1, 1), "One new commitment is waiting for you in Inbox & approvals; 1 was already "
                                        "there. Nothing has been added."},
        {CommitmentSweep::queued(2, 3), "2 new commitments are waiting for you in Inbox & approvals; 3 were already "
                                        "there. Nothing has been added."},
    };
    for (const auto& [sweep, sentence] : cases) EXPECT_EQ(sweep.sentence(), sentence);
}

TEST_F(ApprovalsFixture, TheHeadlineSaysWhatIsWaitingAndHowLong) {
    auto model = make();
    EXPECT_EQ(model->headline(), "Orvel cannot say what is waiting yet.");
    model->attach(proposals, tasks);
    const auto today = clock->now();
    // This is 34.5 hours before the fixed clock's 09:30 on 16 December but two calendar days
    // earlier. The expected "2 days" therefore shows that dates are counted, not spans of 24
    // hours.
    const auto twoDaysAgo = at("2026-12-14T23:00:00Z");
    struct Case {
        std::vector<Instant> made;
        std::string headline;
    };
    // The age is told only when several things wait and the oldest is at least two days old: 15
    // December at 08:00 is one day back and goes unmentioned, and so does the age of a single
    // thing. The old proposal sits in the middle, so the model cannot simply take the first or the
    // last.
    const std::vector<Case> cases{
        {{}, "Nothing is waiting on you."},
        {{twoDaysAgo}, "One thing is waiting on you."},
        {{today, today, today}, "3 things are waiting on you."},
        {{today, at("2026-12-15T08:00:00Z"), today}, "3 things are waiting on you."},
        {{today, twoDaysAgo, today}, "3 things are waiting on you, the oldest for 2 days."},
    };
    for (const auto& c : cases) {
        // A new store for each case keeps the proposals of the previous one out of the count; the
        // model has to be attached to it again.
        proposals = std::make_shared<FlakyProposals>();
        for (std::size_t i = 0; i < c.made.size(); ++i)
            proposals->save(sampleProposal("task " + std::to_string(i), c.made[i]));
        model->attach(proposals, tasks);
        model->load();
        executor->runAll();
        EXPECT_EQ(model->headline(), c.headline);
    }
}

TEST_F(ApprovalsFixture, ReadingBeforeTheVaultOpensOrWithoutAnExtractorIsUnavailable) {
    auto model = make();
    // Nothing is attached yet, so the reading is refused, but the callback still gets an outcome
    // and the model is not left thinking.
    EXPECT_EQ(readAll(*model), CommitmentSweep::unavailable());
    EXPECT_FALSE(model->state().isThinking);
    EXPECT_EQ(executor->pending(), 0u);
    EXPECT_EQ(model->readingState().sentence,
              std::optional<std::string>("Orvel cannot read for commitments yet — the Vault is still opening."));

    // Stores alone are not enough: without an extractor the answer is the same after attaching.
    auto without = make(AuthorityPolicy::orvelDefaults(), false);
    without->attach(proposals, tasks);
    EXPECT_FALSE(without->canRead());
    EXPECT_FALSE(without->readingState().canRead);
    EXPECT_EQ(readAll(*without), CommitmentSweep::unavailable());
}

TEST_F(ApprovalsFixture, AReadingFilesWhatIsNewJournalsItAndSaysSo) {
    struct Case {
        std::vector<std::string> waiting;  // already pending before the reading
        std::vector<std::string> found;
        CommitmentSweep sweep;
        std::string action;
        std::string result;
        std::string summary;
        std::size_t pendingAfter;
    };
    // The audit result is the number newly filed, not the number found. In the first case two are
    // found, one of them already waiting, so the result is "1" and two are pending afterwards.
    // Finding only what already waits is still "proposal.create" with "0"; "proposal.none" is kept
    // for a text with no commitment in it.
    const std::vector<Case> cases{
        {{"Send Ana the deck"}, {"Send Ana the deck", "Book the venue"}, CommitmentSweep::queued(1, 1),
         "proposal.create", "1",
         "Orvel found one commitment in what you said and proposed it, alongside 1 already waiting. Nothing was added.",
         2},
        {{"Send Ana the deck"}, {"Send Ana the deck"}, CommitmentSweep::queued(0, 1), "proposal.create", "0",
         "Orvel read what you said and found 1 commitment already waiting on you. Nothing new was proposed.", 1},
        {{}, {"Send Ana the deck", "Book the venue"}, CommitmentSweep::queued(2, 0), "proposal.create", "2",
         "Orvel found 2 commitments in what you said and proposed them. Nothing was added.", 2},
        {{}, {}, CommitmentSweep::nothingFound(), "proposal.none", "0",
         "Orvel read what you said for commitments and found none.", 0},
    };
    for (const auto& c : cases) {
        proposals = std::make_shared<FlakyProposals>();
        // Filed straight into the store, as if by an earlier reading, so the extractor's check
        // meets a pending proposal with the same fingerprint.
        for (const auto& title : c.waiting) proposals->save(sampleProposal(title, clock->now()));
        recorded.clear();
        found = c.found;
        auto model = make();
        model->attach(proposals, tasks);
        // No callback is passed here; the outcome has to be found in lastSweep as well.
        model->read("I'll send Ana the deck.", Office::chiefOfStaff(), Sensitivity::restricted, "what you said", nullptr);
        // The flag is up before the executor has run anything, so a screen can show the reading
        // from the moment it is asked for.
        EXPECT_TRUE(model->state().isThinking);
        EXPECT_TRUE(model->readingState().isThinking);
        executor->runAll();
        EXPECT_FALSE(model->state().isThinking);
        EXPECT_EQ(model->state().lastSweep, c.sweep);
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].audit->action, c.action);
        EXPECT_EQ(recorded[0].audit->result, c.result);
        EXPECT_EQ(recorded[0].summary, c.summary);
        EXPECT_EQ(recorded[0].kind, OrvelEventKind::userAction);
        EXPECT_EQ(recorded[0].office, Office::chiefOfStaff());
        EXPECT_EQ(model->state().pending.size(), c.pendingAfter);
        // The list held by the model and the one in the store have to be the same length, which
        // shows that the model read the store back after filing.
        EXPECT_EQ(proposals->pendingProposals().size(), c.pendingAfter);
    }
}

TEST_F(ApprovalsFixture, AFailedExtractionChangesNothingAndSaysSo) {
    extractorThrows = true;
    auto model = make();
    model->attach(proposals, tasks);
    EXPECT_EQ(readAll(*model), CommitmentSweep::failed());
    ASSERT_TRUE(model->state().failure);
    // The summary and the advice are the model's own words, while the text of the exception
    // appears only in the detail.
    EXPECT_EQ(model->state().failure->summary, "Orvel could not read that for commitments.");
    EXPECT_EQ(model->state().failure->recoveryAction, "Nothing was changed. Try again, or check the audit trail.");
    EXPECT_EQ(model->state().failure->detail, "No provider may read restricted material.");
    EXPECT_EQ(model->state().failure->kind, FailureKind::localService);
    EXPECT_TRUE(recorded.empty());
    EXPECT_FALSE(model->state().isThinking);
}

TEST_F(ApprovalsFixture, ASweepThatFailsPartWaySaysHowManyNowWaitAndShowsThem) {
    found = {"Send Ana the deck", "Book the venue", "Call the bank"};
    // One good save for three finds: the deck is filed, the venue throws, and the bank is not
    // filed either. The outcome is failed(1), the filed proposal is shown, and no event is
    // recorded for a sweep that did not finish.
    proposals->goodSavesLeft = 1;
    auto model = make();
    model->attach(proposals, tasks);
    EXPECT_EQ(readAll(*model), CommitmentSweep::failed(1));
    ASSERT_TRUE(model->state().failure);
    EXPECT_EQ(model->state().failure->recoveryAction,
              "One commitment now waits in Inbox & approvals; the rest were not filed. Try again, or check the audit "
              "trail.");
    ASSERT_EQ(model->state().pending.size(), 1u);
    EXPECT_EQ(model->state().pending[0].payload.createdTask()->title, "Send Ana the deck");
    EXPECT_TRUE(recorded.empty());

    // Nothing filed at all: then nothing was changed, and it says so.
    proposals = std::make_shared<FlakyProposals>();
    // Now the very first save throws, so the advice has to go back to saying that nothing was
    // changed.
    proposals->goodSavesLeft = 0;
    model->attach(proposals, tasks);
    EXPECT_EQ(readAll(*model), CommitmentSweep::failed());
    EXPECT_EQ(model->state().failure->recoveryAction, "Nothing was changed. Try again, or check the audit trail.");
}

TEST_F(ApprovalsFixture, ACommitmentFiledByAnotherReadingMeanwhileCountsAsWaiting) {
    found = {"Send Ana the deck"};
    // With its check off, the extractor returns the commitment as new each time. Only the store's
    // saveIfNoPendingDuplicate() can then stop the second copy.
    extractorChecksWaiting = false;
    auto model = make();
    model->attach(proposals, tasks);
    // Both readings are asked for before either has run. The first files the proposal; the second
    // is refused by the store and counts it as already waiting, so its result is "0" and the sweep
    // is queued(0, 1).
    model->read("text", Office::chiefOfStaff(), Sensitivity::restricted, "what you said", nullptr);
    model->read("text", Office::chiefOfStaff(), Sensitivity::restricted, "what you said", nullptr);
    executor->runAll();
    EXPECT_EQ(proposals->pendingProposals().size(), 1u);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[1].audit->result, "0");
    EXPECT_EQ(model->state().lastSweep, CommitmentSweep::queued(0, 1));
    EXPECT_FALSE(model->state().isThinking);
}

// A load that read the list before an approval lands after the approval's
// own read-back, whether it was asked for before the approval or after it:
// the approved proposal does not come back.
TEST_F(ApprovalsFixture, ALoadLandingAfterAnApprovalDoesNotBringItBack) {
    for (const bool loadFirst : {true, false}) {
        // Jobs and continuations are run separately here, which allows the list to be read before
        // the approval and delivered after it. It is set as the runner before make(), which picks
        // the executor.
        auto split = std::make_shared<SplitExecutor>();
        runner = split;
        proposals = std::make_shared<FlakyProposals>();
        tasks = std::make_shared<InMemoryTasks>();
        const auto proposal = sampleProposal("Send Ana the deck", clock->now());
        proposals->save(proposal);
        auto model = make();
        model->attach(proposals, tasks);
        if (loadFirst) model->load();
        model->approve(proposal);
        if (!loadFirst) model->load();
        // The load is at index 0 when asked for first and at 1 otherwise. Once it has run, the
        // approval is the only job left and so is at 0. In both orders the load's continuation is
        // then first in line and the approval's second, which is why index 1 lands the approval.
        // Changing this order would no longer deliver an outdated list last.
        split->runJob(loadFirst ? 0 : 1);  // the load reads the proposal as waiting
        split->runJob(0);                  // the approval is carried out and read back
        split->runContinuation(1);         // the approval lands
        split->runAll();                   // then the load
        EXPECT_TRUE(model->state().pending.empty()) << loadFirst;
        EXPECT_EQ(model->headline(), "Nothing is waiting on you.") << loadFirst;
        EXPECT_EQ(model->state().recentlyDecided.size(), 1u) << loadFirst;
    }
}

TEST_F(ApprovalsFixture, ApprovingGoesThroughTheEngineAddsTheTaskAndTellsTheHostOnce) {
    const auto proposal = sampleProposal("Send Ana the deck", clock->now());
    proposals->save(proposal);
    auto model = make();
    model->attach(proposals, tasks);
    model->load();
    executor->runAll();
    model->approve(proposal);
    // Both flags are set as soon as approve() is called, before the engine has been asked, so a
    // card can be locked straight away.
    EXPECT_TRUE(model->state().isWorking);
    EXPECT_TRUE(model->isDeciding(proposal.id));
    executor->runAll();
    EXPECT_FALSE(model->state().isWorking);
    // The host is told once for one added task.
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(tasks->actions().size(), 1u);
    EXPECT_EQ(tasks->actions()[0], *proposal.payload.createdTask());
    EXPECT_TRUE(model->state().pending.empty());
    ASSERT_EQ(model->state().recentlyDecided.size(), 1u);
    EXPECT_EQ(model->state().recentlyDecided[0].state, ProposedAction::State::approved);
    EXPECT_EQ(model->state().recentlyDecided[0].decidedAt, clock->now());
    // The engine's entry is the record of it; the model writes none.
    EXPECT_TRUE(recorded.empty());
    const auto entries = journal->events(std::nullopt, std::nullopt, std::nullopt, 10);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, OrvelEventKind::authority);
    EXPECT_EQ(entries[0].summary.rfind("Sanctioned, confirmed by a human: ", 0), 0u) << entries[0].summary;
    EXPECT_EQ(entries[0].audit->confirmedVia, ConfirmationChannel::inApp);
}

TEST_F(ApprovalsFixture, ARefusalByTheEngineLeavesTheProposalPending) {
    const auto proposal = sampleProposal("Send Ana the deck", clock->now());
    proposals->save(proposal);
    // The engine is real, so with no policies the refusal comes from the authority check itself
    // and is entered in its journal as "refused". The task store, the proposal and the host are
    // left alone, and the card is freed for another try.
    auto model = make({});  // no policy grants task.create
    model->attach(proposals, tasks);
    model->approve(proposal);
    executor->runAll();
    ASSERT_TRUE(model->state().failure);
    EXPECT_EQ(model->state().failure->kind, FailureKind::authority);
    EXPECT_EQ(model->state().failure->summary, "Orvel could not carry that out.");
    EXPECT_EQ(model->state().failure->recoveryAction, "Nothing was changed. Try again, or check the audit trail.");
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(tasks->actions().empty());
    EXPECT_EQ(proposals->pendingProposals().size(), 1u);
    EXPECT_FALSE(model->state().isWorking);
    EXPECT_FALSE(model->isDeciding(proposal.id));
    EXPECT_EQ(journal->events(std::nullopt, std::nullopt, std::nullopt, 10)[0].audit->result, "refused");
}

TEST_F(ApprovalsFixture, OneDecisionPerProposalAtATime) {
    const auto proposal = sampleProposal("Send Ana the deck", clock->now());
    proposals->save(proposal);
    auto model = make();
    model->attach(proposals, tasks);
    // While the first approval is under way, a second one and a decline for the same proposal are
    // dropped rather than queued, so exactly one job is pending.
    model->approve(proposal);
    model->approve(proposal);
    model->decline(proposal);
    EXPECT_EQ(executor->pending(), 1u);
    executor->runAll();
    EXPECT_EQ(tasks->actions().size(), 1u);
    EXPECT_EQ(proposals->proposals(ProposedAction::State::approved).size(), 1u);
    EXPECT_TRUE(proposals->proposals(ProposedAction::State::declined).empty());
    EXPECT_TRUE(recorded.empty());

    // A card drawn before the decision is acted on only while the
    // proposal, read afresh, still waits.
    model->decline(proposal);
    model->approve(proposal);
    executor->runAll();
    EXPECT_EQ(tasks->actions().size(), 1u);
    EXPECT_TRUE(proposals->proposals(ProposedAction::State::declined).empty());
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(changes, 1);
}

TEST_F(ApprovalsFixture, ATaskSavedButNotMarkedApprovedIsSaidAndARetryKeepsOneTask) {
    const auto proposal = sampleProposal("Send Ana the deck", clock->now());
    proposals->save(proposal);
    // Set after the proposal is filed, so the save that fails is the one marking it approved. By
    // then the task is already in its store, and the message has to say so instead of claiming
    // that nothing was changed.
    proposals->goodSavesLeft = 0;
    auto model = make();
    model->attach(proposals, tasks);
    model->approve(proposal);
    executor->runAll();
    ASSERT_TRUE(model->state().failure);
    EXPECT_EQ(model->state().failure->kind, FailureKind::localService);
    EXPECT_EQ(model->state().failure->recoveryAction->rfind(
                  "The task was added, but the proposal could not be marked approved.", 0),
              0u);
    EXPECT_EQ(tasks->actions().size(), 1u);
    EXPECT_EQ(model->state().pending.size(), 1u);

    proposals->goodSavesLeft = -1;
    // The retry uses the proposal the model still shows as pending. Carrying it out again must not
    // add a second task, so the count stays at one while the proposal finally leaves the list.
    model->approve(model->state().pending[0]);
    executor->runAll();
    EXPECT_EQ(tasks->actions().size(), 1u);
    EXPECT_TRUE(proposals->pendingProposals().empty());

    // A task that could not be saved leaves nothing changed, truly.
    const auto second = sampleProposal("Book the venue", clock->now());
    proposals->save(second);
    // This time the task store fails, which comes before the proposal is marked, so neither store
    // has changed.
    tasks->failWith("The task store is locked.");
    // Cleared first, so that the failure read below belongs to this attempt.
    model->dismissFailure();
    model->approve(second);
    executor->runAll();
    EXPECT_EQ(model->state().failure->recoveryAction, "Nothing was changed. Try again, or check the audit trail.");
    EXPECT_EQ(proposals->pendingProposals().size(), 1u);
}

TEST_F(ApprovalsFixture, DecliningJournalsTheOwnersCorrectionAndChangesNoTask) {
    // An office given explicitly, so the event can be seen to take it from the proposal.
    const auto proposal = sampleProposal("Send Ana the deck", clock->now(), Office("company.kivara"));
    proposals->save(proposal);
    auto model = make();
    model->attach(proposals, tasks);
    model->decline(proposal);
    executor->runAll();
    // Unlike an approval, a decline is recorded by the model itself, as a correction by the user.
    // The host is not told, because no task changed.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].kind, OrvelEventKind::correction);
    EXPECT_EQ(recorded[0].actor, OrvelActor::user());
    EXPECT_EQ(recorded[0].office, Office("company.kivara"));
    EXPECT_EQ(recorded[0].summary, "Declined: Add “Send Ana the deck” to your tasks.");
    EXPECT_EQ(recorded[0].audit->action, "proposal.decline");
    EXPECT_EQ(recorded[0].audit->result, "declined");
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(tasks->actions().empty());
    EXPECT_EQ(model->state().recentlyDecided.size(), 1u);

    // A decline that cannot be stored is not journaled.
    const auto second = sampleProposal("Book the venue", clock->now());
    proposals->save(second);
    // The proposal is already filed, so the save that throws is the one storing the decline. The
    // count of events stays at the one from the first part.
    proposals->goodSavesLeft = 0;
    model->decline(second);
    executor->runAll();
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(model->state().failure->summary, "Orvel could not record that.");
}

TEST_F(ApprovalsFixture, RecentlyDecidedKeepsTheEightLatestAndUndatedLast) {
    for (int i = 0; i < 12; ++i) {
        auto p = sampleProposal("task " + std::to_string(i), clock->now());
        // Odd ones are approved and even ones declined, a minute apart, so the expected list can
        // only come from merging both states by time.
        p = p.decided(i % 2 ? ProposedAction::State::approved : ProposedAction::State::declined,
                      clock->now() + i * 60.0);
        // Number 11 would be the latest of all with its date. Without one it sorts last and falls
        // outside the eight, so the list runs from task 10 down to task 3.
        if (i == 11) p.decidedAt.reset();
        proposals->save(p);
    }
    auto model = make();
    model->attach(proposals, tasks);
    model->load();
    executor->runAll();
    const auto& decided = model->state().recentlyDecided;
    ASSERT_EQ(decided.size(), 8u);
    std::vector<std::string> titles;
    for (const auto& p : decided) titles.push_back(p.payload.createdTask()->title);
    EXPECT_EQ(titles, (std::vector<std::string>{"task 10", "task 9", "task 8", "task 7", "task 6", "task 5", "task 4",
                                                "task 3"}));

    // With fewer, the undated one sorts after every dated one.
    proposals = std::make_shared<FlakyProposals>();
    auto undated = sampleProposal("undated", clock->now()).decided(ProposedAction::State::approved, clock->now());
    // decided() has set the same time on both, so removing it here leaves the missing date as the
    // reason for the order.
    undated.decidedAt.reset();
    proposals->save(undated);
    proposals->save(sampleProposal("dated", clock->now()).decided(ProposedAction::State::declined, clock->now()));
    model->attach(proposals, tasks);
    model->load();
    executor->runAll();
    EXPECT_EQ(model->state().recentlyDecided.back().payload.createdTask()->title, "undated");
}

TEST_F(ApprovalsFixture, AnUnreadableInboxIsAFailureAndTheListsStay) {
    proposals->save(sampleProposal("Send Ana the deck", clock->now()));
    auto model = make();
    auto failing = std::make_shared<InMemoryProposals>();
    // This store throws when it is read, as a locked Vault would. A failed load has to leave a
    // failure to show and the list as it was, here still empty.
    failing->failWith("The Vault is locked.");
    model->attach(failing, tasks);
    model->load();
    executor->runAll();
    ASSERT_TRUE(model->state().failure);
    EXPECT_EQ(model->state().failure->summary, "Orvel could not read what is waiting for you.");
    EXPECT_EQ(model->state().failure->severity, FailureSeverity::degraded);
    EXPECT_TRUE(model->state().pending.empty());
    model->dismissFailure();
    EXPECT_FALSE(model->state().failure);
}

// However many proposals wait, a change of the rest of the state (a reading,
// a decision under way, a failure) is made without copying them, and
// listeners hear only of changes that are ones.
TEST_F(ApprovalsFixture, ThePendingListIsNotCopiedWhenTheRestOfTheStateChanges) {
    // At least one proposal has to be loaded, since the test compares the address of the list's
    // buffer and an empty list may have none.
    for (int i = 0; i < 3; ++i) proposals->save(sampleProposal("task " + std::to_string(i), clock->now()));
    const auto waiting = proposals->pendingProposals()[0];
    const auto gone = sampleProposal("Decided elsewhere", clock->now());  // a card the store no longer holds
    auto model = make();
    model->attach(proposals, tasks);
    model->load();
    executor->runAll();
    int heard = 0;
    auto subscription = model->subscribe([&](const ApprovalsState&) { ++heard; });
    struct Step {
        const char* what;
        std::function<void()> act;
        int changes;  // heard by a listener
        bool filesOne = false;  // the pending list itself changes
    };
    // The steps build on each other and must run in this order: one starts a reading and the next
    // drains it, and the dismissal needs the failure left by the step before. The first empty
    // reading is heard 1 + 2 times, an identical one after it only twice. The step that breaks the
    // task store also repairs it, so later steps are not affected.
    const std::vector<Step> steps{
        {"the same lists read again", [&] { model->load(); executor->runAll(); }, 0},
        {"the same stores attached again", [&] { model->attach(proposals, tasks); }, 0},
        {"a reading begins", [&] { model->read("text", Office::chiefOfStaff(), Sensitivity::restricted, "it", nullptr); }, 1},
        {"it finds nothing", [&] { executor->runAll(); }, 2},
        {"the same again", [&] { readAll(*model); }, 2},
        {"a stale card declined", [&] { model->decline(gone); executor->runAll(); }, 2},
        {"a stale card approved", [&] { model->approve(gone); executor->runAll(); }, 2},
        {"an approval that cannot save its task", [&] { tasks->failWith("The task store is locked."); model->approve(waiting); executor->runAll(); tasks->failWith(std::nullopt); }, 3},
        {"the failure dismissed", [&] { model->dismissFailure(); }, 1},
        {"dismissed again", [&] { model->dismissFailure(); }, 0},
        {"a reading files one", [&] { found = {"Book the venue"}; readAll(*model); }, 4, true},
    };
    for (const auto& step : steps) {
        // The address of the first element shows whether the list was left alone: a copy put in
        // its place would have another buffer. Steps that file a proposal are exempt, as their
        // list really is a new one.
        const auto* rows = model->state().pending.data();
        ASSERT_NE(rows, nullptr) << step.what;
        // Counted afresh for each step, so the expected numbers are per step and not running
        // totals.
        heard = 0;
        step.act();
        EXPECT_EQ(heard, step.changes) << step.what;
        if (!step.filesOne) EXPECT_EQ(model->state().pending.data(), rows) << step.what;
    }
    // Three proposals at the start and one filed by the last step. The approval that failed has
    // left its proposal waiting, and neither stale card has added or removed anything.
    EXPECT_EQ(model->state().pending.size(), 4u);
    EXPECT_FALSE(model->state().isThinking);
    EXPECT_FALSE(model->state().isWorking);
    EXPECT_TRUE(model->state().deciding.empty());
    EXPECT_EQ(model->state().lastSweep, CommitmentSweep::queued(1, 0));
}

}  // namespace
}  // namespace orvel::testing
