// The notes screen's autosave over the SQLite store, its saves on a pool of
// real threads as in the app.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "OrvelUI/Notes/NotesModel.h"
#include "ScratchVault.h"
#include "Support/ManualScheduler.h"

namespace orvel {
namespace {

using testing::ManualScheduler;
using testing::ScratchVault;

// Jobs on worker threads; continuations queued for the test's thread, which
// stands for the screen thread and runs them when it drains the queue.
class PoolExecutor final : public Executor {
public:
    explicit PoolExecutor(int threads) {
        for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }
    ~PoolExecutor() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (auto& worker : workers_) worker.join();
    }

    void run(Work job, Work continuation) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back({std::move(job), std::move(continuation)});
        }
        changed_.notify_all();
    }
    void post(Work work) override {
        {
            std::lock_guard lock(mutex_);
            screen_.push_back(std::move(work));
        }
        changed_.notify_all();
    }

    // Runs the continuations queued so far; false when there were none.
    bool drain() {
        std::deque<Work> ready;
        {
            std::lock_guard lock(mutex_);
            ready.swap(screen_);
        }
        for (auto& work : ready) work();
        return !ready.empty();
    }
    // Drains until no job is queued or running and no continuation waits.
    void settle() {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !screen_.empty() || (jobs_.empty() && busy_ == 0); });
            }
            if (!drain()) return;
        }
    }

private:
    struct Item {
        Work job;
        Work continuation;
    };
    void work() {
        for (;;) {
            Item item;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                item = std::move(jobs_.front());
                jobs_.pop_front();
                ++busy_;
            }
            try {
                item.job();
            } catch (...) {
            }
            {
                std::lock_guard lock(mutex_);
                screen_.push_back(std::move(item.continuation));
                --busy_;
            }
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> jobs_;
    std::deque<Work> screen_;
    int busy_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

// The owner types into a long note and every edit's quiet runs out while
// earlier saves are still on the pool: the Vault ends with the last text,
// and the screen says it is saved.
TEST(NotesAutosaveOverTheVault, TheStoredBodyEndsAsTheLastTextAndSaysSo) {
    ScratchVault vault;
    auto executor = std::make_shared<PoolExecutor>(4);
    auto clock = std::make_shared<ManualScheduler>();
    NotesModel model({}, executor, clock, clock);
    model.attach(vault.store->notes());
    executor->settle();
    model.startNew();
    executor->settle();

    std::string body = "Board pack\n" + std::string(200'000, 'x');
    for (int i = 0; i < 120; ++i) {
        body += " edit " + std::to_string(i);
        model.edited(body, std::nullopt);
        clock->advance(1.2);  // the quiet runs out: a save starts
        executor->drain();    // whatever landed meanwhile
    }
    executor->settle();
    clock->advance(1.2);
    executor->settle();

    const auto id = model.editing()->id;
    EXPECT_EQ(vault.store->notes()->note(id)->body, body);
    EXPECT_EQ(model.state().autosave.kind, NotesAutosave::Case::saved);
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

}  // namespace
}  // namespace orvel
