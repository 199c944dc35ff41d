#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "OrvelCore/Support/Errors.h"
#include "OrvelHost/Settings/FileSettingsStore.h"
#include "OrvelHost/Support/FileLock.h"
#include "OrvelHost/Support/Files.h"
#include "Support/FixedClock.h"
#include "Support/FileContents.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using testing::at;
using testing::FixedClock;
using testing::readAll;
using testing::TemporaryDirectory;

unsigned mode(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

class FileSettingsStoreTest : public ::testing::Test {
protected:
    TemporaryDirectory temp;
    fs::path file = temp / "config" / "orvel" / "settings.json";
};

TEST_F(FileSettingsStoreTest, ValuesSurviveReopeningWithTheirTypes) {
    const std::string bytes("\x00\xff{\"a\":1}\n", 10);
    {
        FileSettingsStore settings(file);
        settings.setString("orvel.providers.claudeModel", "model-a");
        settings.setBoolean("orvel.voice.cloudEnabled", true);
        settings.setInteger("orvel.providers.dailyCapCents", 500);
        settings.setNumber("orvel.focus.ratio", 0.25);
        settings.setData("orvel.offices.companies", bytes);
        settings.setString("orvel.gone", "x");
        settings.remove("orvel.gone");
        settings.remove("orvel.never");
    }
    FileSettingsStore settings(file);
    EXPECT_EQ(settings.string("orvel.providers.claudeModel"), "model-a");
    EXPECT_EQ(settings.boolean("orvel.voice.cloudEnabled"), true);
    EXPECT_EQ(settings.integer("orvel.providers.dailyCapCents"), 500);
    EXPECT_EQ(settings.number("orvel.providers.dailyCapCents"), 500.0);  // an integer reads as a number
    EXPECT_EQ(settings.number("orvel.focus.ratio"), 0.25);
    EXPECT_EQ(settings.data("orvel.offices.companies"), bytes);
    EXPECT_FALSE(settings.contains("orvel.gone"));

    // A read of another type gives nothing.
    EXPECT_FALSE(settings.integer("orvel.focus.ratio"));
    EXPECT_FALSE(settings.string("orvel.offices.companies"));
    EXPECT_FALSE(settings.boolean("orvel.providers.claudeModel"));
    EXPECT_FALSE(settings.data("orvel.providers.claudeModel"));

    EXPECT_EQ(mode(file.parent_path()), 0700u);
    EXPECT_EQ(mode(file), 0600u);
}

TEST_F(FileSettingsStoreTest, NumbersJsonCannotHoldAreRefusedAndChangeNothing) {
    FileSettingsStore settings(file);
    settings.setNumber("orvel.x", 1.5);
    EXPECT_THROW(settings.setNumber("orvel.x", std::nan("")), EncodeError);
    EXPECT_THROW(settings.setNumber("orvel.x", INFINITY), EncodeError);
    EXPECT_EQ(settings.number("orvel.x"), 1.5);
    EXPECT_EQ(FileSettingsStore(file).number("orvel.x"), 1.5);
}

TEST_F(FileSettingsStoreTest, SeveralByteValuesAreWrittenInOneRewrite) {
    FileSettingsStore settings(file);
    settings.setString("orvel.kept", "yes");
    settings.setDataEntries({{"orvel.a", "[1]"}, {"orvel.b", std::string("\0\xff", 2)}});
    FileSettingsStore reopened(file);
    EXPECT_EQ(reopened.data("orvel.a"), "[1]");
    EXPECT_EQ(reopened.data("orvel.b"), std::string("\0\xff", 2));
    EXPECT_EQ(reopened.string("orvel.kept"), "yes");
}

TEST_F(FileSettingsStoreTest, AnUnreadableFileIsMovedAsideBeforeTheFirstChange) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "[not settings";
    FixedClock clock(at("2026-12-16T09:30:00Z"));

    FileSettingsStore settings(file, std::shared_ptr<const Clock>(&clock, [](const Clock*) {}));
    EXPECT_FALSE(settings.contains("orvel.x"));
    EXPECT_EQ(readAll(file), "[not settings");  // reading alone touches nothing

    settings.setInteger("orvel.x", 1);
    EXPECT_EQ(readAll(file.parent_path() / "settings.unreadable.2026-12-16T09-30-00Z.json"), "[not settings");
    EXPECT_EQ(FileSettingsStore(file).integer("orvel.x"), 1);
}

TEST_F(FileSettingsStoreTest, ConcurrentChangesAreAllKept) {
    FileSettingsStore settings(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) settings.setInteger("orvel.k" + std::to_string(t * 10 + i), i);
        });
    for (auto& thread : threads) thread.join();
    FileSettingsStore reread(file);
    for (int k = 0; k < 40; ++k) EXPECT_EQ(reread.integer("orvel.k" + std::to_string(k)), k % 10);
}

// Two stores over one file (two Orvel processes, or the app and its
// widget): each change is made to the file as it is now, so neither store
// undoes the other's, also when both change the file at once.
TEST_F(FileSettingsStoreTest, TwoStoresOverOneFileKeepEachOthersChanges) {
    FileSettingsStore first(file), second(file);
    first.setString("orvel.first", "a");
    second.setString("orvel.second", "b");
    first.remove("orvel.gone");
    EXPECT_EQ(FileSettingsStore(file).string("orvel.first"), "a");
    EXPECT_EQ(FileSettingsStore(file).string("orvel.second"), "b");

    // The same key: the later change wins, and the first store reads it.
    second.setInteger("orvel.shared", 2);
    first.setInteger("orvel.other", 1);
    EXPECT_EQ(first.integer("orvel.shared"), 2);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            FileSettingsStore own(file);
            for (int i = 0; i < 5; ++i) own.setInteger("orvel.p" + std::to_string(t * 5 + i), i);
        });
    for (auto& thread : threads) thread.join();
    FileSettingsStore reread(file);
    for (int k = 0; k < 20; ++k) EXPECT_EQ(reread.integer("orvel.p" + std::to_string(k)), k % 5);
    EXPECT_EQ(reread.string("orvel.second"), "b");
}

// A settings file kept elsewhere and linked in (as dotfile managers do) is
// written where the link points; the link stays a link.
TEST_F(FileSettingsStoreTest, ALinkedSettingsFileIsWrittenThroughTheLink) {
    const auto kept = temp / "dotfiles" / "orvel.json";
    fs::create_directories(kept.parent_path());
    std::ofstream(kept) << R"({"orvel.before": true})";
    fs::create_directories(file.parent_path());
    fs::create_symlink(fs::relative(kept, file.parent_path()), file);

    FileSettingsStore settings(file);
    EXPECT_EQ(settings.boolean("orvel.before"), true);
    settings.setString("orvel.after", "x");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(FileSettingsStore(kept).string("orvel.after"), "x");
    EXPECT_EQ(FileSettingsStore(kept).boolean("orvel.before"), true);
}

// A folder that cannot be written (restored read-only from a backup, or a
// full disk): the change throws and nothing changes, in memory or on disk.
TEST_F(FileSettingsStoreTest, AChangeThatCannotBeWrittenThrowsAndChangesNothing) {
    FileSettingsStore settings(file);
    settings.setString("orvel.kept", "a");
    files::setFaultHookForTesting([](std::string_view step, const fs::path& path) {
        if (step == "write") throw files::FileError(path, "Read-only file system");
    });
    EXPECT_THROW(settings.setString("orvel.kept", "b"), OrvelError);
    EXPECT_THROW(settings.remove("orvel.kept"), OrvelError);
    EXPECT_NO_THROW(settings.remove("orvel.absent"));  // nothing to change, nothing written
    files::setFaultHookForTesting({});
    EXPECT_EQ(settings.string("orvel.kept"), "a");
    EXPECT_EQ(FileSettingsStore(file).string("orvel.kept"), "a");
}

// A writer stopped between making its copy and renaming it (killed, or the
// power went) leaves the copy behind. The next change clears the settings
// file's own copies; nothing else in the folder is touched.
TEST_F(FileSettingsStoreTest, AChangeClearsCopiesAStoppedWriterLeftBehind) {
    FileSettingsStore settings(file);
    settings.setString("orvel.kept", "a");
    const auto folder = file.parent_path();
    const std::vector<std::string> stale = {".settings.json.saving-Ab12Cd", ".settings.json.saving-zzzzzz"};
    // Near misses, and copies the owner keeps beside the file, stay.
    const std::vector<std::string> others = {".settings.json.saving-Ab12C", ".settings.json.lock",
                                             "settings.json.saving-Ab12Cd", ".other.json.saving-Ab12Cd",
                                             ".settings.json.saving-Ab-2Cd", ".settings.json.backup",
                                             ".settings.json.before"};
    for (const auto& name : stale) std::ofstream(folder / name) << "{}";
    for (const auto& name : others) std::ofstream(folder / name) << "keep";
    fs::create_directory(folder / ".settings.json.saving-Dir123");

    settings.setString("orvel.kept", "b");
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : others) EXPECT_EQ(readAll(folder / name), "keep") << name;
    EXPECT_TRUE(fs::is_directory(folder / ".settings.json.saving-Dir123"));
    EXPECT_EQ(FileSettingsStore(file).string("orvel.kept"), "b");
}

// Another Orvel process writes its settings without pause. Each change here
// lands in turn: it waits for the other's write under way, not for a gap
// between its writes. Neither process loses the other's keys.
TEST_F(FileSettingsStoreTest, ChangesLandWhileAnotherProcessKeepsWriting) {
    FileSettingsStore(file).setString("orvel.before", "x");
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(started[0]);
        try {
            FileSettingsStore other(file);
            for (std::int64_t i = 0;; ++i) {
                other.setInteger("orvel.other", i);
                if (i == 0 && ::write(started[1], "x", 1) != 1) ::_exit(2);
            }
        } catch (...) {
            ::_exit(1);
        }
    }
    ::close(started[1]);
    char byte = 0;
    ASSERT_EQ(::read(started[0], &byte, 1), 1);
    ::close(started[0]);

    FileSettingsStore settings(file);
    const auto otherBefore = settings.integer("orvel.other").value_or(0);
    int refused = 0;
    for (int k = 0; k < 10; ++k) {
        try {
            settings.setInteger("orvel.here" + std::to_string(k), k);
        } catch (const OrvelError&) {
            ++refused;
        }
    }
    // What the other process wrote meanwhile, as this store read it when it wrote last.
    const auto otherWrites = settings.integer("orvel.other").value_or(0) - otherBefore;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the other process stopped on its own";
    EXPECT_EQ(refused, 0);
    EXPECT_LE(otherWrites, 30) << "the other process wrote " << otherWrites << " times while ten changes here waited";
    FileSettingsStore reread(file);
    for (int k = 0; k < 10 - refused; ++k) EXPECT_EQ(reread.integer("orvel.here" + std::to_string(k)), k);
    EXPECT_TRUE(reread.integer("orvel.other"));
    EXPECT_EQ(reread.string("orvel.before"), "x");
}

// Whether another process holds the lock on `file` (a queue file here).
bool heldByAnother(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Another Orvel is stopped (suspended from its terminal, say) while its
// change waits its turn. Once the lock is free a change here lands at once,
// not after the stopped one's place in the queue has kept it out for good.
TEST_F(FileSettingsStoreTest, AChangeLandsBesideAnotherOrvelStoppedWhileItWaits) {
    FileSettingsStore settings(file);
    settings.setString("orvel.before", "x");
    const auto lockFile = fs::path(file.string() + ".lock");
    auto held = files::FileLock::acquire(lockFile, std::chrono::seconds(1));
    ASSERT_TRUE(held);
    const pid_t child = ::fork();
    if (child == 0) {
        // Another Orvel shares no open file with this one: the lock held
        // here must not be held through the child's copy of it.
        for (int fd = 3; fd < 1024; ++fd) ::close(fd);
        try {
            FileSettingsStore(file).setString("orvel.other", "y");
            ::_exit(0);
        } catch (...) {
            ::_exit(1);
        }
    }
    ASSERT_GT(child, 0);
    const auto queueFile = fs::path(lockFile.string() + ".queue");
    const auto givingUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!heldByAnother(queueFile) && std::chrono::steady_clock::now() < givingUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool waiting = heldByAnother(queueFile);
    ::kill(child, SIGSTOP);
    held.reset();

    const auto start = std::chrono::steady_clock::now();
    bool landed = true;
    try {
        settings.setString("orvel.here", "z");
    } catch (const OrvelError&) {
        landed = false;
    }
    const auto took = std::chrono::steady_clock::now() - start;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(waiting) << "the other process never stood in the queue";
    EXPECT_TRUE(landed);
    EXPECT_LT(took, std::chrono::milliseconds(200));
    EXPECT_EQ(FileSettingsStore(file).string("orvel.here"), "z");
}

TEST_F(FileSettingsStoreTest, AReadDoesNotWaitForAChangeThatWaitsForTheLock) {
    FileSettingsStore settings(file);
    settings.setBoolean("orvel.kept", true);
    // Another Orvel holds the settings while a worker's change waits its turn.
    auto held = files::FileLock::acquire(file.string() + ".lock", std::chrono::seconds(1));
    ASSERT_TRUE(held);
    auto writing = std::async(std::launch::async, [&] { settings.setBoolean("orvel.changed", true); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto reading = std::async(std::launch::async, [&] { return settings.boolean("orvel.kept"); });
    const bool readWhileWaiting = reading.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    const bool changeStillWaiting = writing.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
    held.reset();
    writing.get();
    EXPECT_TRUE(readWhileWaiting) << "a read waited for a change held up by another process";
    EXPECT_TRUE(changeStillWaiting);
    EXPECT_EQ(reading.get(), true);
    // The change is seen once it landed, and not before.
    EXPECT_EQ(settings.boolean("orvel.changed"), true);
}

TEST(FileSettingsStoreLocation, FollowsTheConfigurationDirectory) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::optional<fs::path> expected;
    };
    const std::vector<Case> cases = {
        {{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/o"}}, fs::path("/cfg/orvel/settings.json")},
        {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/o"}}, fs::path("/home/o/.config/orvel/settings.json")},
        {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/o"}}, fs::path("/home/o/.config/orvel/settings.json")},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto lookup = [&](std::string_view name) -> std::optional<std::string> {
            auto it = c.environment.find(std::string(name));
            if (it == c.environment.end()) return std::nullopt;
            return it->second;
        };
        EXPECT_EQ(FileSettingsStore::standardFile(lookup), c.expected);
    }
}

}  // namespace
}  // namespace orvel
