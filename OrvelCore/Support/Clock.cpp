/*
 * Reads the system clock at microsecond resolution and hands out one shared instance, created on
 * first use and kept for the process.
 */
#include "OrvelCore/Support/Clock.h"

#include <chrono>

namespace orvel {

Instant SystemClock::now() const {
    auto since = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return Instant::fromMicroseconds(since.count());
}

std::shared_ptr<const Clock> SystemClock::shared() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace orvel
