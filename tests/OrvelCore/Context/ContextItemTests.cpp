/*
 * Pins how a context item's token estimate is computed, stored and read back. The estimate is made
 * once, at construction; decoding takes the stored number as it is and fails if it is missing.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Context/ContextItem.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

TEST(ContextItem, TokenEstimateCountsCharacters) {
    // Four characters to a token, rounded up, with a floor of one, so 5 characters give 2.
    // Characters are what a reader sees: counting the emoji's five scalars would give 2, not 1.
    const std::vector<std::pair<std::string, int>> cases{
        {"", 1}, {"a", 1}, {"abcd", 1}, {"abcde", 2}, {std::string(400, 'x'), 100},
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1},  // one family emoji of five scalars
        {"\u00E9\u00E9\u00E9\u00E9\u00E9", 2},
    };
    for (const auto& [text, tokens] : cases) EXPECT_EQ(estimateTokens(text), tokens) << text;
}

TEST(ContextItem, EstimatedOnceAndKeptAsStored) {
    ContextItem item("S1", "abcde", OrvelReference(OrvelReference::Kind::task, "t1", "Call"), std::nullopt,
                     Provenance::sample(testing::at("2026-12-16T09:30:00Z")), Sensitivity::internal,
                     Confidence::high());
    EXPECT_EQ(item.estimatedTokens, 2);
    auto json = encode(item);
    EXPECT_FALSE(json.contains("office"));
    EXPECT_EQ(json["estimatedTokens"], 2);
    EXPECT_EQ(decode<ContextItem>(json), item);

    json["estimatedTokens"] = 40;
    EXPECT_EQ(decode<ContextItem>(json).estimatedTokens, 40);
    json.erase("estimatedTokens");
    EXPECT_THROW(decode<ContextItem>(json), DecodeError);
}

}  // namespace
}  // namespace orvel
