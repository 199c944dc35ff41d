/*
 * Checks a proposal store through its base interface, using a fixture that asks Maker for a new
 * store per test. The tests follow a proposal from pending to decided: it is saved, listed by
 * state, replaced under its id once decided, and no longer blocks an equal suggestion after that.
 * Equality of suggestions goes by ProposalFingerprint and not by id, and contractProposal() must
 * give each proposal its own id for the two to be told apart.
 */
#pragma once

// Behaviour every ProposalRepository must show, as a typed suite. A store
// instantiates it with a maker type whose `static std::shared_ptr<ProposalRepository>
// make()` returns a fresh, empty store:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, ProposalRepositoryContract, ::testing::Types<MakeInMemoryProposals>);

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "OrvelCore/Proposals/ProposalFingerprint.h"
#include "OrvelCore/Proposals/ProposalRepository.h"
#include "Support/FixedClock.h"

namespace orvel::testing {

// A pending proposal to create a task, with every field set.
inline ProposedAction contractProposal(std::string title, Office taskOffice = Office::homeOffice()) {
    // The microseconds here must survive storage, since the tests compare whole proposals.
    auto t = at("2026-12-16T09:30:00.123456Z");
    auto provenance = Provenance(Provenance::Source::derived({OrvelReference::person(PersonID("P-1"), "Ana")}), t,
                                 Freshness::asOf(t - 60), "signal:1");
    // The task's times all differ: deferUntil is an hour after t, dueBy a day and modifiedAt half
    // a second. A store that swaps two of them or drops fractions of a second fails the equality
    // checks.
    NextAction task{
        .id = TaskID(),
        .title = std::move(title),
        .notes = "From the weekly review",
        .project = ProjectID("PRJ-1"),
        .office = std::move(taskOffice),
        .sensitivity = Sensitivity::confidential,
        .completedAt = std::nullopt,
        .dueBy = t + 86400,
        .deferUntil = t + 3600,
        .isFlagged = true,
        .tags = {"focus-block"},
        .estimatedMinutes = 30,
        .blockedBy = std::nullopt,
        .sortOrder = 2,
        .createdAt = t,
        .modifiedAt = t + 0.5,
        .provenance = provenance,
    };
    AttentionAssessment assessment({AttentionFactorScore(AttentionFactor::urgency, 0.4, "Due soon.",
                                                         Confidence(Confidence::Band::medium, 0.6))},
                                   0.4, Confidence::low(), ContextBundleID("CB-1"));
    // The title was moved into the task above, so the summary has to read it from there.
    return ProposedAction{
        .id = ProposalID(),
        .payload = ProposedAction::Payload::createTask(task),
        .summary = "Start next week on " + task.title + ".",
        .rationale = Rationale{"Because it waits.", assessment, {"Is it still wanted?"}},
        .evidence = "“I will send it Friday.”",
        .office = Office::chiefOfStaff(),
        .sensitivity = Sensitivity::internal,
        .state = ProposedAction::State::pending,
        .proposedAt = t,
        .decidedAt = std::nullopt,
        .provenance = provenance,
    };
}

template <class Maker>
class ProposalRepositoryContract : public ::testing::Test {
protected:
    std::shared_ptr<ProposalRepository> store = Maker::make();
};

TYPED_TEST_SUITE_P(ProposalRepositoryContract);

TYPED_TEST_P(ProposalRepositoryContract, KeepsEveryFieldAndListsByState) {
    auto& store = *this->store;
    EXPECT_TRUE(store.pendingProposals().empty());

    // A variant without evidence, assessment or open questions, which must come back absent or
    // empty rather than filled with defaults.
    auto bare = contractProposal("Call Ana");
    bare.evidence.reset();
    bare.rationale = Rationale{"Why.", std::nullopt, {}};
    // decided() gives a copy with the new state and time. The single microsecond in that time must
    // be kept as well.
    auto declined = contractProposal("Write to Ben").decided(ProposedAction::State::declined,
                                                             at("2026-12-17T08:00:00.000001Z"));
    auto pending = contractProposal("Book the venue");
    for (const auto& p : {bare, declined, pending}) store.save(p);

    auto waiting = store.pendingProposals();
    ASSERT_EQ(waiting.size(), 2u);
    // Looks for an equal proposal anywhere in the list, so the order of pending proposals is left
    // open.
    auto find = [&](const ProposedAction& p) { return std::find(waiting.begin(), waiting.end(), p) != waiting.end(); };
    EXPECT_TRUE(find(bare));
    EXPECT_TRUE(find(pending));
    EXPECT_EQ(store.proposals(ProposedAction::State::declined), std::vector<ProposedAction>{declined});
    // A state in which nothing was saved gives an empty list, not an error.
    EXPECT_TRUE(store.proposals(ProposedAction::State::superseded).empty());
}

TYPED_TEST_P(ProposalRepositoryContract, DecidingReplacesByIdAndEndsDeduplication) {
    auto& store = *this->store;
    auto p = contractProposal("Call  Ana");
    store.save(p);
    // The titles differ in case, inner spaces and a trailing newline, and the ids differ too, yet
    // the fingerprint must be the same.
    const auto sameSuggestion = ProposalFingerprint::of(contractProposal(" call ana\n"));
    EXPECT_TRUE(store.hasPendingProposal(sameSuggestion));
    // The same title with the task in another office counts as a different suggestion.
    EXPECT_FALSE(store.hasPendingProposal(ProposalFingerprint::of(contractProposal("call ana", Office::kivara()))));

    auto approved = p.decided(ProposedAction::State::approved, at("2026-12-18T10:00:00Z"));
    // The decided copy has the same id, so saving it must replace the pending one; the checks
    // below would fail if both were kept.
    store.save(approved);
    EXPECT_TRUE(store.pendingProposals().empty());
    EXPECT_EQ(store.proposals(ProposedAction::State::approved), std::vector<ProposedAction>{approved});
    // Only pending proposals count as duplicates, so the approved one no longer matches its own
    // fingerprint.
    EXPECT_FALSE(store.hasPendingProposal(sameSuggestion));
}

TYPED_TEST_P(ProposalRepositoryContract, SavesAPendingSuggestionOnlyOnce) {
    auto& store = *this->store;
    auto first = contractProposal("Call Ana");
    EXPECT_TRUE(store.saveIfNoPendingDuplicate(first));
    auto again = contractProposal("CALL ANA ");
    // False means that nothing was written: the proposal already waiting stays as it is, and the
    // later one is not stored.
    EXPECT_FALSE(store.saveIfNoPendingDuplicate(again));
    EXPECT_EQ(store.pendingProposals(), std::vector<ProposedAction>{first});

    // Once the first is decided, the same suggestion may wait again.
    store.save(first.decided(ProposedAction::State::declined, at("2026-12-18T10:00:00Z")));
    // The later proposal has its own id, so it is added as a new pending record beside the
    // declined one.
    EXPECT_TRUE(store.saveIfNoPendingDuplicate(again));
    EXPECT_EQ(store.pendingProposals(), std::vector<ProposedAction>{again});
}

TYPED_TEST_P(ProposalRepositoryContract, ConcurrentMakersLeaveOneProposalWaiting) {
    auto& store = *this->store;
    std::vector<ProposedAction> attempts;
    // The eight proposals share a title but not an id, so a check by id alone would let them all
    // through.
    for (int i = 0; i < 8; ++i) attempts.push_back(contractProposal("Call Ana"));
    std::atomic<int> saved = 0;
    std::vector<std::thread> threads;
    for (const auto& p : attempts)
        threads.emplace_back([&store, &saved, p] {
            // The counter is atomic because several threads may raise it at the same moment.
            if (store.saveIfNoPendingDuplicate(p)) ++saved;
        });
    for (auto& t : threads) t.join();
    // Looking for a duplicate and saving must be one step. If two threads both looked before
    // either had saved, both would succeed and the count would be 2.
    EXPECT_EQ(saved.load(), 1);
    EXPECT_EQ(store.pendingProposals().size(), 1u);
}

// A new test must be added to this list too, or GoogleTest reports it as forgotten at program
// start.
REGISTER_TYPED_TEST_SUITE_P(ProposalRepositoryContract, KeepsEveryFieldAndListsByState,
                            DecidingReplacesByIdAndEndsDeduplication, SavesAPendingSuggestionOnlyOnce,
                            ConcurrentMakersLeaveOneProposalWaiting);

}  // namespace orvel::testing
