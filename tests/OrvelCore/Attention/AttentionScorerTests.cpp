/*
 * Pins how an input becomes a set of weighted factors with notes, and how those roll up into one
 * assessment. A factor with nothing to go on is left out, so the composite is the plain mean of
 * the scores that exist. Overall confidence is capped by how many scores there are and pulled down
 * by a weaker confidence on a learned factor. Assessments are made against the fixed instant now,
 * which keeps the deadline arithmetic repeatable.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Attention/AttentionScorer.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;
using F = AttentionFactor;
using Band = Confidence::Band;

const Instant now = at("2026-12-16T12:00:00Z");
constexpr double hour = 3600;

// Flattens an assessment to factor and weight pairs in their stored order, so one comparison
// checks which factors were scored, how heavily and in what order.
std::vector<std::pair<F, double>> weights(const AttentionAssessment& a) {
    std::vector<std::pair<F, double>> out;
    for (const auto& s : a.factors) out.emplace_back(s.factor, s.weight);
    return out;
}

TEST(AttentionScorer, BareInputScoresOnlyReversibilityAndCurrentContext) {
    // Reversibility and current context are scored even for a default input, giving (0.25 + 0.5) /
    // 2 = 0.375. Two scores support no more than low confidence.
    auto a = AttentionScorer().assess({}, now);
    EXPECT_EQ(weights(a), (std::vector<std::pair<F, double>>{{F::reversibility, 0.25}, {F::currentContext, 0.5}}));
    EXPECT_EQ(a.factors[0].note, "Can be done later without losing the chance.");
    EXPECT_EQ(a.factors[1].note, "Nothing is being protected at the moment.");
    EXPECT_DOUBLE_EQ(a.composite, 0.375);
    EXPECT_EQ(a.assessmentConfidence, Confidence::low());
    EXPECT_FALSE(a.contextBundle);
    // The note opens with the number of scored factors. Only that prefix is pinned, which leaves
    // the rest of the wording free to change.
    EXPECT_EQ(a.coverageNote().substr(0, 2), "2 ");
    for (const auto& s : a.factors) EXPECT_FALSE(s.confidence);
}

TEST(AttentionScorer, EveryPlainFactorScored) {
    // Two hours ahead falls in the band from 1 up to 4 hours, hence 0.75. Being perishable raises
    // reversibility from 0.25 to 0.8, and protected time lowers current context from 0.5 to 0.2.
    AttentionScorer::Input input{.deadline = now + 2 * hour,
                                 .isPerishable = true,
                                 .blocksSomeone = true,
                                 .waitingParty = "Ana",
                                 .confidence = Confidence::high(),
                                 .freshness = Freshness::live(),
                                 .isDuringProtectedTime = true};
    auto a = AttentionScorer().assess(input, now);
    EXPECT_EQ(weights(a), (std::vector<std::pair<F, double>>{{F::urgency, 0.75},
                                                             {F::reversibility, 0.8},
                                                             {F::dependency, 0.85},
                                                             {F::confidence, 0.15},
                                                             {F::currentContext, 0.2}}));
    std::vector<std::string> notes;
    for (const auto& s : a.factors) notes.push_back(s.note);
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "Within 2 hours.", "The moment passes rather than slips \u2014 missing it cannot be undone.",
                         "Ana is waiting on you.", "Orvel is confident it read this correctly.",
                         "You are in something right now. This can wait for the gap."}));
    // (0.75 + 0.8 + 0.85 + 0.15 + 0.2) / 5 = 2.75 / 5 = 0.55. The tolerance absorbs rounding in
    // the floating-point sum.
    EXPECT_NEAR(a.composite, 0.55, 1e-12);
    EXPECT_EQ(a.assessmentConfidence, Confidence::high());
}

TEST(AttentionScorer, UrgencyByHoursToTheDeadline) {
    // The lower edge of a band belongs to it: exactly 4 hours has already left the 0.75 band, 24
    // the 0.5 band and 72 the 0.3 band. Counts in the notes are truncated, so 3.99 hours reads as
    // 3 and 47.9 hours overdue as 1 day. Less than 24 hours overdue names no day count.
    const std::vector<std::tuple<double, double, std::string>> cases{
        {0, 0.95, "Inside the hour."},
        {0.999, 0.95, "Inside the hour."},
        {1.5, 0.75, "Within 1 hours."},
        {3.99, 0.75, "Within 3 hours."},
        {4, 0.5, "Later today."},
        {24, 0.3, "Within a few days."},
        {71.9, 0.3, "Within a few days."},
        {72, 0.1, "Not for a while."},
        {-0.01, 1.0, "Already past due."},
        {-(23 + 59.0 / 60), 1.0, "Already past due."},
        {-24, 1.0, "Past due by 1 day."},
        {-47.9, 1.0, "Past due by 1 day."},
        {-48, 1.0, "Past due by 2 days."},
    };
    for (const auto& [hours, weight, note] : cases) {
        // Hours become seconds here, so 1.5 adds 5400 to now.
        auto a = AttentionScorer().assess({.deadline = now + hours * hour}, now);
        auto s = a.score(F::urgency);
        ASSERT_TRUE(s) << hours;
        EXPECT_EQ(s->weight, weight) << hours;
        EXPECT_EQ(s->note, note) << hours;
    }
}

TEST(AttentionScorer, DependencyAndConfidenceReadings) {
    auto dependency = [](bool blocks, std::optional<std::string> party) {
        return AttentionScorer().assess({.blocksSomeone = blocks, .waitingParty = party}, now).score(F::dependency);
    };
    // A named party is not enough without blocksSomeone. When someone is blocked but no party is
    // given, the note falls back to "Someone".
    EXPECT_FALSE(dependency(false, "Ana"));
    EXPECT_EQ(dependency(true, std::nullopt)->note, "Someone is waiting on you.");
    EXPECT_EQ(dependency(true, "")->note, " is waiting on you.");

    struct Case {
        Confidence confidence;
        std::optional<Freshness> freshness;
        std::optional<double> weight;
        std::string note;
    };
    // Doubt raises the weight: low gives 0.8, medium 0.5 and high 0.15. Unknown yields no score at
    // all rather than a middling one. Among the high rows a day-old asOf source still counts as
    // current, while stale, unavailable and sample sources lift 0.15 to 0.5.
    const std::vector<Case> cases{
        {Confidence::unknown(), std::nullopt, std::nullopt, ""},
        {Confidence::low(), std::nullopt, 0.8,
         "Orvel is unsure it understood this. That is a reason to check it, not to hide it."},
        {Confidence::medium(), std::nullopt, 0.5, "Orvel is only fairly sure it read this correctly \u2014 worth a look."},
        {Confidence::high(), std::nullopt, 0.15, "Orvel is confident it read this correctly."},
        {Confidence::high(), Freshness::asOf(now - 86'400), 0.15, "Orvel is confident it read this correctly."},
        {Confidence::high(), Freshness::stale(now), 0.5, "Read correctly, but the source is not current."},
        {Confidence::high(), Freshness::unavailable("offline"), 0.5, "Read correctly, but the source is not current."},
        {Confidence::high(), Freshness::sample(), 0.5, "Read correctly, but the source is not current."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        auto s = AttentionScorer().assess({.confidence = c.confidence, .freshness = c.freshness}, now)
                     .score(F::confidence);
        // Presence is compared first, so the dereferences below are reached only when both the
        // score and the expected weight hold a value.
        ASSERT_EQ(s.has_value(), c.weight.has_value()) << i;
        if (!s) continue;
        EXPECT_EQ(s->weight, *c.weight) << i;
        EXPECT_EQ(s->note, c.note) << i;
        EXPECT_FALSE(s->confidence) << i;
    }
}

TEST(AttentionScorer, MatteringScoresAndTheWeakestConfidence) {
    // One promotion today: consequence 0.65 with band low.
    const MatteringEvidence promotedOnce{.corrections = {{LevelCorrection::Direction::up, now}}};
    // Four scores in all: the low consequence wins over the high cap.
    auto a = AttentionScorer().assess({.deadline = now + 100 * hour, .mattering = promotedOnce}, now);
    EXPECT_EQ(weights(a), (std::vector<std::pair<F, double>>{
                              {F::urgency, 0.1}, {F::consequence, 0.65}, {F::reversibility, 0.25}, {F::currentContext, 0.5}}));
    EXPECT_EQ(a.assessmentConfidence, Confidence::low());
    // 0.1 + 0.65 + 0.25 + 0.5 = 1.5 over four scores, which is 0.375.
    EXPECT_NEAR(a.composite, 1.5 / 4, 1e-12);
    EXPECT_TRUE(a.weighedWhatMatters());

    // Three scores: a high consequence does not lift the medium cap.
    const MatteringEvidence defining{.stakes = StatedWeight{"Acme", Significance::defining, std::nullopt}};
    auto b = AttentionScorer().assess({.mattering = defining}, now);
    EXPECT_EQ(b.factors.size(), 3u);
    EXPECT_EQ(b.assessmentConfidence, Confidence::medium());

    // Both learned factors, in factor order, carrying their confidence.
    MatteringEvidence both = defining;
    // The copy keeps the stake from defining, so this evidence feeds consequence and
    // constitutional relevance together.
    both.people = {{"Ana", StatedStanding{std::nullopt, Significance::substantial, now}, Sensitivity::general}};
    auto c = AttentionScorer().assess({.mattering = both}, now);
    EXPECT_EQ(weights(c), (std::vector<std::pair<F, double>>{{F::consequence, 0.9},
                                                             {F::constitutionalRelevance, 0.55},
                                                             {F::reversibility, 0.25},
                                                             {F::currentContext, 0.5}}));
    EXPECT_EQ(c.factors[1].confidence, Confidence::high());

    // Evidence equal to none scores exactly as no evidence at all.
    EXPECT_EQ(AttentionScorer().assess({.mattering = MatteringEvidence::none()}, now),
              AttentionScorer().assess({}, now));
    // This list takes no input and puts relevance before consequence, the reverse of the order in
    // which their scores appear above.
    EXPECT_EQ(AttentionScorer::notAssessed(), (std::vector<F>{F::constitutionalRelevance, F::consequence}));
}

}  // namespace
}  // namespace orvel
