#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    EXPECT_TRUE(files::FileLock::acquire(file, std::chrono::seconds(5)));

    fs::remove(file);
    fs::create_directory(file);
    EXPECT_NE(failureOf([&] { files::FileLock::acquire(file, std::chrono::milliseconds(0)); }), "no failure");
}

std::size_t threadsOfThisProcess() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// A wait that ran out leaves nothing behind: no thread still blocked on the
// lock, and nobody standing ahead in the queue once the holder lets go.
TEST(Files, AWaitThatRanOutLeavesNoWaiterBehind) {
    TemporaryDirectory temp;
    const auto file = temp / ".lock";
    auto holder = files::FileLock::acquire(file, std::chrono::milliseconds(0));
    ASSERT_TRUE(holder);
    const auto threads = threadsOfThisProcess();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(files::FileLock::acquire(file, std::chrono::milliseconds(20)));
    EXPECT_EQ(threadsOfThisProcess(), threads);
    holder.reset();
    EXPECT_TRUE(files::FileLock::acquire(file, std::chrono::milliseconds(0))) << "a wait that gave up still stands ahead";
}

// The result of `work` run in a child process as a user other than the
// file's owner when the test runs as root (who may write any file), and
// here otherwise.
bool asOrdinaryUser(const fs::path& directory, const std::function<bool()>& work) {
    if (::geteuid() != 0) return work();
    fs::permissions(directory, fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        try {
            ::_exit(work() ? 0 : 1);
        } catch (...) {
            ::_exit(3);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Left behind by a run as another user, or made read-only by hand: locking
// needs only to read it.
TEST(Files, ALockFileThatCannotBeWrittenStillLocks) {
    TemporaryDirectory temp;
    const auto file = temp / ".lock";
    std::ofstream(file).put('\n');
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(asOrdinaryUser(temp.path(), [&] {
        auto first = files::FileLock::acquire(file, std::chrono::milliseconds(0));
        return first && !files::FileLock::acquire(file, std::chrono::milliseconds(20));
    }));
}

// Another process takes the lock again the moment it lets it go. A waiter
// still gets it in turn, each time, long before its patience runs out.
TEST(Files, AWaiterGetsTheLockInTurnFromAProcessThatKeepsTakingIt) {
    TemporaryDirectory temp;
    const auto file = temp / ".lock";
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(started[0]);
        for (bool first = true;; first = false) {
            auto held = files::FileLock::acquire(file, std::chrono::seconds(30));
            if (!held) ::_exit(1);
            if (first && ::write(started[1], "x", 1) != 1) ::_exit(2);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }
    ::close(started[1]);
    char byte = 0;
    ASSERT_EQ(::read(started[0], &byte, 1), 1);
    ::close(started[0]);

    int granted = 0;
    for (int i = 0; i < 10; ++i) {
        auto held = files::FileLock::acquire(file, std::chrono::seconds(2));
        if (held) ++granted;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the other process stopped on its own";
    EXPECT_EQ(granted, 10);
}

}  // namespace
}  // namespace orvel
