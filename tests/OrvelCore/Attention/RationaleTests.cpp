/*
 * Pins the scoring records: which values are clamped, how coverage is worded, and which JSON keys
 * may be absent. Factor scores go into an AttentionAssessment, which a Rationale may carry beside
 * its summary and open questions. Encoding and decoding must give back an equal value.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Attention/AttentionAssessment.h"
#include "OrvelCore/Attention/Rationale.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {
namespace {

using F = AttentionFactor;

// Builds an assessment in which only the choice of factors varies, since the coverage checks
// depend on which factors are present and not on their weights.
AttentionAssessment assessed(std::vector<F> factors) {
    std::vector<AttentionFactorScore> scores;
    for (auto f : factors) scores.emplace_back(f, 0.5, "n");
    return AttentionAssessment(std::move(scores), 0.5, Confidence::medium());
}

TEST(AttentionFactorScore, WeightsAndCompositeClampOnTheWayInButNotOnReading) {
    for (auto [in, out] : {std::pair{-0.3, 0.0}, {1.7, 1.0}, {0.5, 0.5}}) {
        EXPECT_EQ(AttentionFactorScore(F::urgency, in, "").weight, out) << in;
        EXPECT_EQ(AttentionAssessment({}, in, Confidence::low()).composite, out) << in;
    }
    // Decoding keeps a stored 1.7 as it is, where the constructor would make it 1.0, so code that
    // reads stored scores cannot assume the range 0 to 1. A missing confidence stays empty, and
    // factor names are matched with case.
    auto stored = decode<AttentionFactorScore>(parseJson(R"({"factor":"urgency","weight":1.7,"note":"x"})"));
    EXPECT_EQ(stored.weight, 1.7);
    EXPECT_FALSE(stored.confidence);
    EXPECT_THROW(decode<AttentionFactorScore>(parseJson(R"({"factor":"Urgency","weight":1,"note":"x"})")),
                 DecodeError);
}

TEST(AttentionAssessment, CoverageNoteNamesWhatWasNotWeighed) {
    EXPECT_EQ(assessed(allCases<F>()).coverageNote(), "All seven factors were weighed.");
    EXPECT_EQ(assessed({F::consequence, F::constitutionalRelevance, F::reversibility, F::dependency, F::confidence,
                        F::currentContext})
                  .coverageNote(),
              "6 of 7 factors weighed. Not assessed: Urgency \u2014 nothing on record says anything about that one "
              "for this item, and a guessed number would look like rigour without being any.");
    EXPECT_EQ(assessed({F::reversibility, F::currentContext}).coverageNote(),
              "2 of 7 factors weighed. Not assessed: Urgency, Consequence, Constitutional relevance, Dependency / "
              "blocker, Confidence \u2014 nothing on record says anything about those for this item, and a guessed "
              "number would look like rigour without being any.");
    EXPECT_EQ(assessed({}).coverageNote().substr(0, 2), "0 ");

    // Five factors fail here while two pass below: what counts is which factors were weighed, not
    // how many.
    EXPECT_FALSE(assessed({F::urgency, F::reversibility, F::dependency, F::confidence, F::currentContext})
                     .weighedWhatMatters());
    EXPECT_TRUE(assessed({F::urgency, F::consequence}).weighedWhatMatters());
    EXPECT_FALSE(assessed({F::urgency}).score(F::dependency));
}

TEST(Rationale, OptionalKeysAndRoundTrip) {
    Rationale bare{"Why.", std::nullopt, {}};
    // An absent assessment leaves its key out, but an empty openQuestions is still written,
    // because decoding throws without it.
    EXPECT_EQ(encode(bare), parseJson(R"({"summary":"Why.","openQuestions":[]})"));
    EXPECT_THROW(decode<Rationale>(parseJson(R"({"summary":"Why."})")), DecodeError);

    auto a = assessed({F::urgency});
    a.factors[0].confidence = Confidence::high();
    Rationale full{"Why.", a, {"Who?"}};
    auto j = encode(full);
    // The bundle id is likewise omitted until it is set, so the round trip is checked both without
    // and with it.
    EXPECT_FALSE(j["assessment"].contains("contextBundle"));
    EXPECT_EQ(decode<Rationale>(j), full);
    full.assessment->contextBundle = ContextBundleID("b");
    EXPECT_EQ(decode<Rationale>(encode(full)), full);
}

}  // namespace
}  // namespace orvel
