/*
 * Turns the current snapshot file into a widget entry and works out when the widget should ask
 * again.
 */
#include "OrvelWidget/OrvelProvider.h"

namespace orvel {

OrvelEntry OrvelProvider::placeholder(Instant now) {
    OrvelSnapshot sample;
    sample.capturedAt = now;
    sample.meetingsLeft = 3;
    sample.peopleWaiting = 2;
    sample.dueToday = 1;
    sample.focusMinutes = 95;
    sample.overdue = 0;
    sample.nextTitle = "Ops review";
    sample.nextAt = now + 2400;
    return {now, sample};
}

std::optional<OrvelSnapshot> OrvelProvider::read() const {
    auto file = SnapshotFile::inAppGroup(SnapshotFile::identifier, environment_);
    if (!file) return std::nullopt;
    return file->read();
}

OrvelEntry OrvelProvider::snapshot(Instant now) const { return {now, read()}; }

Instant OrvelProvider::reloadTime(Instant now, const std::optional<OrvelSnapshot>& snapshot) {
    Instant reload = now + 900;
    if (snapshot && snapshot->nextAt) {
        // With `now` at 10000, a commitment at 10600 gives a reload at 10300. One at 12000 gives
        // 11700, past the 10900 limit, so 10900 stands.
        const Instant candidate = *snapshot->nextAt - 300;
        if (candidate > now && candidate < reload) reload = candidate;
    }
    return reload;
}

OrvelTimeline OrvelProvider::timeline(Instant now) const {
    // One read serves both the entry and the reload time, so the two cannot disagree.
    auto snapshot = read();
    return {{now, snapshot}, reloadTime(now, snapshot)};
}

}  // namespace orvel
