/*
 * Checks who may interrupt, and when. A policy is resolved from the user's rules, falling back to
 * the stated defaults where no rule speaks, and then decides on one level at one moment, with an
 * optional focus block and a calendar. The checks run in a fixed order, level, focus block, hours,
 * and the first that fails gives the reason. A decision holds either a permission or a
 * withholding, and both can explain themselves in a sentence that quotes the rule behind them.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Interruptions/DeliveryPolicy.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;
using L = InterruptionLevel;
using W = DeliveryDecision::Withholding::Case;

// Working hours are judged in a calendar's time zone; UTC makes the times in these tests read as
// local times.
const Calendar utc("UTC");

Rule rule(std::string id, std::string statement, RuleTerms terms) {
    auto t = at("2026-12-01T09:00:00Z");
    return Rule{.id = RuleID(std::move(id)),
                .statement = std::move(statement),
                .terms = std::move(terms),
                .createdAt = t,
                .updatedAt = t,
                .provenance = Provenance(Provenance::Source::human(OrvelActor::user()), t, Freshness::live())};
}

// Dereferences the result of make, which is empty when the minutes are zero or negative, so pass a
// positive length.
FocusSession blockAt(const char* start, int minutes) {
    return *FocusSession::make("F", minutes, std::nullopt, FocusSession::Origin::adHoc, at(start), std::nullopt);
}

TEST(DeliveryPolicy, WithoutRulesEveryOfficeGetsTheStatedPolicy) {
    // The three cases are no office and two different ones, since the stated policy must not
    // depend on the office.
    for (const auto& office : std::vector<std::optional<Office>>{std::nullopt, Office::chiefOfStaff(), Office::kivara()})
        EXPECT_EQ(DeliveryPolicy::resolved({}, office), DeliveryPolicy::stated());
}

TEST(DeliveryPolicy, ChecksLevelsThenFocusThenHours) {
    auto policy = DeliveryPolicy::stated();
    auto block = blockAt("2026-12-16T09:50:00Z", 25);
    auto ended = *block.ended(at("2026-12-16T09:55:00Z"));
    struct Case {
        L level;
        const char* when;
        std::optional<FocusSession> during;
        std::optional<W> withheld;  // none: delivered
    };
    // The day is open at 8:00 and closed at 18:00, weekends included. Rows that fail two checks
    // pin the order: routine at 19:00 is blamed on its level, not the hour, and important at 7:00
    // on the block running from 6:50 to 7:15, not the early hour. A block stops holding things
    // back at its planned end, 10:15, or as soon as it is ended, as in the 9:55 case.
    for (const auto& c : std::vector<Case>{
             {L::critical, "2026-12-16T10:00:00Z", std::nullopt, std::nullopt},
             {L::critical, "2026-12-20T10:00:00Z", std::nullopt, std::nullopt},  // a Sunday
             {L::critical, "2026-12-16T08:00:00Z", std::nullopt, std::nullopt},
             {L::critical, "2026-12-16T18:00:00Z", std::nullopt, W::outsideHours},
             {L::critical, "2026-12-16T19:00:00Z", std::nullopt, W::outsideHours},
             {L::routine, "2026-12-16T10:00:00Z", std::nullopt, W::levelDoesNotNotify},
             {L::routine, "2026-12-16T19:00:00Z", block, W::levelDoesNotNotify},
             {L::archive, "2026-12-16T10:00:00Z", std::nullopt, W::levelDoesNotNotify},
             {L::critical, "2026-12-16T10:00:00Z", block, W::duringFocusSession},
             {L::critical, "2026-12-16T10:15:00Z", block, std::nullopt},
             {L::critical, "2026-12-16T10:00:00Z", ended, std::nullopt},
             {L::important, "2026-12-16T07:00:00Z", blockAt("2026-12-16T06:50:00Z", 25), W::duringFocusSession},
         }) {
        auto decision = policy.decide(c.level, at(c.when), c.during, utc);
        EXPECT_EQ(decision.isDelivered(), !c.withheld) << c.when;
        if (c.withheld) {
            // Stops the test here when there is no withholding, because the next line dereferences
            // it.
            ASSERT_TRUE(decision.withholding()) << c.when;
            EXPECT_EQ(decision.withholding()->kind(), *c.withheld) << c.when;
            EXPECT_FALSE(decision.permission());
        }
    }
}

TEST(DeliveryPolicy, ADeliveryCarriesThePolicyInForce) {
    auto decision = DeliveryPolicy::stated().decide(L::critical, at("2026-12-16T10:00:00Z"), std::nullopt, utc);
    auto permission = decision.permission();
    ASSERT_TRUE(permission);
    // Window bounds are minutes after midnight: 480 is 8:00 and 1080 is 18:00. No rule was
    // involved, so both citations stay empty.
    EXPECT_EQ(*permission, (DeliveryPermission{.level = L::critical, .hours = *RuleWindow::make(480, 1080)}));
    EXPECT_EQ(decision.sentence(), permission->sentence());

    // One rule sets the hours, one the levels, and the standing rule changes neither.
    std::vector<Rule> rules{
        rule("h", "Seven to seven.", RuleTerms::officeHours(*RuleWindow::fromHours(7, 19))),
        rule("l", "Routine is fine too.",
             RuleTerms::notifications(*NotifyingLevels::make({L::critical, L::important, L::routine}))),
        rule("s", "Be kind.", RuleTerms::standing()),
    };
    auto policy = DeliveryPolicy::resolved(rules, Office::chiefOfStaff());
    EXPECT_EQ(policy.levelsCitation, (RuleCitation{RuleID("l"), "Routine is fine too."}));
    // Routine at 7:30 fails the stated policy twice, on level and on hour, so this delivery needs
    // both rules to have taken effect.
    auto routine = policy.decide(L::routine, at("2026-12-16T07:30:00Z"), std::nullopt, utc).permission();
    ASSERT_TRUE(routine);
    EXPECT_EQ(routine->hours, RuleWindow::fromHours(7, 19));
    EXPECT_EQ(routine->hoursCitation, (RuleCitation{RuleID("h"), "Seven to seven."}));
    EXPECT_EQ(routine->sentence(),
              "Allowed by your rule \u201CSeven to seven.\u201D, and Routine may interrupt under your rule "
              "\u201CRoutine is fine too.\u201D.");
}

TEST(DeliveryPolicy, WithheldSentences) {
    auto stated = DeliveryPolicy::stated();
    EXPECT_EQ(stated.decide(L::routine, at("2026-12-16T10:00:00Z"), std::nullopt, utc).sentence(),
              "Routine does not interrupt you. Orvel interrupts for Critical and Important.");
    // The character between the time and AM or PM is a narrow no-break space; an ordinary space
    // would not compare equal.
    EXPECT_EQ(stated.decide(L::critical, at("2026-12-16T19:00:00Z"), std::nullopt, utc).sentence(),
              "Outside Orvel's stated day, 8:00\u202FAM to 6:00\u202FPM. It is on your brief for when you are back.");
    // The block began at 9:50 and lasts 25 minutes, hence 10:15 in the sentence.
    EXPECT_EQ(stated.decide(L::critical, at("2026-12-16T10:00:00Z"), blockAt("2026-12-16T09:50:00Z", 25), utc).sentence(),
              "You asked for the time until 10:15\u202FAM, so Orvel is holding this. It is counted, it is on your "
              "brief, and it will not arrive late and loudly when the block ends.");

    // Important is allowed by default, so withholding it shows that the rule replaces the stated
    // levels instead of adding to them.
    auto onlyCritical = DeliveryPolicy::resolved(
        {rule("c", "Only emergencies.", RuleTerms::notifications(*NotifyingLevels::make({L::critical})))}, std::nullopt);
    EXPECT_EQ(onlyCritical.decide(L::important, at("2026-12-16T10:00:00Z"), std::nullopt, utc).sentence(),
              "Important does not interrupt you. Your rule \u201COnly emergencies.\u201D allows Critical.");

    // An empty set of levels is a valid choice and silences even critical. The sentence then
    // quotes the rule and does not name the level that was refused.
    auto silence = DeliveryPolicy::resolved(
        {rule("n", "Leave me be.", RuleTerms::notifications(*NotifyingLevels::make({})))}, std::nullopt);
    for (auto level : allCases<L>()) {
        auto decision = silence.decide(level, at("2026-12-16T10:00:00Z"), std::nullopt, utc);
        EXPECT_FALSE(decision.isDelivered());
        EXPECT_EQ(decision.sentence(), "Nothing interrupts you: \u201CLeave me be.\u201D");
    }
    // Built directly, without a rule, so there is nothing to quote and a general wording takes its
    // place.
    auto uncited = DeliveryPolicy{.levels = *NotifyingLevels::make({})};
    EXPECT_EQ(uncited.decide(L::critical, at("2026-12-16T10:00:00Z"), std::nullopt, utc).sentence(),
              "Nothing interrupts you. No level is allowed to.");

    // An outside-hours withholding carries the hours it was judged against, here the stated ones.
    auto outside = stated.decide(L::critical, at("2026-12-16T19:00:00Z"), std::nullopt, utc).withholding();
    ASSERT_TRUE(outside && outside->outsideHoursPayload());
    EXPECT_EQ(outside->outsideHoursPayload()->hours, WorkingHours::stated());
}

}  // namespace
}  // namespace orvel
