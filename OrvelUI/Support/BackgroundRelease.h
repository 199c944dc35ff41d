#pragma once

#include <functional>
#include <memory>

namespace orvel {

// Runs `release` on a thread kept for freeing large values, after the
// releases handed over before it. The screen thread hands over the last
// reference to a big read (a directory of every person, a year of rows) so
// that freeing it does not hold the window. Once the process is ending, or
// while no thread can be had for it, `release` runs at once on the caller's
// thread. Never throws.
void releaseInBackground(std::function<void()> release);

// `drained` runs on that thread each time it has freed everything handed
// to it (`BackgroundReleaser::whenDrained`); the host hands freed memory back
// to the system there.
void whenBackgroundReleasesDrain(std::function<void()> drained);

// Deletes through `releaseInBackground`.
template <class T>
struct DeleteInBackground {
    void operator()(T* p) const {
        releaseInBackground([p] { delete p; });
    }
};

// `value` shared, freed through `releaseInBackground` by whichever owner
// drops it last.
template <class T>
std::shared_ptr<T> sharedReleasedInBackground(std::unique_ptr<T> value) {
    return std::shared_ptr<T>(value.release(), DeleteInBackground<T>{});
}

}  // namespace orvel
