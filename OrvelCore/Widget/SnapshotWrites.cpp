#include "OrvelCore/Widget/SnapshotWrites.h"

#include <mutex>

namespace orvel {

struct SnapshotWrites::Shared {
    Write write;
    std::mutex mutex;          // one write at a time
    std::uint64_t landed = 0;  // the turn of the newest write made
};

SnapshotWrites::SnapshotWrites(std::shared_ptr<Executor> executor, Write write)
    : executor_(std::move(executor)), shared_(std::make_shared<Shared>()) {
    shared_->write = std::move(write);
}

void SnapshotWrites::request(Make make) {
    const auto turn = ++asked_;
    executor_->run(
        [shared = shared_, turn, make = std::move(make)] {
            {
                std::lock_guard lock(shared->mutex);
                if (turn < shared->landed) return;  // a newer day is on file already
            }
            const auto snapshot = make();
            if (!snapshot) return;
            std::lock_guard lock(shared->mutex);
            if (turn < shared->landed) return;
            shared->write(*snapshot);
            shared->landed = turn;
        },
        [] {});
}

}  // namespace orvel
