/*
 * Tests a proposal through its life: its fingerprint, its age, the decision on it, its JSON form
 * and the store that holds it. The fingerprint joins payload kind, task office and a lightly
 * normalised title, and is the key by which a store is asked about a pending proposal. The shared
 * repository contract runs here against `InMemoryProposals`, and the last test adds what that
 * store does when told to fail.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Proposals/ProposalFingerprint.h"
#include "OrvelCore/Proposals/ProposedAction.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryProposals.h"
#include "Support/ProposalRepositoryContract.h"

namespace orvel::testing {

// The typed suite takes a type, not an object, so the store is made through a static `make`.
struct MakeInMemoryProposals {
    static std::shared_ptr<ProposalRepository> make() { return std::make_shared<InMemoryProposals>(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, ProposalRepositoryContract, ::testing::Types<MakeInMemoryProposals>);

namespace {

using State = ProposedAction::State;

std::string fingerprint(const std::string& title, Office office = Office::homeOffice()) {
    return ProposalFingerprint::of(contractProposal(title, std::move(office)));
}

// Pairs of spaces are replaced in a single pass: three spaces become two, as one pair shrinks and
// the odd space stays, and four also become two. An inner tab is kept, though tabs, line ends and
// U+2028 are trimmed at the ends.
TEST(ProposalFingerprint, NormalisesOnlyCaseEndsAndOneDoubledSpace) {
    struct Case {
        const char* title;
        const char* expected;
    };
    for (auto c : std::vector<Case>{
             {"  Call  Ana  ", "task.create|homeOffice|call ana"},
             {"call ana", "task.create|homeOffice|call ana"},
             {"Call   Ana", "task.create|homeOffice|call  ana"},
             {"Call    Ana", "task.create|homeOffice|call  ana"},
             {"Call\tAna", "task.create|homeOffice|call\tana"},
             {"\n ÉTÉ \u2028", "task.create|homeOffice|été"},
             {"", "task.create|homeOffice|"},
             {" \t\n ", "task.create|homeOffice|"},
         })
        EXPECT_EQ(fingerprint(c.title), c.expected) << c.title;

    EXPECT_NE(fingerprint("Call Ana", Office::homeOffice()), fingerprint("Call Ana", Office::kivara()));
    // Lower-casing stops at the title; office names keep their case and so tell two proposals
    // apart.
    EXPECT_EQ(fingerprint("x", Office("Acme")), "task.create|Acme|x");
    EXPECT_NE(fingerprint("x", Office("Acme")), fingerprint("x", Office("acme")));

    // The proposal's own office and everything but the task's title and
    // office stay out of it.
    auto p = contractProposal("Call Ana", Office::kivara());
    auto other = p;
    other.office = Office::homeOffice();
    other.summary = "Something else";
    other.state = State::declined;
    EXPECT_EQ(ProposalFingerprint::of(p), "task.create|kivara|call ana");
    EXPECT_EQ(ProposalFingerprint::of(other), ProposalFingerprint::of(p));
}

// Dates are compared, not elapsed time: two minutes across midnight make 1 day. A moment on an
// earlier date than the proposal gives a negative age.
TEST(ProposedAction, AgeCountsCalendarDaysInTheGivenZone) {
    auto p = contractProposal("x");
    p.proposedAt = at("2026-12-16T23:59:00Z");
    Calendar utc("UTC");
    EXPECT_EQ(p.ageInDays(at("2026-12-17T00:01:00Z"), utc), 1);
    EXPECT_EQ(p.ageInDays(at("2026-12-16T23:59:59Z"), utc), 0);
    EXPECT_EQ(p.ageInDays(at("2026-12-15T12:00:00Z"), utc), -1);
    EXPECT_EQ(p.ageInDays(at("2027-01-16T00:00:00Z"), utc), 31);
    // In New York both moments fall on the 16th.
    EXPECT_EQ(p.ageInDays(at("2026-12-17T00:01:00Z"), Calendar("America/New_York")), 0);
}

TEST(ProposedAction, DecidingMakesACopy) {
    const auto p = contractProposal("x");
    auto t = at("2026-12-18T10:00:00Z");
    auto d = p.decided(State::approved, t);
    EXPECT_FALSE(d.isPending());
    EXPECT_EQ(d.decidedAt, t);
    EXPECT_TRUE(p.isPending());
    EXPECT_FALSE(p.decidedAt);
    // Undoing the state and the date restores equality, so `decided` changes nothing else that
    // equality sees.
    d.state = p.state;
    d.decidedAt.reset();
    EXPECT_EQ(d, p);

    EXPECT_EQ(displayName(State::pending), "Waiting on you");
    EXPECT_EQ(displayName(State::superseded), "No longer relevant");
    EXPECT_EQ(p.payload.kind(), "task.create");
}

TEST(ProposedAction, JsonFormAndReadingErrors) {
    auto full = contractProposal("Call Ana").decided(State::declined, at("2026-12-18T10:00:00Z"));
    EXPECT_EQ(decode<ProposedAction>(encode(full)), full);

    auto bare = contractProposal("Call Ana");
    bare.evidence.reset();
    auto j = encode(bare);
    EXPECT_FALSE(j.contains("evidence"));
    EXPECT_FALSE(j.contains("decidedAt"));
    EXPECT_EQ(j["state"], "pending");
    EXPECT_EQ(j["office"], "chiefOfStaff");
    EXPECT_EQ(j["payload"]["createTask"]["_0"], encode(*bare.payload.createdTask()));
    EXPECT_EQ(decode<ProposedAction>(j), bare);

    auto withNulls = j;
    withNulls["evidence"] = nullptr;
    withNulls["decidedAt"] = nullptr;
    EXPECT_EQ(decode<ProposedAction>(withNulls), bare);

    // A key the reader doesn't know is passed over when `createTask` is beside it; an empty
    // payload fails, as the first case below shows.
    auto extra = j;
    extra["payload"]["deleteTask"] = 1;
    EXPECT_EQ(decode<ProposedAction>(extra), bare);

    // Edits a fresh copy of `j`, so one broken field doesn't carry over to the next case. The word
    // "decoded" stands for the absence of an error.
    auto failure = [&](auto edit) {
        auto bad = j;
        edit(bad);
        try {
            decode<ProposedAction>(bad);
        } catch (const DecodeError& e) {
            return e.description();
        }
        return std::string("decoded");
    };
    EXPECT_EQ(failure([](Json& b) { b["payload"] = Json::object(); }), "Invalid number of keys found, expected one.");
    EXPECT_NE(failure([](Json& b) { b["state"] = "Pending"; }), "decoded");
    EXPECT_NE(failure([](Json& b) { b.erase("summary"); }), "decoded");
    EXPECT_NE(failure([](Json& b) { b.erase("provenance"); }), "decoded");
}

// A failing store throws on a query too, rather than answering that no duplicate is pending. Once
// the failure is lifted the list is empty, so the refused save left nothing behind.
TEST(InMemoryProposals, AFailingStoreSavesNothing) {
    InMemoryProposals store;
    store.failWith("The Vault is not open.");
    EXPECT_THROW(store.saveIfNoPendingDuplicate(contractProposal("x")), OrvelError);
    EXPECT_THROW((void)store.hasPendingProposal("task.create|homeOffice|x"), OrvelError);
    store.failWith(std::nullopt);
    EXPECT_TRUE(store.pendingProposals().empty());
}

}  // namespace
}  // namespace orvel::testing
