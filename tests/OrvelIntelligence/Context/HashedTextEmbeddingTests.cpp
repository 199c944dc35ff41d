/*
 * Checks that the hashed embedding turns wording into unit-length vectors and that texts sharing
 * words or word stems score higher than unrelated ones. The first tests call the embedding
 * directly through two small cosine helpers. The later ones go through a SemanticIndex built from
 * a language code, and the last hands its scores to the vault search. Most scores are checked
 * against bounds with a wide gap between related and unrelated text, not against exact values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "OrvelIntelligence/Context/HashedTextEmbedding.h"
#include "OrvelCore/Records/VaultSearch.h"
#include "OrvelIntelligence/Context/SemanticIndex.h"
#include "Support/FixedClock.h"
#include "Support/RecordSamples.h"

namespace orvel::testing {
namespace {

// A plain dot product is the cosine only because both inputs already have length 1. The loop runs
// over the length of a, so b must be at least as long.
double cosine(const std::vector<double>& a, const std::vector<double>& b) {
    double dot = 0;
    for (std::size_t i = 0; i < a.size(); ++i) dot += a[i] * b[i];
    return dot;  // both have length 1
}

// Both optionals are dereferenced unchecked, so each text needs at least one word; a blank or
// punctuation-only text has no vector.
double likeness(const std::string& a, const std::string& b) {
    const HashedTextEmbedding english("en");
    return cosine(*english.vector(a), *english.vector(b));
}

TEST(HashedTextEmbedding, UnitVectorsOfFoldedWords) {
    const HashedTextEmbedding english("en-GB");
    const auto v = english.vector("Board seat at Café Noir");
    ASSERT_TRUE(v);
    ASSERT_EQ(v->size(), HashedTextEmbedding::dimensions);
    double squares = 0;
    for (double x : *v) squares += x * x;
    EXPECT_NEAR(squares, 1.0, 1e-12);

    // Case, accents and punctuation do not count; the same text always gives
    // the same vector.
    EXPECT_EQ(*v, *english.vector("board-seat AT cafe noir!"));
    // Accents are dropped, ß becomes ss, the comma only separates words, and digits stay joined to
    // the letters that follow them.
    EXPECT_EQ(HashedTextEmbedding::words("Ünïcode straße, 42x"), (std::vector<std::string>{"unicode", "strasse", "42x"}));

    // Without words there is no vector at all, rather than a zero vector that could not be scaled
    // to length 1.
    EXPECT_FALSE(english.vector(""));
    EXPECT_FALSE(english.vector(" — ... !?"));
}

TEST(HashedTextEmbedding, SharedWordingScoresAboveUnrelatedWording) {
    const double same = likeness("When is the board meeting?", "Board meeting moved to Thursday");
    // The plural differs from the singular in the other text, yet the score has to clear the same
    // bar as the exact wording above.
    const double stem = likeness("board meetings", "Board meeting moved to Thursday");
    const double unrelated = likeness("When is the board meeting?", "Pick up the dry cleaning");
    EXPECT_GT(same, 0.40);
    EXPECT_GT(stem, 0.40);
    EXPECT_LT(unrelated, 0.15);
    EXPECT_DOUBLE_EQ(likeness("Board meeting", "board meeting"), 1.0);
    // Function words carry nothing in English, unless there is nothing else.
    EXPECT_DOUBLE_EQ(likeness("the board", "board"), 1.0);
    EXPECT_TRUE(HashedTextEmbedding("en").vector("what is it"));
    const HashedTextEmbedding french("fr");
    // In French "the" is an ordinary word, so it pulls the two vectors apart; in English the same
    // pair scores exactly 1.
    EXPECT_LT(cosine(*french.vector("the board"), *french.vector("board")), 0.95);
}

TEST(HashedTextEmbedding, TheBuiltInIndexRanksMemoryByWording) {
    SemanticIndex index("en");
    auto seat = sampleFact("Board seat", "Accepted the seat on the Kivara board");
    auto dentist = sampleFact("Dentist", "Appointment on Friday at nine");
    const auto scores = index.similarities("Did I accept the board seat?", {seat, dentist});
    // The question says "accept" and the record "Accepted", so the score rests on related forms as
    // well as on equal words.
    EXPECT_GT(scores.at(seat.id), 0.55);
    EXPECT_LT(scores.at(dentist.id), 0.25);
}

}  // namespace
}  // namespace orvel::testing

namespace orvel::testing {
namespace {

TEST(HashedTextEmbedding, FeedsTheVaultSearchsSecondPass) {
    SemanticIndex index("en");
    VaultContents contents;
    contents.memory = {sampleFact("Board meetings", "Thursdays"), sampleFact("Dentist", "Friday")};
    // Not every word is there, so only the shared wording finds it.
    const auto query = "when are board meetings held";
    const auto meaning = index.similarities(query, contents.memory);
    const auto hits = VaultSearch::run(query, contents, meaning, VaultSearch::defaultMeaningFloor, false,
                                       at("2026-12-16T09:30:00Z"), VaultSearch::defaultLimit);
    // The dentist record must stay under the default meaning floor. The one hit left is marked as
    // not literal because it came in through its score.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].title, "Board meetings");
    EXPECT_FALSE(hits[0].isLiteral);
}

}  // namespace
}  // namespace orvel::testing
