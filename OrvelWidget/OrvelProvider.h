#pragma once

#include <optional>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Widget/OrvelSnapshot.h"
#include "OrvelCore/Widget/SnapshotFile.h"

namespace orvel {

// One entry the widget shows: when, and the snapshot read for it (none when
// nothing could be read).
struct OrvelEntry {
    Instant date{};
    std::optional<OrvelSnapshot> snapshot{};

    friend bool operator==(const OrvelEntry&, const OrvelEntry&) = default;
};

// A timeline of one entry and the time to ask again.
struct OrvelTimeline {
    OrvelEntry entry{};
    Instant reloadAt{};

    friend bool operator==(const OrvelTimeline&, const OrvelTimeline&) = default;
};

// Answers the widget window from the shared snapshot file. Keeps no state:
// every call reads the file anew.
class OrvelProvider {
public:
    explicit OrvelProvider(SnapshotFile::Environment environment = SnapshotFile::processEnvironment())
        : environment_(std::move(environment)) {}

    // A fixed sample; never reads the file.
    static OrvelEntry placeholder(Instant now);
    OrvelEntry snapshot(Instant now) const;
    OrvelTimeline timeline(Instant now) const;

    // Now + 15 min, or 5 min before the next commitment when that lies
    // strictly between now and then.
    static Instant reloadTime(Instant now, const std::optional<OrvelSnapshot>& snapshot);

private:
    std::optional<OrvelSnapshot> read() const;

    SnapshotFile::Environment environment_;
};

}  // namespace orvel
