/*
 * Checks that a folder list saved under a settings key reads back as unique absolute paths,
 * whether written through set or stored as raw JSON.
 */
#include <gtest/gtest.h>

#include "OrvelConnectors/Support/ChosenFolders.h"
#include "Support/InMemorySettingsStore.h"

namespace orvel {
namespace {

TEST(ChosenFoldersTest, AbsoluteFoldersAreKeptOnceInOrderAndAnythingElseReadsAsNone) {
    auto settings = std::make_shared<testing::InMemorySettingsStore>();
    ChosenFolders chosen(settings, ChosenFolders::calendarKey);
    EXPECT_TRUE(chosen.folders().empty());

    // The dot segment is normalised away, so the third path equals the first and is dropped.
    chosen.set({"/home/me/cal", "relative/cal", "/home/me/./cal", "/srv/shared"});
    EXPECT_EQ(chosen.folders(), (std::vector<std::filesystem::path>{"/home/me/cal", "/srv/shared"}));
    EXPECT_EQ(chosen.reader()(), chosen.folders());

    // One element of the wrong type discards the whole list, "/ok" included, whereas a relative
    // string is merely skipped.
    for (const char* stored : {"not json", R"({"a": 1})", R"(["/ok", 3])"}) {
        settings->setData(ChosenFolders::calendarKey, stored);
        EXPECT_TRUE(chosen.folders().empty()) << stored;
    }
    settings->setData(ChosenFolders::calendarKey, R"(["/ok", "also/relative"])");
    EXPECT_EQ(chosen.folders(), (std::vector<std::filesystem::path>{"/ok"}));
}

}  // namespace
}  // namespace orvel
