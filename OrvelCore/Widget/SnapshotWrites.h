#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Widget/OrvelSnapshot.h"

namespace orvel {

// The app's writes of the widget's snapshot, each made and written off the
// screen thread after a rebuild of the day, in the order they were asked
// for: writes never overlap, and one asked for before a write that has
// already landed is dropped, so an older day never overwrites a newer one.
class SnapshotWrites {
public:
    // Off the screen thread: the snapshot to write, or none to write nothing.
    using Make = std::function<std::optional<OrvelSnapshot>()>;
    // Off the screen thread: writes it (and says its own failures).
    using Write = std::function<void(const OrvelSnapshot&)>;

    SnapshotWrites(std::shared_ptr<Executor> executor, Write write);

    // Screen thread.
    void request(Make make);

private:
    struct Shared;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<Shared> shared_;
    std::uint64_t asked_ = 0;
};

}  // namespace orvel
