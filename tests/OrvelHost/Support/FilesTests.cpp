#include <gtest/gtest.h>

#include <fstream>

#include "OrvelHost/Support/FileLock.h"
#include "OrvelHost/Support/Files.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryDirectory;

std::string failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const files::FileError& error) {
        return error.reason();
    }
    return "no failure";
}

TEST(Files, ReadingStopsAtItsLimit) {
    TemporaryDirectory temp;
    const auto file = temp / "settings.json";
    std::ofstream(file) << "0123456789";

    EXPECT_EQ(files::readFile(file, 10), "0123456789");
    EXPECT_EQ(failureOf([&] { files::readFile(file, 9); }), "Longer than 9 bytes");
    EXPECT_EQ(files::readFile(temp / "missing"), std::nullopt);
    EXPECT_EQ(failureOf([] { files::readFile("/dev/zero"); }), "Not a regular file");
}

TEST(Files, ALockIsHeldByOneHolderAtATime) {
    TemporaryDirectory temp;
    const auto file = temp / ".lock";
    {
        auto first = files::FileLock::acquire(file, std::chrono::milliseconds(0));
        ASSERT_TRUE(first);
        EXPECT_FALSE(files::FileLock::acquire(file, std::chrono::milliseconds(50)));
    }
    EXPECT_TRUE(files::FileLock::acquire(file, std::chrono::milliseconds(0)));

    fs::remove(file);
    fs::create_directory(file);
    EXPECT_NE(failureOf([&] { files::FileLock::acquire(file, std::chrono::milliseconds(0)); }), "no failure");
}

}  // namespace
}  // namespace orvel
