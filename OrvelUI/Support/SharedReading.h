#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "OrvelCore/Support/Instant.h"

namespace orvel {

// One reading of an outside source shared by every screen that shows it:
// a screen takes the reading held while it is recent enough for it, and a
// newer read replaces it for all of them. Reads are ordered by the moment
// each began, so one landing after a newer one is dropped (its caller gets
// the newer). Thread-safe; the lock is never held while reading or while
// telling the listeners.
template <class T>
class SharedReading {
public:
    using Read = std::function<T(Instant now)>;

    explicit SharedReading(Read read) : read_(std::move(read)) {}

    // The reading for `now`: the one held when it was read for a moment at
    // most `reuseFor` seconds before `now` (or later); otherwise a new read.
    // With 0 only a reading for this very moment or later is taken, so one
    // build asking twice reads once. Throws what the read throws, and then
    // keeps what it held. A listener added for `reader` is not told of the
    // reading this call makes: the reader has it already.
    std::shared_ptr<const T> get(Instant now, TimeInterval reuseFor, const void* reader = nullptr) {
        std::uint64_t stamp = 0;
        {
            std::lock_guard lock(mutex_);
            if (held_ && held_->readFor >= now - reuseFor) return held_->value;
            stamp = ++begun_;
        }
        auto value = std::make_shared<const T>(read_(now));
        std::vector<std::function<void()>> tell;
        {
            std::lock_guard lock(mutex_);
            if (held_ && held_->stamp > stamp) return held_->value;
            held_ = Held{stamp, now, value};
            for (const auto& listener : listeners_)
                if (!reader || listener.reader != reader) tell.push_back(listener.tell);
        }
        for (const auto& listener : tell) listener();
        return value;
    }

    // Called, on the reading thread, each time a newer reading is held,
    // except for a reading made by `reader`'s own call of `get`.
    void onReplaced(std::function<void()> listener, const void* reader = nullptr) {
        std::lock_guard lock(mutex_);
        listeners_.push_back({reader, std::move(listener)});
    }

private:
    struct Held {
        std::uint64_t stamp;
        Instant readFor;
        std::shared_ptr<const T> value;
    };

    struct Listener {
        const void* reader;
        std::function<void()> tell;
    };

    Read read_;
    std::mutex mutex_;
    std::uint64_t begun_ = 0;
    std::optional<Held> held_;
    std::vector<Listener> listeners_;
};

}  // namespace orvel
