/*
 * Checks which states an action reports at a given instant and how strictly its JSON is read. The
 * state table starts from the same bare action in each row, applies one small change and asks four
 * questions of it. The JSON tests separate optional keys, which may be missing or null, from
 * required ones, which may be neither.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Records/NextAction.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"
#include "Support/TaskRepositoryContract.h"

namespace orvel {
namespace {

using testing::at;

// The designated initialisers leave unnamed fields at their defaults, so the result is open,
// untagged and undated. Creation, modification and provenance share one instant.
NextAction bareAction(std::string title = "Call Jane") {
    auto t = at("2026-12-16T08:00:00Z");
    return NextAction{.id = TaskID("TASK-1"),
                      .title = std::move(title),
                      .office = Office::chiefOfStaff(),
                      .createdAt = t,
                      .modifiedAt = t,
                      .provenance = Provenance::sample(t)};
}

TEST(NextAction, StatesAtAnInstant) {
    const auto now = at("2026-12-16T09:00:00Z");
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture; that is why now is passed in as
        // an argument.
        void (*change)(NextAction&, Instant now);
        bool waiting, deferred, available, overdue;
    };
    // Waiting follows from blockedBy being present, even when empty, or from a tag equal to
    // "waiting" in whatever case; " waiting" and "waiting for call" do not match. Both time limits
    // are strict: deferred until now is already available, and due now is not yet overdue. An
    // action can be waiting and overdue at once.
    const Case cases[] = {
        {"plain open", [](NextAction&, Instant) {}, false, false, true, false},
        {"empty blockedBy", [](NextAction& a, Instant) { a.blockedBy = ""; }, true, false, false, false},
        {"tag Waiting", [](NextAction& a, Instant) { a.tags = {"home", "Waiting"}; }, true, false, false, false},
        {"tag WAITING", [](NextAction& a, Instant) { a.tags = {"WAITING"}; }, true, false, false, false},
        {"tag waiting for call", [](NextAction& a, Instant) { a.tags = {"waiting for call", " waiting"}; },
         false, false, true, false},
        {"deferred until now", [](NextAction& a, Instant n) { a.deferUntil = n; }, false, false, true, false},
        {"deferred a second past now", [](NextAction& a, Instant n) { a.deferUntil = n + 1; }, false, true, false,
         false},
        {"due now", [](NextAction& a, Instant n) { a.dueBy = n; }, false, false, true, false},
        {"due a second ago", [](NextAction& a, Instant n) { a.dueBy = n - 1; }, false, false, true, true},
        {"waiting and overdue", [](NextAction& a, Instant n) { a.dueBy = n - 60; a.blockedBy = "Legal"; }, true,
         false, false, true},
        {"completed, late, tagged", [](NextAction& a, Instant n) {
             // Completion does not clear the waiting or deferred answers, but it does stop the
             // action from being overdue although it was due an hour ago.
             a.completedAt = n - 10; a.dueBy = n - 3600; a.deferUntil = n + 3600; a.tags = {"waiting"};
         }, true, true, false, false},
    };
    for (const auto& c : cases) {
        auto a = bareAction();
        c.change(a, now);
        EXPECT_EQ(a.isWaiting(), c.waiting) << c.name;
        EXPECT_EQ(a.isDeferred(now), c.deferred) << c.name;
        EXPECT_EQ(a.isAvailable(now), c.available) << c.name;
        EXPECT_EQ(a.isOverdue(now), c.overdue) << c.name;
    }
}

TEST(NextAction, JsonLeavesOutAbsentFieldsAndRoundTrips) {
    auto bare = bareAction();
    auto json = encode(bare);
    for (const char* key : {"notes", "project", "completedAt", "dueBy", "deferUntil", "estimatedMinutes", "blockedBy"})
        EXPECT_FALSE(json.contains(key)) << key;
    // These ten are the required keys listed in the next test; the seven optional ones checked
    // above are absent.
    EXPECT_EQ(json.size(), 10u);
    EXPECT_EQ(decode<NextAction>(json), bare);

    auto full = testing::contractAction("Everything", ProjectID("P-1"), at("2026-12-16T10:00:00Z"));
    EXPECT_EQ(decodeJson<NextAction>(encodeJson(full)), full);
    EXPECT_EQ(encode(full)["blockedBy"], "");  // present though empty

    // Null in an optional key reads as absent, and an unknown key is ignored, so the result equals
    // the bare action.
    auto withNulls = json;
    withNulls["notes"] = nullptr;
    withNulls["dueBy"] = nullptr;
    withNulls["somethingNew"] = 1;
    EXPECT_EQ(decode<NextAction>(withNulls), bare);
}

TEST(NextAction, JsonFailsOnMissingOrMistypedRequiredKeys) {
    const auto json = encode(bareAction());
    for (const char* key : {"id", "title", "office", "sensitivity", "isFlagged", "tags", "sortOrder", "createdAt",
                            "modifiedAt", "provenance"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<NextAction>(missing), DecodeError) << key;
        // Null in a required key must fail just as a missing key does.
        auto null = json;
        null[key] = nullptr;
        EXPECT_THROW(decode<NextAction>(null), DecodeError) << key;
    }
    // The first entry spells out std::pair so the element type can be deduced; the later braces
    // convert to it. The estimatedMinutes row shows that an optional key still fails when its
    // value is present but unusable.
    for (auto [key, bad] : {std::pair{"isFlagged", Json("yes")}, {"sortOrder", Json("1")}, {"tags", Json("a")},
                            {"sensitivity", Json("secret")}, {"estimatedMinutes", Json(2.5)}}) {
        auto wrong = json;
        wrong[key] = bad;
        EXPECT_THROW(decode<NextAction>(wrong), DecodeError) << key;
    }
}

}  // namespace
}  // namespace orvel
