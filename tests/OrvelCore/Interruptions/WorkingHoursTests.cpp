#include <gtest/gtest.h>

#include "OrvelCore/Interruptions/CommittedTime.h"
#include "OrvelCore/Interruptions/DeliveryPermission.h"
#include "OrvelCore/Interruptions/WorkingHours.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

Rule hoursRule(std::string id, int start, int end, std::optional<Office> office = std::nullopt) {
    auto t = at("2026-12-01T09:00:00Z");
    return Rule{.id = RuleID(id),
                .statement = "Work " + id,
                .terms = RuleTerms::officeHours(*RuleWindow::make(start, end)),
                .office = std::move(office),
                .createdAt = t,
                .updatedAt = t,
                .provenance = Provenance(Provenance::Source::human(OrvelActor::user()), t, Freshness::live())};
}

DateInterval span(const char* from, const char* to) { return DateInterval::between(at(from), at(to)); }

TEST(WorkingHours, ResolvesTheRuleInForceOrTheStatedDay) {
    auto none = WorkingHours::resolved({}, Office::chiefOfStaff());
    EXPECT_EQ(none, WorkingHours::stated());
    EXPECT_EQ(none.window, RuleWindow::make(480, 1080));
    EXPECT_FALSE(none.isFromRule());

    auto fromRule = WorkingHours::resolved({hoursRule("r1", 540, 1020, Office::chiefOfStaff())}, Office::chiefOfStaff());
    EXPECT_EQ(fromRule.window, RuleWindow::make(540, 1020));
    EXPECT_EQ(fromRule.citation, (RuleCitation{RuleID("r1"), "Work r1"}));
    EXPECT_TRUE(fromRule.isFromRule());
    EXPECT_EQ(WorkingHours::resolved({hoursRule("r1", 540, 1020, Office::chiefOfStaff())}, std::nullopt),
              WorkingHours::stated());
}

TEST(WorkingHours, RemainingIsTheRestOfTheDaysWindow) {
    auto hours = WorkingHours::stated();
    Calendar utc("UTC");
    auto day = at("2026-12-16T00:00:00Z");
    EXPECT_EQ(hours.remaining(day, at("2026-12-16T07:00:00Z"), utc), span("2026-12-16T08:00:00Z", "2026-12-16T18:00:00Z"));
    EXPECT_EQ(hours.remaining(day, at("2026-12-16T12:30:00Z"), utc), span("2026-12-16T12:30:00Z", "2026-12-16T18:00:00Z"));
    EXPECT_EQ(hours.remaining(day, at("2026-12-16T18:00:00Z"), utc), std::nullopt);
    EXPECT_EQ(hours.remaining(day, at("2026-12-16T21:00:00Z"), utc), std::nullopt);
    EXPECT_TRUE(hours.contains(at("2026-12-16T08:00:00Z"), utc));
    EXPECT_FALSE(hours.contains(at("2026-12-16T18:00:00Z"), utc));

    // On the day the clocks go forward the minutes are elapsed from midnight.
    Calendar london("Europe/London");
    auto springDay = london.startOfDay(at("2026-03-29T12:00:00Z"));
    EXPECT_EQ(hours.remaining(springDay, springDay, london), span("2026-03-29T08:00:00Z", "2026-03-29T18:00:00Z"));
}

TEST(WorkingHours, PhraseQuotesTheRuleOrNamesTheStatedDay) {
    EXPECT_EQ(WorkingHours::stated().phrase(), "Orvel's stated day, 8:00\u202FAM to 6:00\u202FPM");
    auto fromRule = WorkingHours::resolved({hoursRule("r1", 540, 1020)}, std::nullopt);
    EXPECT_EQ(fromRule.phrase(), "your rule \u201CWork r1\u201D");
}

TEST(CommittedTime, CountsOverlapsOnceAndCutsEachStretchToWholeMinutes) {
    struct Case {
        std::vector<DateInterval> intervals;
        int minutes;
    };
    for (const auto& c : std::vector<Case>{
             {{span("2026-12-16T09:00:00Z", "2026-12-16T10:00:00Z"), span("2026-12-16T09:30:00Z", "2026-12-16T10:30:00Z")}, 90},
             {{span("2026-12-16T10:00:00Z", "2026-12-16T11:00:00Z"), span("2026-12-16T09:00:00Z", "2026-12-16T10:00:00Z")}, 120},
             {{span("2026-12-16T09:00:00Z", "2026-12-16T11:00:00Z"), span("2026-12-16T09:30:00Z", "2026-12-16T10:00:00Z")}, 120},
             {{span("2026-12-16T09:00:00Z", "2026-12-16T09:01:30Z"), span("2026-12-16T12:00:00Z", "2026-12-16T12:01:30Z")}, 2},
             {{span("2026-12-16T09:00:00Z", "2026-12-16T09:00:59Z")}, 0},
             {{}, 0}})
        EXPECT_EQ(CommittedTime::minutes(c.intervals), c.minutes);

    EXPECT_EQ(CommittedTime::overlap(span("2026-12-16T09:00:00Z", "2026-12-16T10:00:00Z"),
                                     span("2026-12-16T10:00:00Z", "2026-12-16T11:00:00Z")),
              std::nullopt);
    EXPECT_EQ(CommittedTime::overlap(span("2026-12-16T09:00:00Z", "2026-12-16T10:00:00Z"),
                                     span("2026-12-16T09:30:00Z", "2026-12-16T12:00:00Z")),
              span("2026-12-16T09:30:00Z", "2026-12-16T10:00:00Z"));
}

TEST(DeliveryPermission, SentenceNamesTheDefaultsOrQuotesTheRules) {
    DeliveryPermission stated{.level = InterruptionLevel::critical, .hours = *RuleWindow::make(480, 1080)};
    EXPECT_EQ(stated.sentence(),
              "Allowed by Orvel's stated day, 8:00\u202FAM to 6:00\u202FPM, and Critical may interrupt under the stated "
              "default, Critical and Important.");

    auto cited = stated;
    cited.level = InterruptionLevel::important;
    cited.hoursCitation = RuleCitation{RuleID("h"), "Nine to five."};
    cited.levelsCitation = RuleCitation{RuleID("l"), "Only what matters."};
    EXPECT_EQ(cited.sentence(),
              "Allowed by your rule \u201CNine to five.\u201D, and Important may interrupt under your rule \u201COnly "
              "what matters.\u201D.");
}

TEST(DeliveryPermission, StoredFormLeavesOutAbsentCitations) {
    DeliveryPermission stated{.level = InterruptionLevel::critical, .hours = *RuleWindow::make(480, 1080)};
    auto json = encode(stated);
    EXPECT_EQ(json, parseJson(R"({"level": "critical", "hours": {"startMinute": 480, "endMinute": 1080},
                                 "levels": ["critical", "important"]})"));
    EXPECT_EQ(decode<DeliveryPermission>(json), stated);

    auto cited = stated;
    cited.levelsCitation = RuleCitation{RuleID("l"), "Only what matters."};
    EXPECT_EQ(decode<DeliveryPermission>(encode(cited)), cited);

    json["levels"] = parseJson(R"(["critical", "archive"])");
    EXPECT_THROW(decode<DeliveryPermission>(json), DecodeError);
}

}  // namespace
}  // namespace orvel
