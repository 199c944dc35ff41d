#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <system_error>
#include <mutex>
#include <thread>
#include <vector>

#include "OrvelUI/Support/BackgroundRelease.h"
#include "OrvelUI/Support/BackgroundReleaser.h"

namespace orvel::testing {
namespace {

struct Freed {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, std::thread::id>> order;

    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return order.size() >= count; });
    }
};

struct Tracer {
    Freed& freed;
    int number;
    ~Tracer() {
        std::lock_guard lock(freed.mutex);
        freed.order.emplace_back(number, std::this_thread::get_id());
        freed.changed.notify_all();
    }
};

// The owner that drops a shared value last does not free it itself: the
// value is freed on the releasing thread, after those handed over before.
TEST(BackgroundRelease, TheLastOwnerHandsTheValueToAThreadOfItsOwnInOrder) {
    Freed freed;
    auto first = sharedReleasedInBackground(std::unique_ptr<Tracer>(new Tracer{freed, 1}));
    auto second = sharedReleasedInBackground(std::unique_ptr<Tracer>(new Tracer{freed, 2}));
    auto alsoFirst = first;
    first.reset();
    {
        std::lock_guard lock(freed.mutex);
        EXPECT_TRUE(freed.order.empty()) << "freed while another owner held it";
    }
    alsoFirst.reset();
    second.reset();
    releaseInBackground([&freed] { Tracer{freed, 3}; });
    ASSERT_TRUE(freed.waitFor(3));
    std::lock_guard lock(freed.mutex);
    ASSERT_EQ(freed.order.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(freed.order[i].first, static_cast<int>(i) + 1);
        EXPECT_NE(freed.order[i].second, std::this_thread::get_id());
    }
}

// With no thread to be had (the system has none to give), a value handed
// over is freed at once where it was dropped, rather than lost or thrown
// at its last owner's destructor; a later one tries for the thread again.
TEST(BackgroundRelease, WithNoThreadToBeHadAValueIsFreedWhereItWasDropped) {
    bool threadsAvailable = false;
    int asked = 0;
    BackgroundReleaser releaser([&](std::function<void()> loop) {
        ++asked;
        if (!threadsAvailable) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(loop));
    });
    const auto here = std::this_thread::get_id();
    std::thread::id freedOn;
    EXPECT_NO_THROW(releaser.release([&] { freedOn = std::this_thread::get_id(); }));
    EXPECT_EQ(freedOn, here);
    EXPECT_NO_THROW(releaser.release([] { throw std::runtime_error("a destructor that throws"); }));

    threadsAvailable = true;
    std::promise<std::thread::id> later;
    releaser.release([&] { later.set_value(std::this_thread::get_id()); });
    auto freed = later.get_future();
    ASSERT_EQ(freed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(freed.get(), here);
    EXPECT_EQ(asked, 3);
}

// The host hands freed memory back after the releasing thread has freed a
// run of releases: once per run, after the last of them, on that thread;
// nothing runs it for a release freed on its caller's thread.
TEST(BackgroundRelease, WhatFollowsARunOfReleasesRunsOnceAfterItsLastOnTheReleasingThread) {
    bool threadsAvailable = false;
    BackgroundReleaser releaser([&](std::function<void()> loop) {
        if (!threadsAvailable) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(loop));
    });
    std::mutex mutex;
    std::condition_variable changed;
    int released = 0;
    std::vector<std::pair<int, std::thread::id>> drains;  // releases done by then, and where
    std::thread::id releasedOn;
    releaser.whenDrained([&] {
        std::lock_guard lock(mutex);
        drains.emplace_back(released, std::this_thread::get_id());
        changed.notify_all();
    });
    auto count = [&] {
        std::lock_guard lock(mutex);
        ++released;
        releasedOn = std::this_thread::get_id();
    };
    auto waitForDrains = [&](std::size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return drains.size() >= n; });
    };

    releaser.release(count);  // no thread: freed here
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(released, 1);
        EXPECT_TRUE(drains.empty());
    }

    threadsAvailable = true;
    std::promise<void> open;
    auto gate = open.get_future().share();
    releaser.release([gate, &count] {
        gate.wait();
        count();
    });
    releaser.release(count);
    releaser.release(count);
    open.set_value();
    ASSERT_TRUE(waitForDrains(1));
    releaser.release(count);
    ASSERT_TRUE(waitForDrains(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::lock_guard lock(mutex);
    ASSERT_EQ(drains.size(), 2u);
    EXPECT_EQ(drains[0].first, 4);
    EXPECT_EQ(drains[1].first, 5);
    for (const auto& [done, on] : drains) {
        EXPECT_EQ(on, releasedOn);
        EXPECT_NE(on, std::this_thread::get_id());
    }
}

}  // namespace
}  // namespace orvel::testing
