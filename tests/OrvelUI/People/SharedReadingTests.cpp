// One reading shared by the screens that show the same outside messages:
// reused while recent, replaced for all by a newer read, and never by a
// read that began before the one held.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "OrvelUI/Support/SharedReading.h"

namespace orvel::testing {
namespace {

const Instant t0 = Instant::fromSeconds(1'800'000'000);

TEST(SharedReadingTest, ARecentReadingIsSharedAndAFreshReadReplacesItForEveryone) {
    int reads = 0;
    SharedReading<int> shared([&](Instant) { return ++reads; });
    int replaced = 0;
    shared.onReplaced([&] { ++replaced; });

    EXPECT_EQ(*shared.get(t0, 300), 1);
    EXPECT_EQ(*shared.get(t0 + 299, 300), 1);  // reused while recent
    EXPECT_EQ(*shared.get(t0 + 301, 300), 2);  // too old: read again
    EXPECT_EQ(replaced, 2);

    // A fresh read (the day's rebuild) replaces it at once, and a second
    // fresh read for the same moment is the same reading.
    EXPECT_EQ(*shared.get(t0 + 310, 0), 3);
    EXPECT_EQ(*shared.get(t0 + 310, 0), 3);
    // Whoever reads next, within the reuse, sees that newer reading.
    EXPECT_EQ(*shared.get(t0 + 320, 300), 3);
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(replaced, 3);
}

TEST(SharedReadingTest, AReaderIsNotToldOfTheReadingItsOwnReadMade) {
    int reads = 0;
    SharedReading<int> shared([&](Instant) { return ++reads; });
    const int people = 0, today = 0;
    int peopleTold = 0, todayTold = 0;
    shared.onReplaced([&] { ++peopleTold; }, &people);
    shared.onReplaced([&] { ++todayTold; }, &today);
    shared.onReplaced([&] {});  // for anyone's reading

    EXPECT_EQ(*shared.get(t0, 300, &people), 1);
    EXPECT_EQ(peopleTold, 0);
    EXPECT_EQ(todayTold, 1);
    EXPECT_EQ(*shared.get(t0 + 10, 0, &today), 2);
    EXPECT_EQ(peopleTold, 1);
    EXPECT_EQ(todayTold, 1);
    EXPECT_EQ(*shared.get(t0 + 20, 0), 3);  // no reader named: everyone is told
    EXPECT_EQ(peopleTold, 2);
    EXPECT_EQ(todayTold, 2);
}

TEST(SharedReadingTest, AReadLandingAfterANewerOneIsDropped) {
    std::atomic<bool> firstMayFinish = false;
    std::atomic<int> begun = 0;
    SharedReading<int> shared([&](Instant now) {
        const int mine = ++begun;
        if (mine == 1)
            while (!firstMayFinish) std::this_thread::yield();
        return static_cast<int>(now.secondsSince(t0));
    });
    int replaced = 0;
    shared.onReplaced([&] { ++replaced; });

    std::shared_ptr<const int> slow;
    std::thread first([&] { slow = shared.get(t0 + 1, 0); });
    while (begun == 0) std::this_thread::yield();
    EXPECT_EQ(*shared.get(t0 + 2, 0), 2);  // began later, landed first
    firstMayFinish = true;
    first.join();
    EXPECT_EQ(*slow, 2);  // the older read is dropped; its caller gets the newer
    EXPECT_EQ(*shared.get(t0 + 3, 300), 2);
    EXPECT_EQ(replaced, 1);
}

TEST(SharedReadingTest, AReadThatThrowsKeepsWhatIsHeld) {
    bool fail = false;
    SharedReading<int> shared([&](Instant) {
        if (fail) throw std::runtime_error("offline");
        return 7;
    });
    EXPECT_EQ(*shared.get(t0, 300), 7);
    fail = true;
    EXPECT_THROW(shared.get(t0 + 400, 300), std::runtime_error);
    fail = false;
    EXPECT_EQ(*shared.get(t0 + 401, 300), 7);
}

}  // namespace
}  // namespace orvel::testing
