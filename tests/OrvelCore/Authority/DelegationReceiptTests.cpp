/*
 * Tests cover a delegation receipt from its status table to the answers derived from its fields:
 * whether it is overdue, whether its verification passed and whether it may be accepted. Two
 * helpers supply a running receipt without optional data and a verification whose checks may be
 * left unmade. The rule tests then change the same receipt step by step, so the order of their
 * lines matters.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Authority/DelegationReceipt.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

DelegationReceipt bareReceipt() {
    DelegationReceipt r;
    r.id = DelegationID("D-1");
    r.delegatedTo = OrvelActor::delegate("Sam");
    r.requestedAt = at("2026-12-16T09:00:00Z");
    r.task = "Collect the quotes.";
    r.successCriteria = "Three quotes.";
    r.authorityTier = AuthorityTier::prepare;
    r.expectedOutput = "A table.";
    r.status = DelegationStatus::running;
    return r;
}

// An empty optional means the check was not made, which is not the same as a check that was made
// and failed.
DelegationVerification verification(bool present, std::optional<bool> schema = std::nullopt,
                                    std::optional<bool> citations = std::nullopt,
                                    std::optional<bool> safety = std::nullopt) {
    DelegationVerification v;
    v.expectedOutputPresent = present;
    v.schemaValid = schema;
    v.citationsChecked = citations;
    v.safetyChecked = safety;
    v.verifiedAt = at("2026-12-16T12:00:00Z");
    v.verifiedBy = OrvelActor::user();
    return v;
}

TEST(DelegationStatus, RawValuesNamesAndPredicates) {
    struct Row {
        DelegationStatus status;
        const char* raw;
        const char* name;
        bool closed;
        bool attention;
    } rows[] = {
        {DelegationStatus::requested, "requested", "Requested", false, false},
        {DelegationStatus::queued, "queued", "Queued", false, false},
        {DelegationStatus::running, "running", "Running", false, false},
        {DelegationStatus::waiting, "waiting", "Waiting", false, false},
        {DelegationStatus::blocked, "blocked", "Blocked", false, true},
        {DelegationStatus::returned, "returned", "Returned (unverified)", false, true},
        {DelegationStatus::verified, "verified", "Verified", false, false},
        {DelegationStatus::accepted, "accepted", "Accepted", true, false},
        {DelegationStatus::failed, "failed", "Failed", true, true},
        {DelegationStatus::canceled, "canceled", "Canceled", true, false},
        {DelegationStatus::escalated, "escalated", "Escalated", false, true},
    };
    // Row count and order must equal those of the enum, so a new status fails here until its name
    // and both predicates are decided. The predicates are independent: failed is closed and needs
    // attention, accepted is closed only.
    ASSERT_EQ(allCases<DelegationStatus>().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(allCases<DelegationStatus>()[i], r.status);
        EXPECT_EQ(rawValue(r.status), r.raw);
        EXPECT_EQ(displayName(r.status), r.name);
        EXPECT_EQ(isClosed(r.status), r.closed) << r.raw;
        EXPECT_EQ(needsAttention(r.status), r.attention) << r.raw;
    }
    EXPECT_EQ(fromRawValue<DelegationStatus>("cancelled"), std::nullopt);
    EXPECT_EQ(displayName(DelegationNextAction::revise), "Request revision");
    EXPECT_EQ(displayName(DelegationNextAction::reroute), "Re-route");
    EXPECT_EQ(rawValue(DelegationNextAction::requestApproval), "requestApproval");
}

// A missing expected output fails whatever else succeeded. The other three checks count against
// the result only when explicitly false, so a verification with none of them made still passes.
TEST(DelegationVerification, PassesUnlessAMadeCheckFailed) {
    EXPECT_TRUE(verification(true).passed());
    EXPECT_TRUE(verification(true, true, true, true).passed());
    EXPECT_FALSE(verification(true, false).passed());
    EXPECT_FALSE(verification(true, std::nullopt, false).passed());
    EXPECT_FALSE(verification(true, std::nullopt, std::nullopt, false).passed());
    EXPECT_FALSE(verification(false, true, true, true).passed());
}

// The due moment itself is still on time; one step later the receipt is overdue, provided its
// status is not a closed one.
TEST(DelegationReceipt, IsOverdueOnlyAfterItsDueMomentWhileOpen) {
    auto r = bareReceipt();
    const auto due = at("2026-12-16T17:00:00Z");
    EXPECT_FALSE(r.isOverdue(due + 86400));  // no due moment
    r.dueBy = due;
    EXPECT_FALSE(r.isOverdue(due));
    EXPECT_TRUE(r.isOverdue(due + 1));
    for (auto closed : {DelegationStatus::accepted, DelegationStatus::failed, DelegationStatus::canceled}) {
        r.status = closed;
        EXPECT_FALSE(r.isOverdue(due + 1)) << rawValue(closed);
    }
    r.status = DelegationStatus::escalated;
    EXPECT_TRUE(r.isOverdue(due + 1));
}

// Three conditions must hold together: a parent job, a verification that passed, and some result,
// which is either a summary or at least one reference.
TEST(DelegationReceipt, MayBeAcceptedWithAPassedResultAndAParentJob) {
    auto r = bareReceipt();
    r.verification = verification(true);
    r.resultSummary = "";
    EXPECT_FALSE(r.mayBeAccepted());  // no parent job
    r.parentJob = AgentJobID("J-1");
    EXPECT_TRUE(r.mayBeAccepted());   // an empty summary is a result; the status does not count
    r.resultSummary.reset();
    EXPECT_FALSE(r.mayBeAccepted());
    r.resultReferences = {OrvelReference::memory(MemoryRecordID("M-1"))};
    EXPECT_TRUE(r.mayBeAccepted());
    // The reference is still there, so the failed schema check alone blocks acceptance; having no
    // verification at all blocks it too.
    r.verification = verification(true, false);
    EXPECT_FALSE(r.mayBeAccepted());
    r.verification.reset();
    EXPECT_FALSE(r.mayBeAccepted());
}

TEST(DelegationReceipt, JsonRoundTrip) {
    auto bare = bareReceipt();
    auto json = encode(bare);
    // The helper sets eight fields but ten keys are expected, so two members left at their
    // defaults are written as well.
    EXPECT_EQ(json.size(), 10u);
    EXPECT_EQ(json["authorityTier"], "A1");
    EXPECT_EQ(decode<DelegationReceipt>(json), bare);

    auto full = bare;
    full.parentJob = AgentJobID("J-1");
    full.dueBy = at("2026-12-17T09:00:00Z");
    full.inputs = {OrvelReference::person(PersonID("P-1"), std::string("Ada"))};
    full.costMinorUnits = 120;
    full.tokensUsed = 4000;
    full.resultSummary = "Done.";
    // Citations stay unmade while safety is false, so the round trip has to keep those two states
    // apart.
    full.verification = verification(true, true, std::nullopt, false);
    full.verification->notes = "Checked.";
    full.returnedAt = at("2026-12-16T11:00:00Z");
    full.nextAction = DelegationNextAction::revise;
    EXPECT_EQ(decode<DelegationReceipt>(encode(full)), full);

    json.erase("successCriteria");
    EXPECT_THROW(decode<DelegationReceipt>(json), DecodeError);
}

}  // namespace
}  // namespace orvel
