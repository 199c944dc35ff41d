#include <gtest/gtest.h>

#include "OrvelCore/Interruptions/OrvelNotification.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;
using L = InterruptionLevel;

const DeliveryPermission stated{.level = L::critical, .hours = *RuleWindow::make(480, 1080)};
const std::string statedSentence =
    "Allowed by Orvel's stated day, 8:00\u202FAM to 6:00\u202FPM, and Critical may interrupt under the stated default, "
    "Critical and Important.";

DailyBrief briefWith(std::optional<BriefHighlights> highlights, std::vector<SourceHealth> sources = {}) {
    return DailyBrief{.date = at("2026-12-16T00:00:00Z"),
                      .generatedAt = at("2026-12-16T07:00:00Z"),
                      .sourceHealth = std::move(sources),
                      .highlights = std::move(highlights)};
}

TEST(OrvelNotification, NothingWorthAnnouncingGivesNoBriefReady) {
    auto quiet = briefWith(BriefHighlights{.focusMinutes = 120}, {{.sourceName = "Calendar", .freshness = Freshness::live()}});
    EXPECT_FALSE(OrvelNotification::briefReady(quiet, stated, at("2026-12-16T07:00:00Z"), Calendar("UTC")));
    EXPECT_FALSE(OrvelNotification::briefReady(briefWith(std::nullopt), stated, at("2026-12-16T07:00:00Z"), Calendar("UTC")));
}

TEST(OrvelNotification, BriefReadyCountsWithoutContent) {
    auto brief = briefWith(BriefHighlights{.meetingsLeft = 3, .peopleWaiting = 2, .focusMinutes = 90, .nextTitle = "Secret"},
                           {{.sourceName = "Mail", .freshness = Freshness::unavailable("No password.")},
                            {.sourceName = "Calendar", .freshness = Freshness::live()}});
    auto n = OrvelNotification::briefReady(brief, stated, at("2026-12-16T07:00:00Z"), Calendar("UTC"));
    ASSERT_TRUE(n);
    EXPECT_EQ(n->id, "brief.1797379200");
    EXPECT_EQ(n->level(), L::important);
    EXPECT_EQ(n->title(), "Your brief is ready");
    EXPECT_EQ(n->body(), "3 meetings, 2 waiting on you, 1h 30m of focus. Orvel could not see Mail.");
    EXPECT_EQ(n->reference, std::nullopt);

    auto entry = n->journalEntry();
    EXPECT_EQ(entry.summary, "Orvel announced today's brief: 3 meeting(s), 2 waiting on you, 0 due today; could not see "
                             "Mail. " + statedSentence);
    EXPECT_EQ(entry.kind, OrvelEventKind::system);
    EXPECT_EQ(entry.actor, OrvelActor::system());
    EXPECT_EQ(entry.office, std::nullopt);
    EXPECT_EQ(entry.subject, std::nullopt);
    EXPECT_EQ(entry.occurredAt, at("2026-12-16T07:00:00Z"));
    AuditDetails audit;
    audit.action = "notification.deliver";
    audit.toolOrModel = "User notifications";
    audit.destination = "Notification Centre";
    audit.result = "important";
    EXPECT_EQ(entry.audit, audit);
    EXPECT_NE(n->journalEntry().id, entry.id);

    // Announced twice on one day: one identifier, by the calendar's day.
    auto later = OrvelNotification::briefReady(brief, stated, at("2026-12-16T09:30:00Z"), Calendar("UTC"));
    EXPECT_EQ(later->id, n->id);
    auto newYork = OrvelNotification::briefReady(brief, stated, at("2026-12-16T03:00:00Z"), Calendar("America/New_York"));
    EXPECT_EQ(newYork->id, "brief.1797310800");
}

TEST(OrvelNotification, BriefReadyBodyEdgeCases) {
    auto blindOnly = OrvelNotification::briefReady(
        briefWith(std::nullopt, {{.sourceName = "Calendar", .freshness = Freshness::stale(at("2026-12-15T09:00:00Z"))},
                                 {.sourceName = "Slack", .freshness = Freshness::sample()}}),
        stated, at("2026-12-16T07:00:00Z"), Calendar("UTC"));
    ASSERT_TRUE(blindOnly);
    EXPECT_EQ(blindOnly->body(), "Orvel could not see Calendar, Slack.");
    EXPECT_TRUE(blindOnly->journalEntry().summary.starts_with(
        "Orvel announced today's brief: 0 meeting(s), 0 waiting on you, 0 due today; could not see Calendar, Slack. "));

    auto one = OrvelNotification::briefReady(briefWith(BriefHighlights{.meetingsLeft = 1, .dueToday = 4}), stated,
                                             at("2026-12-16T07:00:00Z"), Calendar("UTC"));
    EXPECT_EQ(one->body(), "1 meeting, 4 due today.");
    EXPECT_TRUE(one->journalEntry().summary.starts_with("Orvel announced today's brief: 1 meeting(s), 0 waiting on you, 4 due today. "));
}

TEST(OrvelNotification, InterruptionNamesOnlyTheLevel) {
    BriefItem item;
    item.id = BriefItemID("B-7");
    item.headline = "Confidential merger";
    item.assignedLevel = L::routine;
    item = item.overriding(L::important, OrvelActor::user(), at("2026-12-16T09:00:00Z")).item;

    auto n = OrvelNotification::interruption(item, stated, at("2026-12-16T10:00:00Z"));
    EXPECT_EQ(n.id, "item.B-7");
    EXPECT_EQ(n.level(), L::important);
    EXPECT_EQ(n.title(), "Something important is on your brief");
    EXPECT_EQ(n.body(), "Not saying what, here \u2014 a lock screen is not private. It is at the top of your brief.");
    EXPECT_EQ(n.reference, OrvelReference(OrvelReference::Kind::briefItem, "B-7"));

    auto entry = n.journalEntry();
    EXPECT_EQ(entry.summary, "Orvel interrupted you about one important item on today's brief. " + statedSentence);
    EXPECT_EQ(entry.subject, n.reference);
    EXPECT_EQ(entry.audit->result, "important");
    EXPECT_EQ(entry.summary.find("merger"), std::string::npos);
}

TEST(OrvelNotification, StoredForm) {
    auto n = OrvelNotification::briefReady(briefWith(BriefHighlights{.meetingsLeft = 1}, {{.sourceName = "Mail", .freshness = Freshness::sample()}}),
                                           stated, at("2026-12-16T07:00:00Z"), Calendar("UTC"));
    auto json = encode(*n);
    EXPECT_FALSE(json.contains("reference"));
    EXPECT_EQ(json["subject"]["briefReady"]["blindTo"], parseJson(R"(["Mail"])"));
    EXPECT_EQ(json["subject"]["briefReady"]["_0"]["meetingsLeft"], 1);
    EXPECT_EQ(decode<OrvelNotification>(parseJson(dumpJson(json))), *n);

    BriefItem item;
    item.id = BriefItemID("B-8");
    item.assignedLevel = L::critical;
    auto interruption = OrvelNotification::interruption(item, stated, at("2026-12-16T10:00:00Z"));
    EXPECT_EQ(encode(interruption)["subject"], parseJson(R"({"interruption": {"_0": "critical"}})"));
    EXPECT_EQ(decode<OrvelNotification>(encode(interruption)), interruption);

    auto both = parseJson(R"({"briefReady": {"_0": {"meetingsLeft": 0, "peopleWaiting": 0, "dueToday": 0,
                              "focusMinutes": 0}, "blindTo": []}, "interruption": {"_0": "critical"}})");
    EXPECT_THROW(decode<OrvelNotification::Subject>(both), DecodeError);
}

}  // namespace
}  // namespace orvel
