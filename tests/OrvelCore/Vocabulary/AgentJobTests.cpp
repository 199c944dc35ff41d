/*
 * Exercises a job record: which zone an office works from, what activity its state shows, how long
 * it has run, and its JSON form. The tests start from the job() helper's minimal record and set
 * just the fields they are about, so a failure points to those fields. Times are fixed instants
 * passed in, so elapsed values can be compared exactly.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/AgentJob.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

// Fills what the JSON form requires and leaves the rest unset: no start, finish, parent, subject,
// failure or cost. The Json test relies on this when it compares the bare record.
AgentJob job(JobState state) {
    return AgentJob{.id = AgentJobID("J1"),
                    .label = "Answer a question",
                    .state = state,
                    .office = Office::kivara(),
                    .zone = OfficeZone::homeOffice,
                    .authorityTier = AuthorityTier::prepare,
                    .reason = "The owner asked.",
                    .createdAt = at("2026-12-16T09:00:00Z")};
}

TEST(AgentJob, ZoneOfAnOffice) {
    struct Case {
        const char* office;
        OfficeZone zone;
    };
    // Identifiers are matched exactly, so "HomeOffice" is a different office from "homeOffice".
    // Whatever is not recognised, the empty identifier included, falls to the company desk.
    for (auto c : {Case{"chiefOfStaff", OfficeZone::chiefOfStaff}, Case{"homeOffice", OfficeZone::homeOffice},
                   Case{"kivara", OfficeZone::homeOffice}, Case{"sharedExecutiveRecords", OfficeZone::commonTable},
                   Case{"HomeOffice", OfficeZone::companyDesk}, Case{"Kivara", OfficeZone::companyDesk},
                   Case{"kpvOperations", OfficeZone::companyDesk}, Case{"cobbletonWorks", OfficeZone::companyDesk},
                   Case{"", OfficeZone::companyDesk}}) {
        EXPECT_EQ(workingZone(Office(c.office)), c.zone) << c.office;
    }
}

TEST(AgentJob, ActivityFollowsTheState) {
    struct Case {
        JobState state;
        bool hasParent;
        OfficeActivity activity;
    };
    // A parent turns a running job from working into a handoff. The rows for waiting, failed,
    // queued and succeeded jobs also set one, to show that their state decides alone.
    for (auto c : {Case{JobState::running, true, OfficeActivity::handoff},
                   Case{JobState::running, false, OfficeActivity::working},
                   Case{JobState::waitingOnApproval, true, OfficeActivity::waitingForApproval},
                   Case{JobState::blocked, false, OfficeActivity::attention},
                   Case{JobState::failed, true, OfficeActivity::attention},
                   Case{JobState::queued, true, OfficeActivity::idle},
                   Case{JobState::succeeded, true, OfficeActivity::idle},
                   Case{JobState::canceled, false, OfficeActivity::idle}}) {
        auto j = job(c.state);
        if (c.hasParent) j.parentJob = AgentJobID("parent");
        EXPECT_EQ(j.officeActivity(), c.activity) << rawValue(c.state) << " " << c.hasParent;
    }

    std::vector<JobState> terminal;
    // The terminal states are collected by walking all cases, so the expected list follows
    // declaration order, and a state newly marked terminal would fail here.
    for (auto s : allCases<JobState>())
        if (isTerminal(s)) terminal.push_back(s);
    EXPECT_EQ(terminal, (std::vector<JobState>{JobState::succeeded, JobState::failed, JobState::canceled}));
}

TEST(AgentJob, Elapsed) {
    const auto now = at("2026-12-16T09:30:00Z");
    auto j = job(JobState::running);
    // Without a start there is no elapsed time, whether the job is running or has ended.
    EXPECT_EQ(j.elapsed(now), std::nullopt);
    j.state = JobState::succeeded;
    EXPECT_EQ(j.elapsed(now), std::nullopt);  // never started

    j.state = JobState::running;
    j.startedAt = now - 90;
    EXPECT_EQ(j.elapsed(now), 90.0);
    // The start is 90 seconds before now, so a clock reading 100 seconds before now lies 10
    // seconds ahead of it, and the result is negative.
    EXPECT_EQ(j.elapsed(now - 100), -10.0);  // not clamped

    j.finishedAt = now - 60;
    // Once a finish is set it replaces the clock: 90 minus 60 gives 30, and a reading years later
    // gives the same.
    EXPECT_EQ(j.elapsed(now), 30.0);
    EXPECT_EQ(j.elapsed(at("2030-01-01T00:00:00Z")), 30.0);
    j.finishedAt = now - 120;
    // A finish 30 seconds before the start is subtracted as it stands.
    EXPECT_EQ(j.elapsed(now), -30.0);
}

TEST(AgentJob, Json) {
    auto bare = job(JobState::queued);
    auto json = encode(bare);
    // Unset optional fields write no key at all, not a null. The authority tier is stored under
    // its code, A1, not under the name used in the code.
    EXPECT_EQ(json, parseJson(R"({"id": "J1", "label": "Answer a question", "state": "queued", "office": "kivara",
        "zone": "homeOffice", "authorityTier": "A1", "reason": "The owner asked.",
        "createdAt": "2026-12-16T09:00:00.000000Z"})"));
    EXPECT_EQ(decode<AgentJob>(json), bare);

    auto full = job(JobState::failed);
    full.modelOrTool = "anthropic.claude";
    full.startedAt = at("2026-12-16T09:00:01Z");
    full.finishedAt = at("2026-12-16T09:00:04Z");
    full.parentJob = AgentJobID("J0");
    full.subject = OrvelReference::project(ProjectID("P1"));
    full.failure = OrvelFailure{.id = FailureID("F1"),
                                .kind = FailureKind::model,
                                .severity = FailureSeverity::blocked,
                                .summary = "The model stopped.",
                                .occurredAt = at("2026-12-16T09:00:04Z"),
                                .actor = OrvelActor::model(ModelProviderID("anthropic.claude"))};
    full.estimatedCostMinorUnits = 4;
    // With every optional field set, this round trip goes through encodeJson and decodeJson, where
    // the bare job used encode and decode.
    EXPECT_EQ(decodeJson<AgentJob>(encodeJson(full)), full);

    // Each pass removes one key from a fresh copy, so the error can be due to that key alone.
    for (const char* key : {"id", "label", "state", "office", "zone", "authorityTier", "reason", "createdAt"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<AgentJob>(missing), DecodeError) << key;
    }
    // The last pair uses the tier's name in the code, which is not its stored form and must be
    // refused like an unknown word.
    for (auto [key, value] : {std::pair{"state", "done"}, std::pair{"zone", "lobby"}, std::pair{"authorityTier", "prepare"}}) {
        auto bad = json;
        bad[key] = value;
        EXPECT_THROW(decode<AgentJob>(bad), DecodeError) << key;
    }
}

}  // namespace
}  // namespace orvel
