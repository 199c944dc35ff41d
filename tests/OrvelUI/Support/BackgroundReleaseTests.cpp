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

}  // namespace
}  // namespace orvel::testing
