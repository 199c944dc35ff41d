#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

#include "OrvelVoice/AudioBuffer.h"

namespace orvel {

// One converted block of microphone audio, at least one frame long.
struct CapturedBuffer {
    AudioBuffer buffer{};
};

// The capture's stream: the microphone thread sends without ever waiting;
// the newest `capacity` blocks are kept and the oldest dropped when the
// reader falls behind. Finishing lets the reader take what is buffered,
// then see the end.
class CapturedBufferStream {
public:
    static constexpr std::size_t defaultCapacity = 64;

    explicit CapturedBufferStream(std::size_t capacity = defaultCapacity) : capacity_(capacity) {}

    void send(CapturedBuffer buffer);
    void finish();
    // The next block, waiting for one; nothing at the end or when `stop` is
    // requested.
    std::optional<CapturedBuffer> next(std::stop_token stop = {});
    std::size_t pendingCount() const;
    bool isFinished() const;

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<CapturedBuffer> blocks_;
    bool finished_ = false;
};

}  // namespace orvel
