/*
 * Pins down how a person's stated weight and relationship are built, labelled and stored. A
 * `StatedStanding` can arise in two ways: `make` cleans what was typed and yields nothing when
 * neither part is left, while JSON decoding takes stored text as it is. The tests hold the two
 * paths apart, since cleaning on read would change records already saved.
 */
#include <gtest/gtest.h>

#include "OrvelCore/People/Significance.h"
#include "OrvelCore/Support/Json.h"

namespace orvel {
namespace {

// Equals 2027-01-15T08:00:00Z, the same moment the JSON literals below spell out.
const Instant kSaid = Instant::fromSeconds(1'800'000'000);

TEST(Significance, OrdersAndRawValues) {
    EXPECT_EQ(allCases<Significance>(),
              (std::vector<Significance>{Significance::backBurner, Significance::substantial, Significance::defining}));
    EXPECT_EQ(heaviestFirst(),
              (std::vector<Significance>{Significance::defining, Significance::substantial, Significance::backBurner}));
    EXPECT_LT(rank(Significance::substantial), rank(Significance::defining));
    EXPECT_EQ(fromRawValue<Significance>("backBurner"), Significance::backBurner);
    // Raw values match case exactly; an unknown one gives an empty result here but an exception
    // from `decode`.
    EXPECT_FALSE(fromRawValue<Significance>("BackBurner"));
    EXPECT_THROW(decode<Significance>(Json("Defining")), DecodeError);
    EXPECT_EQ(displayName(Significance::backBurner), "Back burner");
}

TEST(StatedStanding, MakeTrimsCutsAndRefusesNothingStated) {
    EXPECT_FALSE(StatedStanding::make(std::string("   "), std::nullopt, kSaid));
    EXPECT_FALSE(StatedStanding::make(std::nullopt, std::nullopt, kSaid));

    auto weightOnly = StatedStanding::make(std::string(" \n "), Significance::defining, kSaid);
    ASSERT_TRUE(weightOnly);
    EXPECT_FALSE(weightOnly->relationship);
    EXPECT_EQ(weightOnly->shortLabel(), "Defining");
    EXPECT_EQ(weightOnly->fullLabel(), "Defining");

    auto both = StatedStanding::make(std::string("  my sister  "), Significance::substantial, kSaid);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->relationship, "my sister");
    EXPECT_EQ(both->shortLabel(), "my sister");
    EXPECT_EQ(both->fullLabel(), "my sister \u00B7 Substantial");

    // A cut that ends in spaces leaves none behind.
    std::string longText = std::string(46, 'a') + "  " + std::string(12, 'b');
    // The 60 characters are cut to 48, which leaves 46 letters and two spaces, so trimming has to
    // run again after the cut.
    auto cut = StatedStanding::make(longText, std::nullopt, kSaid);
    EXPECT_EQ(cut->relationship, std::string(46, 'a'));
    auto sixty = StatedStanding::make(std::string(60, 'x'), std::nullopt, kSaid);
    EXPECT_EQ(sixty->relationship, std::string(48, 'x'));

    // Each emoji with its modifier counts as one character.
    std::string wave = "\U0001F44B\U0001F3FD";
    // Fifty waves are 100 code points, so a limit counted in code points would keep 24 of them,
    // not 48.
    std::string waves;
    for (int i = 0; i < 50; ++i) waves += wave;
    auto emoji = StatedStanding::make(waves, std::nullopt, kSaid);
    std::string expected;
    for (int i = 0; i < 48; ++i) expected += wave;
    EXPECT_EQ(emoji->relationship, expected);
}

TEST(StatedStanding, JsonKeepsStoredValuesAsTheyAre) {
    auto standing = *StatedStanding::make(std::string("friend"), Significance::defining, kSaid);
    EXPECT_EQ(decode<StatedStanding>(encode(standing)), standing);

    // A null relationship and an empty one both count as unstated yet stay unequal. The
    // significance may be missing, but a missing `statedAt` is an error.
    auto unstated = decodeJson<StatedStanding>(R"({"relationship": null, "statedAt": "2027-01-15T08:00:00.000000Z"})");
    EXPECT_FALSE(unstated.isStated());
    EXPECT_FALSE(unstated.shortLabel());
    auto empty = decodeJson<StatedStanding>(R"({"relationship": "", "statedAt": "2027-01-15T08:00:00.000000Z"})");
    EXPECT_FALSE(empty.isStated());
    EXPECT_NE(empty, unstated);  // absent and empty differ
    EXPECT_FALSE(encode(unstated).contains("relationship"));
    EXPECT_THROW(decodeJson<StatedStanding>(R"({"relationship": "x"})"), DecodeError);
}

}  // namespace
}  // namespace orvel
