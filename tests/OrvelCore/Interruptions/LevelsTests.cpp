/*
 * Covers the four interruption levels and the set of levels that may notify. Levels have two
 * orders: they are listed loudest first, but compare by loudness, so the loudest is the greatest.
 * A notifying set can be empty but can never hold archive, and that rule applies both when a set
 * is made in code and when one is decoded. Sentences and the stored form both run loudest first,
 * whatever order the levels were given in.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "OrvelCore/Interruptions/InterruptionLevel.h"
#include "OrvelCore/Interruptions/NotifyingLevels.h"
#include "OrvelCore/Support/Json.h"
#include "Support/DecodeFailure.h"

namespace orvel {
namespace {

using L = InterruptionLevel;

using testing::decodeFailure;

TEST(InterruptionLevel, ListedLoudestFirstButOrderedByLoudness) {
    auto listed = allCases<L>();
    EXPECT_EQ(listed, (std::vector<L>{L::critical, L::important, L::routine, L::archive}));
    auto sorted = listed;
    // Sorting reverses the listed order, because less-than means quieter. This is what makes
    // std::max pick the loudest level; comparing by declaration order would pick archive.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<L>{L::archive, L::routine, L::important, L::critical}));
    EXPECT_TRUE(L::important < L::critical);
    EXPECT_FALSE(L::critical < L::important);
    EXPECT_EQ(std::max({L::routine, L::critical, L::archive}), L::critical);
}

TEST(InterruptionLevel, StepsStopAtTheEnds) {
    // There is nothing above critical or below archive, so a step past either end gives none
    // instead of staying put or wrapping round.
    EXPECT_EQ(promoted(L::critical), std::nullopt);
    EXPECT_EQ(demoted(L::archive), std::nullopt);
    EXPECT_EQ(promoted(L::archive), L::routine);
    EXPECT_EQ(promoted(L::important), L::critical);
    EXPECT_EQ(demoted(L::critical), L::important);
    EXPECT_EQ(demoted(L::routine), L::archive);
}

TEST(InterruptionLevel, ReadsOnlyItsOwnRawValues) {
    EXPECT_EQ(decode<L>(Json("archive")), L::archive);
    EXPECT_EQ(encode(L::important), Json("important"));
    // Neither the display form "Critical" nor an empty string is accepted as a raw value.
    for (const char* bad : {"Critical", "urgent", ""}) EXPECT_THROW(decode<L>(Json(bad)), DecodeError) << bad;
    EXPECT_EQ(displayName(L::routine), "Routine");
    EXPECT_EQ(behavior(L::important), "Surface at a natural breakpoint or prominently in-app.");
}

TEST(NotifyingLevels, ArchiveCanNeverNotify) {
    // One forbidden level refuses the whole set; archive is not quietly dropped to leave critical
    // behind.
    EXPECT_FALSE(NotifyingLevels::make({L::critical, L::archive}));
    auto none = NotifyingLevels::make({});
    // An empty set is a real value that admits nothing, unlike the refusal above, where there is
    // no set at all.
    ASSERT_TRUE(none);
    for (auto level : allCases<L>()) EXPECT_FALSE(none->admits(level));

    auto stated = NotifyingLevels::stated();
    EXPECT_TRUE(stated.admits(L::critical));
    EXPECT_TRUE(stated.admits(L::important));
    EXPECT_FALSE(stated.admits(L::routine));
    EXPECT_EQ(NotifyingLevels::make({L::routine, L::critical})->descending(), (std::vector<L>{L::critical, L::routine}));
}

TEST(NotifyingLevels, SentencesJoinLoudestFirst) {
    struct Case {
        std::set<L> levels;
        const char* sentence;
    };
    // An empty set reads "nothing", two names are joined by "and", and with three the first pair
    // takes a comma but none stands before "and".
    for (const auto& c : std::vector<Case>{{{}, "nothing"},
                                           {{L::critical}, "Critical"},
                                           {{L::important, L::critical}, "Critical and Important"},
                                           {{L::routine, L::important, L::critical}, "Critical, Important and Routine"}})
        EXPECT_EQ(NotifyingLevels::make(c.levels)->sentence(), c.sentence);
}

TEST(NotifyingLevels, StoredFormIsAnArrayLoudestFirst) {
    EXPECT_EQ(encode(NotifyingLevels::stated()), parseJson(R"(["critical", "important"])"));
    EXPECT_EQ(encode(*NotifyingLevels::make({})), parseJson("[]"));
    // Decoding accepts any order and folds repeats, so important, critical, important becomes the
    // stated pair. Encoding it again would give the tidy order, not the original text.
    EXPECT_EQ(decodeJson<NotifyingLevels>(R"(["important", "critical", "important"])"), NotifyingLevels::stated());
    EXPECT_EQ(decodeJson<NotifyingLevels>("[]"), *NotifyingLevels::make({}));
}

TEST(NotifyingLevels, UnknownOrArchiveTextsFailWithTheirOwnWords) {
    // The message repeats the array as it was stored, including its valid entries, and then adds
    // this fixed ending.
    const std::string tail =
        " is not a set of levels Orvel may notify at. Archive means 'record quietly', so it cannot be one of them.";
    struct Case {
        const char* json;
        std::string description;
    };
    for (const auto& c : std::vector<Case>{{R"({"l": ["critical", "urgent"]})", R"(["critical", "urgent"])" + tail},
                                           {R"({"l": ["archive"]})", R"(["archive"])" + tail},
                                           {R"({"l": ["critical", "archive"]})", R"(["critical", "archive"])" + tail}}) {
        auto json = parseJson(c.json);
        // Decoding under a key shows that the error keeps its path, "l", as well as its own
        // wording instead of a general one.
        auto e = decodeFailure([&] { Decoder(json).required<NotifyingLevels>("l"); });
        EXPECT_EQ(e.kind(), DecodeErrorKind::dataCorrupted) << c.json;
        EXPECT_EQ(e.description(), c.description);
        EXPECT_EQ(e.codingPath(), std::vector<std::string>{"l"});
    }
    // A bare string is the wrong shape, not a bad set, so it is reported as a different kind of
    // error.
    EXPECT_EQ(decodeFailure([] { decodeJson<NotifyingLevels>(R"("critical")"); }).kind(),
              DecodeErrorKind::typeMismatch);
}

}  // namespace
}  // namespace orvel
