/*
 * Passes audio blocks from the microphone thread to a reader through a bounded queue, one mutex
 * guarding queue and end flag, with every change waking the waiting reader.
 */
#include "OrvelVoice/CapturedBufferStream.h"

namespace orvel {

void CapturedBufferStream::send(CapturedBuffer buffer) {
    std::lock_guard lock(mutex_);
    if (finished_) return;
    blocks_.push_back(std::move(buffer));
    while (blocks_.size() > capacity_) blocks_.pop_front();
    changed_.notify_all();
}

void CapturedBufferStream::finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
}

std::optional<CapturedBuffer> CapturedBufferStream::next(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, stop, [&] { return !blocks_.empty() || finished_; });
    // Empty here means finished or stopped; blocks still queued at either moment are handed out
    // first.
    if (blocks_.empty()) return std::nullopt;
    CapturedBuffer block = std::move(blocks_.front());
    blocks_.pop_front();
    return block;
}

std::size_t CapturedBufferStream::pendingCount() const {
    std::lock_guard lock(mutex_);
    return blocks_.size();
}

bool CapturedBufferStream::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

}  // namespace orvel
