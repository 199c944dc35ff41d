#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "OrvelUI/Support/BackgroundRelease.h"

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

}  // namespace
}  // namespace orvel::testing
