/*
 * Checks the raw and display names of project statuses and the JSON form of projects and goals.
 * Records are encoded, compared after decoding, and then decoded again from copies with one key
 * removed or altered. Project tolerates absent or null optional fields, while the required keys of
 * both records raise DecodeError when missing.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Records/Goal.h"
#include "OrvelCore/Records/Project.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"
#include "Support/TaskRepositoryContract.h"

namespace orvel {
namespace {

using testing::at;

TEST(ProjectStatus, NamesAttentionAndFinish) {
    struct Case {
        ProjectStatus status;
        const char* raw;
        const char* name;
        bool needsAttention, finished;
    };
    const Case cases[] = {
        {ProjectStatus::active, "active", "Active", false, false},
        {ProjectStatus::blocked, "blocked", "Blocked", true, false},
        {ProjectStatus::stalled, "stalled", "Stalled", true, false},
        {ProjectStatus::deferred, "deferred", "Deferred", false, false},
        {ProjectStatus::complete, "complete", "Complete", false, true},
        {ProjectStatus::abandoned, "abandoned", "Abandoned", false, true},
    };
    std::vector<ProjectStatus> order;
    // The rows must cover the statuses in the order allCases gives, because the list collected
    // here is compared with it after the loop.
    for (const auto& c : cases) {
        order.push_back(c.status);
        EXPECT_EQ(rawValue(c.status), c.raw);
        EXPECT_EQ(fromRawValue<ProjectStatus>(c.raw), c.status);
        EXPECT_EQ(displayName(c.status), c.name);
        EXPECT_EQ(needsAttention(c.status), c.needsAttention) << c.raw;
        Project p{.status = c.status};
        EXPECT_EQ(p.isFinished(), c.finished) << c.raw;
    }
    EXPECT_EQ(allCases<ProjectStatus>(), order);
    // The display name is not accepted as a raw value; only the lower-case form is.
    EXPECT_FALSE(fromRawValue<ProjectStatus>("Active"));
    EXPECT_FALSE(fromRawValue<ProjectStatus>("done"));
}

TEST(Project, JsonRoundTripsAndFails) {
    auto t = at("2026-12-16T08:00:00Z");
    // The optional fields are left unset so that their absence from the JSON can be tested.
    Project bare{.id = ProjectID("P-1"),
                 .name = "Launch",
                 .purpose = "",
                 .status = ProjectStatus::deferred,
                 .office = Office::kivara(),
                 .sensitivity = Sensitivity::restricted,
                 .createdAt = t,
                 .modifiedAt = t + 5,
                 .provenance = Provenance::sample(t)};
    auto json = encode(bare);
    // An unset optional is left out altogether, not written as null.
    for (const char* key : {"goal", "lastMeaningfulActivity", "dueBy", "sourceFolder"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json["status"], "deferred");
    EXPECT_EQ(decode<Project>(json), bare);
    auto full = testing::contractProject("Full");
    EXPECT_EQ(decodeJson<Project>(encodeJson(full)), full);

    // The purpose is empty in this record and its key is still required: empty and missing are
    // different.
    for (const char* key : {"id", "name", "purpose", "status", "office", "sensitivity", "createdAt", "modifiedAt",
                            "provenance"}) {
        // A fresh copy per key, so that the one erased is the only possible cause of the failure.
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<Project>(missing), DecodeError) << key;
    }
    auto done = json;
    done["status"] = "done";
    EXPECT_THROW(decode<Project>(done), DecodeError);
    // Null reads the same as an absent key for optional fields, although encoding does not write
    // it.
    auto nulls = json;
    nulls["goal"] = nullptr;
    nulls["dueBy"] = nullptr;
    EXPECT_EQ(decode<Project>(nulls), bare);
}

// Unlike Project, no key tested here may be left out.
TEST(Goal, JsonNeedsEveryKey) {
    auto t = at("2026-12-16T08:00:00Z");
    Goal goal{.id = GoalID("G-1"), .name = "Grow", .outcome = "Twice the customers", .office = Office::kpvOperations(),
              .provenance = Provenance::sample(t)};
    auto json = encode(goal);
    EXPECT_EQ(decode<Goal>(json), goal);
    for (const char* key : {"id", "name", "outcome", "office", "provenance"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<Goal>(missing), DecodeError) << key;
    }
}

}  // namespace
}  // namespace orvel
