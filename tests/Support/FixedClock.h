#pragma once

#include <atomic>

#include "OrvelCore/Support/Clock.h"

namespace orvel::testing {

// A clock that says what the test tells it to.
class FixedClock final : public Clock {
public:
    explicit FixedClock(Instant now = Instant::fromSeconds(1'800'000'000)) : now_(now.microseconds()) {}
    Instant now() const override { return Instant::fromMicroseconds(now_.load()); }
    void set(Instant t) { now_ = t.microseconds(); }
    void advance(TimeInterval seconds) { set(now() + seconds); }

private:
    std::atomic<std::int64_t> now_;
};

// 2026-12-16T09:30:00Z and other fixed points tests share.
Instant at(const char* iso8601);

}  // namespace orvel::testing
