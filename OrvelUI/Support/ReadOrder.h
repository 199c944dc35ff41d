#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace orvel {

// Orders the reads a model makes off the screen thread by the moment each
// began, so that one landing after a later one has been shown is dropped:
// a read that began later saw every write finished before it, an earlier
// one may not have. A job takes its stamp just before it reads, through a
// `Stamper` (any thread); the continuation, on the screen thread, shows
// the read only when `admit` lets it.
class ReadOrder {
public:
    using Stamp = std::uint64_t;

    class Stamper {
    public:
        Stamp operator()() const { return counter_->fetch_add(1, std::memory_order_acq_rel) + 1; }

    private:
        friend class ReadOrder;
        explicit Stamper(std::shared_ptr<std::atomic<Stamp>> counter) : counter_(std::move(counter)) {}
        std::shared_ptr<std::atomic<Stamp>> counter_;
    };

    // For a job to take with it.
    Stamper stamper() const { return Stamper(counter_); }
    // A stamp taken now, for a read that begins now.
    Stamp stamp() const { return stamper()(); }

    // Screen thread: false when a read that began later has been shown;
    // otherwise this read becomes the newest shown.
    bool admit(Stamp stamp) {
        if (stamp <= shown_) return false;
        shown_ = stamp;
        return true;
    }
    // Screen thread: every read begun so far is out of date (the store it
    // read was replaced).
    void dropBegun() { shown_ = stamp(); }

private:
    std::shared_ptr<std::atomic<Stamp>> counter_ = std::make_shared<std::atomic<Stamp>>(0);
    Stamp shown_ = 0;
};

}  // namespace orvel
