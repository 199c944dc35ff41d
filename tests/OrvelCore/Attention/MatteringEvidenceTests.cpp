/*
 * Pins how three kinds of evidence become scores, notes and level changes: weights the user
 * stated, past promotions and demotions, and an observed share of calendar hours.
 * LevelCorrection::read turns journal events into dated directions, weight fades each one with
 * age, and correctionsSignal adds them up with demotions counted as negative. MatteringEvidence
 * then uses that sum in consequence and lift, while constitutionalRelevance and quotedSensitivity
 * work from the people listed. The cases are measured from one fixed instant, so both the numbers
 * and the day names in the notes are exact.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Attention/MatteringEvidence.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;
using Dir = LevelCorrection::Direction;
using L = InterruptionLevel;

// Notes name days relative to this instant, so moving it breaks expected strings: 30 days back is
// Nov 16, and 3 days back is Sunday, Dec 13.
const Instant now = at("2026-12-16T12:00:00Z");  // a Wednesday

// Instants subtract in seconds, hence 86'400 per day. A negative count gives a correction dated in
// the future.
LevelCorrection daysAgo(Dir direction, double days) { return {direction, now - days * 86'400}; }

// The copies share one instant, so their signal is the count times one faded weight: three
// promotions from 30 days ago give 3 × 0.5 = 1.5. The count must not be negative, because the cast
// would turn it into a huge size.
std::vector<LevelCorrection> repeated(Dir direction, int count, double days) {
    return std::vector<LevelCorrection>(static_cast<std::size_t>(count), daysAgo(direction, days));
}

// An empty significance makes a person whose relationship is known but who carries no weight,
// which is different from a low weight such as backBurner.
StatedPerson person(std::string name, std::optional<Significance> significance,
                    Sensitivity sensitivity = Sensitivity::general, std::optional<std::string> relationship = {}) {
    return {std::move(name), StatedStanding{std::move(relationship), significance, now}, sensitivity};
}

TEST(MatteringEvidence, ConsequenceFromCorrectionsAlone) {
    struct Case {
        std::vector<LevelCorrection> corrections;
        std::optional<double> weight;
        Confidence::Band band;
        std::string note;
    };
    // With no stated weight, the signal alone picks the score. One promotion today is 1 and gives
    // 0.65; 1.5 is already enough for 0.85, but confidence stays low there and is medium at 2.
    // Demotions mirror this at 0.35 and 0.15. The cut-off lies at 0.5: a demotion 30 days old is
    // exactly -0.5 and still scores, a day later it does not. One promotion and one demotion today
    // cancel to 0 and give no score. A date in the future counts as today.
    const std::vector<Case> cases{
        {{daysAgo(Dir::up, 0)}, 0.65, Confidence::Band::low, "You have promoted this once, most recently today."},
        {repeated(Dir::up, 2, 0), 0.85, Confidence::Band::medium,
         "You have promoted this twice, most recently today."},
        {repeated(Dir::up, 3, 30), 0.85, Confidence::Band::low,
         "You have promoted this 3 times, most recently on Nov 16, 2026."},
        {{daysAgo(Dir::up, 0), daysAgo(Dir::up, 0), daysAgo(Dir::down, 0), daysAgo(Dir::up, 0)}, 0.85,
         Confidence::Band::medium,
         "You have promoted this 3 times, most recently today. You moved it the other way once before that."},
        {{daysAgo(Dir::down, 30)}, 0.35, Confidence::Band::low,
         "You have demoted this once, most recently on Nov 16, 2026."},
        {{daysAgo(Dir::down, 1.5)}, 0.35, Confidence::Band::low, "You have demoted this once, most recently yesterday."},
        {{daysAgo(Dir::down, 3)}, 0.35, Confidence::Band::low, "You have demoted this once, most recently on Sunday."},
        {repeated(Dir::down, 3, 0), 0.15, Confidence::Band::medium,
         "You have demoted this 3 times, most recently today."},
        {{daysAgo(Dir::down, 31)}, std::nullopt, Confidence::Band::low, ""},  // signal -0.49
        {{daysAgo(Dir::up, 0), daysAgo(Dir::down, 0)}, std::nullopt, Confidence::Band::low, ""},
        {{daysAgo(Dir::up, -5)}, 0.65, Confidence::Band::low, "You have promoted this once, most recently today."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        MatteringEvidence evidence{.corrections = c.corrections};
        auto score = evidence.consequence(now);
        // ASSERT leaves the test on a mismatch, so the dereferences below never meet an empty
        // score or an empty expected weight. Rows without a weight stop at the continue, and their
        // band and note are not compared.
        ASSERT_EQ(score.has_value(), c.weight.has_value()) << i;
        if (!score) continue;
        EXPECT_EQ(score->factor, AttentionFactor::consequence);
        EXPECT_NEAR(score->weight, *c.weight, 1e-9) << i;
        EXPECT_EQ(score->confidence, Confidence(c.band)) << i;
        EXPECT_EQ(score->note, c.note) << i;
    }
}

TEST(MatteringEvidence, ConsequenceFromStakesMovedByCorrectionsAndObservedShare) {
    const StatedWeight acme{"Acme", Significance::defining, std::nullopt};
    // The third field names where the weight was inherited from, and the note then credits Acme
    // rather than the plan itself.
    const StatedWeight inherited{"Launch plan", Significance::backBurner, "Acme"};
    struct Case {
        StatedWeight stakes;
        std::vector<LevelCorrection> corrections;
        std::optional<ObservedShare> observed;
        double weight;
        std::string note;
    };
    // A stated weight sets the base and the other evidence nudges it. Substantial starts at 0.55,
    // and one promotion today adds 0.08 to make 0.63. A promotion 40 days old has faded to about
    // 0.40, below the 0.5 cut-off, so it neither moves the weight nor appears in the note. A 50%
    // share adds 0.05, a 5% share takes 0.05 away, and 33% changes nothing and goes unmentioned. A
    // total of zero hours is ignored instead of divided by. The first two rows end on the limits
    // 1.0 and 0.0.
    const std::vector<Case> cases{
        {acme, repeated(Dir::up, 2, 0), std::nullopt, 1.0,
         "You weighed Acme as Defining. You have promoted this twice, most recently today."},
        {inherited, repeated(Dir::down, 3, 0), std::nullopt, 0.0,
         "You weighed Acme as Back burner, and Launch plan is its work. You have demoted this 3 times, most "
         "recently today."},
        {{"Acme", Significance::substantial, std::nullopt}, {daysAgo(Dir::up, 40)}, std::nullopt, 0.55,
         "You weighed Acme as Substantial."},
        {{"Acme", Significance::substantial, std::nullopt}, {daysAgo(Dir::up, 0)}, std::nullopt, 0.63,
         "You weighed Acme as Substantial. You have promoted this once, most recently today."},
        {{"Acme", Significance::substantial, std::nullopt}, {}, ObservedShare{"Acme", 30, 60}, 0.60,
         "You weighed Acme as Substantial. 50% of the calendar hours Orvel could see this week were Acme's."},
        {{"Acme", Significance::substantial, std::nullopt}, {}, ObservedShare{"Acme", 3, 60}, 0.50,
         "You weighed Acme as Substantial. Almost none of this week's calendar hours were Acme's."},
        {{"Acme", Significance::substantial, std::nullopt}, {}, ObservedShare{"Acme", 2, 3}, 0.60,
         "You weighed Acme as Substantial. 67% of the calendar hours Orvel could see this week were Acme's."},
        {{"Acme", Significance::substantial, std::nullopt}, {}, ObservedShare{"Acme", 20, 60}, 0.55,
         "You weighed Acme as Substantial."},
        {{"Acme", Significance::substantial, std::nullopt}, {}, ObservedShare{"Acme", 30, 0}, 0.55,
         "You weighed Acme as Substantial."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        MatteringEvidence evidence{.stakes = c.stakes, .corrections = c.corrections, .observed = c.observed};
        auto score = evidence.consequence(now);
        ASSERT_TRUE(score) << i;
        EXPECT_NEAR(score->weight, c.weight, 1e-9) << i;
        EXPECT_EQ(score->note, c.note) << i;
        // Confidence is high in each row, even where corrections or a share moved the weight,
        // because the user stated the base.
        EXPECT_EQ(score->confidence, Confidence::high()) << i;
    }
    // The observed share alone never makes a score.
    EXPECT_FALSE((MatteringEvidence{.observed = ObservedShare{"Acme", 60, 60}}.consequence(now)));
    EXPECT_FALSE(MatteringEvidence::none().consequence(now));
}

TEST(MatteringEvidence, ConstitutionalRelevanceQuotesTheHeaviestPerson) {
    // The heavier person is listed second, so the quote has to come from comparing weights and not
    // from taking the first entry.
    MatteringEvidence evidence{
        .people = {person("Ben", Significance::substantial),
                   person("Ana", Significance::defining, Sensitivity::internal, "my co-founder")}};
    auto score = evidence.constitutionalRelevance(now);
    ASSERT_TRUE(score);
    EXPECT_EQ(score->weight, 0.9);
    EXPECT_EQ(score->confidence, Confidence::high());
    EXPECT_EQ(score->note,
              "You said Ana is my co-founder, and Defining. One other person here has a standing too; this is the "
              "heaviest.");

    // Ana and Cy tie at defining, and the one listed first is quoted. The count of 2 others covers
    // Cy and Dee but leaves out Eve, who has a relationship and no weight.
    evidence.people = {person("Ana", Significance::defining), person("Cy", Significance::defining),
                       person("Dee", Significance::backBurner, Sensitivity::general, ""),
                       person("Eve", std::nullopt, Sensitivity::restricted, "my lawyer")};
    evidence.quotedRule = RuleCitation{RuleID("r1"), "Family first."};
    EXPECT_EQ(evidence.constitutionalRelevance(now)->note,
              "You said Ana is Defining. 2 other people here have a standing too; this is the heaviest. Your rule "
              "for this office says: \u201CFamily first.\u201D");
    // Eve states no weight: she is no candidate and her sensitivity is not quoted.
    EXPECT_EQ(evidence.quotedSensitivity(), Sensitivity::general);

    // A quoted rule only adds to a note that a weighted person has already earned. With no such
    // person there is neither a score nor a sensitivity.
    MatteringEvidence unweighted{.people = {person("Eve", std::nullopt, Sensitivity::restricted, "my lawyer")},
                                 .quotedRule = RuleCitation{RuleID("r1"), "Family first."}};
    EXPECT_FALSE(unweighted.constitutionalRelevance(now));
    EXPECT_FALSE(unweighted.quotedSensitivity());

    // The sensitivity is the strictest among all weighted people, not that of the person quoted:
    // Ben is heaviest and internal, yet Ana's restricted is returned.
    MatteringEvidence restricted{.people = {person("Ana", Significance::backBurner, Sensitivity::restricted),
                                            person("Ben", Significance::defining, Sensitivity::internal)}};
    EXPECT_EQ(restricted.quotedSensitivity(), Sensitivity::restricted);
}

TEST(MatteringEvidence, LiftMovesOneStepFromCorrectionsOrTheStrongestWeight) {
    const StatedWeight defining{"Acme", Significance::defining, std::nullopt};
    const StatedWeight backBurner{"Acme", Significance::backBurner, std::nullopt};
    struct Case {
        MatteringEvidence evidence;
        L from;
        std::optional<L> to;
        std::string because;
    };
    // A lift moves one step on the ladder archive, routine, important, critical. Corrections come
    // first and need more than one fresh entry: a signal of 1 does nothing, 1.5 is enough. Once
    // they point a way, stated weights are not consulted, so two promotions on a critical item
    // give no lift even with a backBurner stake. When they cancel out, the strongest stated weight
    // decides: defining raises, backBurner lowers, substantial does neither. Stakes are quoted
    // over a person of equal weight. Nothing is lowered from routine to archive.
    const std::vector<Case> cases{
        {{.corrections = repeated(Dir::up, 2, 0)}, L::routine, L::important,
         "You have promoted this twice, most recently today."},
        {{.corrections = repeated(Dir::up, 3, 30)}, L::routine, L::important,
         "You have promoted this 3 times, most recently on Nov 16, 2026."},
        {{.corrections = {daysAgo(Dir::up, 0)}}, L::routine, std::nullopt, ""},
        {{.stakes = backBurner, .corrections = repeated(Dir::up, 2, 0)}, L::critical, std::nullopt, ""},
        {{.stakes = defining, .corrections = repeated(Dir::down, 2, 0)}, L::critical, L::important,
         "You have demoted this twice, most recently today."},
        {{.stakes = defining, .corrections = repeated(Dir::down, 2, 0)}, L::routine, std::nullopt, ""},
        {{.stakes = backBurner}, L::routine, std::nullopt, ""},
        {{.stakes = backBurner}, L::important, L::routine, "You weighed Acme as Back burner."},
        {{.stakes = defining}, L::archive, L::routine, "You weighed Acme as Defining."},
        {{.stakes = StatedWeight{"Acme", Significance::substantial, std::nullopt}}, L::routine, std::nullopt, ""},
        {{.stakes = backBurner, .people = {person("Ana", Significance::defining)}}, L::routine, L::important,
         "You said Ana is Defining."},
        {{.stakes = defining, .people = {person("Ana", Significance::defining)}}, L::routine, L::important,
         "You weighed Acme as Defining."},
        {{.people = {person("Ana", Significance::backBurner)}}, L::critical, L::important,
         "You said Ana is Back burner."},
        {{.people = {person("Ana", Significance::defining)}, .corrections = {daysAgo(Dir::up, 0), daysAgo(Dir::down, 0)}},
         L::routine, L::important, "You said Ana is Defining."},
        {MatteringEvidence::none(), L::routine, std::nullopt, ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        auto lift = c.evidence.lift(c.from, now);
        ASSERT_EQ(lift.has_value(), c.to.has_value()) << i;
        if (!lift) continue;
        EXPECT_EQ(*lift, (MatteringLift{c.from, *c.to, c.because})) << i;
    }
}

// The summary says "Promoted" whatever result is passed in, so a row that expects Dir::down proves
// the audit result was read and not the summary.
OrvelEvent correctionEvent(std::optional<std::string> result, OrvelEventKind kind = OrvelEventKind::correction,
                           std::string action = "brief.reclassify") {
    return OrvelEvent{.kind = kind,
                      .summary = "Promoted \"Call\" from Routine to Critical.",
                      .occurredAt = now,
                      .subject = OrvelReference(OrvelReference::Kind::briefItem, "b1"),
                      .audit = AuditDetails{.action = std::move(action), .result = std::move(result)}};
}

TEST(LevelCorrection, ReadFromTheJournal) {
    struct Case {
        OrvelEvent event;
        std::optional<Dir> direction;
    };
    // This event has no audit details, which leaves the summary as the only source of a direction.
    OrvelEvent demotedSummary{.kind = OrvelEventKind::correction,
                              .summary = "Demoted \"Call\" from Critical to Routine.",
                              .occurredAt = now - 60,
                              .subject = OrvelReference(OrvelReference::Kind::briefItem, "b1")};
    auto demotedOtherSubject = demotedSummary;
    demotedOtherSubject.subject = OrvelReference(OrvelReference::Kind::task, "t1");
    auto promotedOtherAction = correctionEvent("whatever", OrvelEventKind::correction, "brief.pin");
    // For brief.reclassify the audit result alone decides: spaces around the levels are trimmed,
    // but case matters, both names must be known, and there must be exactly two different ones. A
    // missing or unreadable result is not rescued by the summary. Without that action the
    // summary's first word is used, provided the subject is a brief item, which is why brief.pin
    // still reads as a promotion. Events of another kind are skipped.
    const std::vector<Case> cases{
        {correctionEvent("routine \u2192 critical"), Dir::up},
        {correctionEvent("critical\u2192routine"), Dir::down},
        {correctionEvent("\troutine \u2192  archive "), Dir::down},
        {correctionEvent("routine \u2192 routine"), std::nullopt},
        {correctionEvent("urgent \u2192 critical"), std::nullopt},
        {correctionEvent("Routine \u2192 critical"), std::nullopt},
        {correctionEvent(std::nullopt), std::nullopt},
        {correctionEvent("routine \u2192 important \u2192 critical"), std::nullopt},
        {correctionEvent("routine \u2192 critical", OrvelEventKind::userAction), std::nullopt},
        {demotedSummary, Dir::down},
        {demotedOtherSubject, std::nullopt},
        {promotedOtherAction, Dir::up},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto read = LevelCorrection::read({cases[i].event});
        ASSERT_EQ(read.empty(), !cases[i].direction) << i;
        if (read.empty()) continue;
        EXPECT_EQ(read[0], (LevelCorrection{*cases[i].direction, cases[i].event.occurredAt})) << i;
    }
    // The later event is passed first and stays first, so callers must not expect the result
    // sorted oldest to newest.
    auto both = LevelCorrection::read({correctionEvent("routine \u2192 critical"), demotedSummary});
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].direction, Dir::up);
    EXPECT_EQ(both[1].direction, Dir::down);
}

TEST(LevelCorrection, WeightHalvesEveryThirtyDays) {
    // The weight is 0.5 raised to days / 30, capped at 1 for future dates. The signal subtracts
    // demotions: 1 for today's promotion less 0.5 for a demotion 30 days old leaves 0.5.
    EXPECT_DOUBLE_EQ(daysAgo(Dir::up, 0).weight(now), 1);
    EXPECT_DOUBLE_EQ(daysAgo(Dir::up, 30).weight(now), 0.5);
    EXPECT_DOUBLE_EQ(daysAgo(Dir::up, 60).weight(now), 0.25);
    EXPECT_DOUBLE_EQ(daysAgo(Dir::up, -3).weight(now), 1);
    EXPECT_DOUBLE_EQ(correctionsSignal({daysAgo(Dir::up, 0), daysAgo(Dir::down, 30)}, now), 0.5);
    EXPECT_EQ(correctionsSignal({}, now), 0);
}

}  // namespace
}  // namespace orvel
